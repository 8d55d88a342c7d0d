/*
 * Turns a photograph into long, nearly straight lines of sub-pixel points. The gradient of the
 * smoothed luminance feeds the edge detector, and its unrounded form is kept to place the points
 * later. Edge pixels go through linkEdges, splitChain, refine and joinPieces in that order, each
 * taking what the one before returns. Lengths are checked twice: loosely on the pieces, and in
 * full only after joining, so that an interrupted edge still counts. Many steps take a line's
 * first and last points as its ends, so the order of points within a line matters throughout.
 */
#include "editor/calibrate/edge_lines.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include <opencv2/imgproc.hpp>

#include "editor/calibrate/chessboard_corners.h"

namespace maridex::editor {

namespace {

// The margin also lets the tracing look at all 8 neighbours without a bounds check: only pixels
// inside it are ever marked as edges, so one step away is still in the image.
constexpr int borderMargin = 3;   // pixels at the border where the gradient is not to be trusted

struct Pixel {
    std::int32_t x;
    std::int32_t y;
};

using Chain = std::vector<Pixel>;

// Links the edge pixels into chains through their 8-neighbours, starting from chain ends so that
// an open edge comes out whole; a junction ends one chain and starts others.
std::vector<Chain> linkEdges(const cv::Mat& edges)
{
    const int width = edges.cols;
    const int height = edges.rows;
    // 0 is no edge, 1 an edge pixel not yet in a chain, 2 one already taken. Pixels only go from 1
    // to 2, so none lands in two chains and the tracing ends.
    std::vector<std::uint8_t> state(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    const auto index = [width](int x, int y) { return static_cast<std::size_t>(y) * width + x; };
    for (int y = borderMargin; y < height - borderMargin; ++y) {
        for (int x = borderMargin; x < width - borderMargin; ++x) {
            if (edges.at<std::uint8_t>(y, x) != 0)
                state[index(x, y)] = 1;
        }
    }
    static constexpr int offsets[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    // One free neighbour or none marks the end of an open edge. Taken pixels do not count, so what
    // is left beside a finished chain can become an end during the first pass.
    const auto freeNeighbours = [&](int x, int y) {
        int count = 0;
        for (const auto& o : offsets) {
            if (state[index(x + o[0], y + o[1])] == 1)
                ++count;
        }
        return count;
    };
    std::vector<Chain> chains;
    const auto trace = [&](int x, int y) {
        Chain chain{{x, y}};
        state[index(x, y)] = 2;
        // With no direction yet, the first step scores 1 for straight neighbours and 0 for
        // diagonal ones, and ties go to the earlier offset.
        int dx = 0;
        int dy = 0;
        for (;;) {
            // The neighbour that keeps the direction best, straight neighbours before diagonal ones.
            int best = -1;
            int bestScore = -100;
            for (int k = 0; k < 8; ++k) {
                const int nx = x + offsets[k][0];
                const int ny = y + offsets[k][1];
                if (state[index(nx, ny)] != 1)
                    continue;
                // Going right (1, 0), the pixel to the right scores 5, the diagonals ahead 4, up
                // and down 1, and straight back -3. The lowest possible score is -8, so the start
                // value of -100 loses to any free neighbour.
                const int score = 4 * (offsets[k][0] * dx + offsets[k][1] * dy) + (k < 4 ? 1 : 0);
                if (score > bestScore) {
                    bestScore = score;
                    best = k;
                }
            }
            if (best < 0)
                break;
            dx = offsets[best][0];
            dy = offsets[best][1];
            x += dx;
            y += dy;
            state[index(x, y)] = 2;
            chain.push_back({x, y});
        }
        chains.push_back(std::move(chain));
    };
    // The first pass starts only at chain ends. The second takes whatever is still free, such as
    // closed loops, which have no end to start from.
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = borderMargin; y < height - borderMargin; ++y) {
            for (int x = borderMargin; x < width - borderMargin; ++x) {
                if (state[index(x, y)] == 1 && (pass == 1 || freeNeighbours(x, y) <= 1))
                    trace(x, y);
            }
        }
    }
    return chains;
}

// The straight distance between two pixels of the chain, not the length along it.
double chainLength(const Chain& chain, std::size_t first, std::size_t last)
{
    return std::hypot(double(chain[last].x - chain[first].x), double(chain[last].y - chain[first].y));
}

// Cuts a chain where it turns, keeping the pieces that are long enough and bend no more than
// allowed.
void splitChain(const Chain& chain, std::size_t first, std::size_t last, double minimumLength, double bendAllowed,
                std::vector<Chain>& pieces)
{
    // The pixel count stands in for the length along the chain.
    if (last <= first + 2 || static_cast<double>(last - first) < minimumLength)
        return;
    const double length = chainLength(chain, first, last);
    // A straight run of 200 steps spans at least about 200 pixels, so a span under 100 means the
    // chain turns back on itself. Taking these out first also keeps the length above zero for the
    // divisions by it further down.
    if (length < 0.5 * static_cast<double>(last - first)) {
        // A closed or folded chain: cut at the point farthest from its start.
        std::size_t farthest = first + 1;
        for (std::size_t i = first + 1; i < last; ++i) {
            if (chainLength(chain, first, i) > chainLength(chain, first, farthest))
                farthest = i;
        }
        // Both halves keep the pixel at the cut. It lies strictly between first and last, so each
        // half is shorter than the whole and the recursion ends.
        splitChain(chain, first, farthest, minimumLength, bendAllowed, pieces);
        splitChain(chain, farthest, last, minimumLength, bendAllowed, pieces);
        return;
    }
    std::vector<ImagePoint> points;
    for (std::size_t i = first; i <= last; ++i)
        points.push_back({double(chain[i].x), double(chain[i].y)});
    // The bow is measured from the least-squares line, not the chord. With a share of 0.02 a piece
    // of 200 pixels may bow 4 pixels; one of 50 gets the floor of 1.5, which leaves room for the
    // staircase of whole pixels.
    if (length >= minimumLength && lineStraightness(points).largest <= std::max(1.5, bendAllowed * length)) {
        pieces.emplace_back(chain.begin() + static_cast<std::ptrdiff_t>(first),
                            chain.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        return;
    }
    // Split at the point farthest from the chord.
    const double ax = chain[first].x;
    const double ay = chain[first].y;
    const double ux = (chain[last].x - ax) / length;
    const double uy = (chain[last].y - ay) / length;
    std::size_t farthest = first + 1;
    double distance = -1.0;
    for (std::size_t i = first + 1; i < last; ++i) {
        // The cross product with the unit chord is the perpendicular distance from it.
        const double d = std::abs((chain[i].x - ax) * uy - (chain[i].y - ay) * ux);
        if (d > distance) {
            distance = d;
            farthest = i;
        }
    }
    splitChain(chain, first, farthest, minimumLength, bendAllowed, pieces);
    splitChain(chain, farthest, last, minimumLength, bendAllowed, pieces);
}

float bilinear(const cv::Mat& image, double x, double y)
{
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    // Needs the pixel to the right and the one below as well, so positions on or beyond the last
    // column or row also give 0.
    if (x0 < 0 || y0 < 0 || x0 + 1 >= image.cols || y0 + 1 >= image.rows)
        return 0.0f;
    const double fx = x - x0;
    const double fy = y - y0;
    const double top = image.at<float>(y0, x0) * (1.0 - fx) + image.at<float>(y0, x0 + 1) * fx;
    const double bottom = image.at<float>(y0 + 1, x0) * (1.0 - fx) + image.at<float>(y0 + 1, x0 + 1) * fx;
    return static_cast<float>(top * (1.0 - fy) + bottom * fy);
}

// The piece's points moved across the edge to the peak of the gradient's magnitude.
ObservedLine refine(const Chain& piece, const cv::Mat& gx, const cv::Mat& gy, const cv::Mat& magnitude,
                    std::int32_t spacing)
{
    // Near a piece's ends another edge meets it, and pulls the gradient's peak aside.
    constexpr std::size_t cornerReach = 5;
    ObservedLine line;
    // Skipping both ends leaves nothing of a piece of 10 pixels or fewer. The empty line is
    // dropped by the caller.
    if (piece.size() <= 2 * cornerReach)
        return line;
    // A piece of 30 pixels at a spacing of 3 gives the points 5, 8 and so on to 23. A spacing of
    // zero or less counts as 1, without which the loop would not advance.
    for (std::size_t i = cornerReach; i + cornerReach < piece.size(); i += static_cast<std::size_t>(std::max(spacing, 1))) {
        const Pixel p = piece[i];
        const double g = magnitude.at<float>(p.y, p.x);
        if (!(g > 0.0))
            continue;
        // The gradient divided by its magnitude is the unit vector across the edge, which is why a
        // zero magnitude is skipped above.
        const double nx = gx.at<float>(p.y, p.x) / g;
        const double ny = gy.at<float>(p.y, p.x) / g;
        const double before = bilinear(magnitude, p.x - nx, p.y - ny);
        const double after = bilinear(magnitude, p.x + nx, p.y + ny);
        const double curvature = before - 2.0 * g + after;
        if (!(curvature < 0.0))
            continue;
        // The peak of the parabola through the three samples. Magnitudes of 80, 100 and 90 give a
        // curvature of -30 and an offset of 0.5 * (80 - 90) / -30 = 0.17, towards the stronger
        // side. A curvature that is not negative has no peak, and a peak over a pixel away lies
        // outside the samples, so both are skipped.
        const double offset = 0.5 * (before - after) / curvature;
        if (std::abs(offset) > 1.0)
            continue;
        line.push_back({p.x + offset * nx, p.y + offset * ny});
    }
    return line;
}

struct Direction {
    double x;
    double y;
};

// Uses only the first and last points, so these must be the line's two ends and lie apart, or the
// division has no meaning.
Direction directionOf(const ObservedLine& line)
{
    const double dx = line.back().x - line.front().x;
    const double dy = line.back().y - line.front().y;
    const double length = std::hypot(dx, dy);
    return {dx / length, dy / length};
}

// The range that the points cover along `direction`.
void extent(const ObservedLine& line, Direction direction, double& low, double& high)
{
    // The range starts inverted, so the first point sets both ends.
    low = std::numeric_limits<double>::infinity();
    high = -low;
    for (const ImagePoint& p : line) {
        const double t = p.x * direction.x + p.y * direction.y;
        low = std::min(low, t);
        high = std::max(high, t);
    }
}

// The line through the points of `line` within `reach` of its end nearest `point`, and the
// distance of `point` from it.
double distanceFromEnd(const ObservedLine& line, Direction direction, const ImagePoint& point, double reach)
{
    double low, high;
    extent(line, direction, low, high);
    const double t = point.x * direction.x + point.y * direction.y;
    const bool nearHigh = t > high;
    // Only the points near one end count: a line bent by the lens points somewhere else at its end
    // than it does as a whole.
    std::vector<ImagePoint> end;
    for (const ImagePoint& p : line) {
        const double along = p.x * direction.x + p.y * direction.y;
        if (nearHigh ? along >= high - reach : along <= low + reach)
            end.push_back(p);
    }
    // One point gives no direction. An infinite distance makes the caller refuse the join.
    if (end.size() < 2)
        return std::numeric_limits<double>::infinity();
    const Direction local = directionOf(end);
    double mx = 0.0, my = 0.0;
    for (const ImagePoint& p : end) {
        mx += p.x;
        my += p.y;
    }
    mx /= static_cast<double>(end.size());
    my /= static_cast<double>(end.size());
    return std::abs((point.x - mx) * local.y - (point.y - my) * local.x);
}

// Joins pieces that lie on one straight line: the same direction, no overlap along it, each
// piece where the line's end points to, and together no more bent than one piece may be.
std::vector<ObservedLine> joinPieces(std::vector<ObservedLine> pieces, double bendAllowed)
{
    // Pieces with the most points come first, as their direction is the best known and the others
    // are measured against it.
    std::sort(pieces.begin(), pieces.end(), [](const ObservedLine& a, const ObservedLine& b) { return a.size() > b.size(); });
    std::vector<bool> used(pieces.size(), false);
    std::vector<ObservedLine> lines;
    for (std::size_t a = 0; a < pieces.size(); ++a) {
        if (used[a])
            continue;
        ObservedLine line = pieces[a];
        used[a] = true;
        // Sweeps again after any join, because the longer line may now reach pieces that were
        // refused before.
        for (bool joinedAny = true; joinedAny;) {
            joinedAny = false;
            for (std::size_t b = a + 1; b < pieces.size(); ++b) {
                if (used[b])
                    continue;
                const ObservedLine& piece = pieces[b];
                const Direction da = directionOf(line);
                const Direction db = directionOf(piece);
                // The cross product of unit vectors is the sine of the angle between them, so 0.03
                // is about 1.7 degrees. Its absolute value lets pieces traced in opposite
                // directions join.
                if (std::abs(da.x * db.y - da.y * db.x) > 0.03)
                    continue;
                double lowA, highA, lowB, highB;
                extent(line, da, lowA, highA);
                extent(piece, da, lowB, highB);
                // Up to 5 pixels of overlap are let through. Against a line covering 0 to 100, a
                // piece from 93 to 160 is refused and one from 97 is not.
                if (lowB < highA - 5.0 && lowA < highB - 5.0)
                    continue;
                // The piece's near end must lie where the line's end points, to within a pixel
                // and what a lens may bend over the gap.
                const bool after = lowB >= highA - 5.0;
                const auto along = [da](const ImagePoint& p) { return p.x * da.x + p.y * da.y; };
                const ImagePoint nearest = after ? *std::min_element(piece.begin(), piece.end(),
                                                                     [&](const ImagePoint& p, const ImagePoint& q) {
                                                                         return along(p) < along(q);
                                                                     })
                                                 : *std::max_element(piece.begin(), piece.end(),
                                                                     [&](const ImagePoint& p, const ImagePoint& q) {
                                                                         return along(p) < along(q);
                                                                     });
                const double gap = after ? lowB - highA : lowA - highB;
                const double reach = std::max(50.0, 0.3 * (highA - lowA));
                // The tolerance grows with the gap: 1 pixel when the pieces touch, 3 across a gap
                // of 200. A slight overlap makes the gap negative and counts as none.
                if (distanceFromEnd(line, da, nearest, reach) > 1.0 + 0.01 * std::max(gap, 0.0))
                    continue;
                ObservedLine joined = line;
                joined.insert(joined.end(), piece.begin(), piece.end());
                double low, high;
                extent(joined, da, low, high);
                // The same limit as for one piece in splitChain, so a series of small bends cannot
                // add up to a curve.
                if (lineStraightness(joined).largest > std::max(1.5, bendAllowed * (high - low)))
                    continue;
                // Puts the two ends first and last again, which directionOf relies on in the next
                // sweep and in findEdgeLines.
                std::sort(joined.begin(), joined.end(), [da](const ImagePoint& p, const ImagePoint& q) {
                    return p.x * da.x + p.y * da.y < q.x * da.x + q.y * da.y;
                });
                line = std::move(joined);
                used[b] = true;
                joinedAny = true;
            }
        }
        lines.push_back(std::move(line));
    }
    std::sort(lines.begin(), lines.end(), [](const ObservedLine& a, const ObservedLine& b) { return a.size() > b.size(); });
    return lines;
}

}  // namespace

bool findEdgeLines(const Document& document, const EdgeLineOptions& options, std::vector<ObservedLine>& lines,
                   std::string& problem)
{
    lines.clear();
    std::vector<float> luminance = documentLuminance(document);
    if (luminance.empty()) {
        problem = "only grey, RGB and CMYK photographs of 8 or 16 bits can be searched for straight edges";
        return false;
    }
    if (document.width < 4 * borderMargin || document.height < 4 * borderMargin) {
        problem = "the photograph is too small to find edges in";
        return false;
    }
    // Shares the vector's memory, so luminance must neither be resized nor go away while the image
    // is used.
    const cv::Mat image(document.height, document.width, CV_32FC1, luminance.data());
    cv::Mat smooth;
    cv::GaussianBlur(image, smooth, cv::Size(0, 0), 1.0);
    cv::Mat gx;
    cv::Mat gy;
    // The 3 x 3 Sobel is not normalised: a ramp of one level per pixel gives 8. The default
    // thresholds of 20 and 60 thus mean slopes of 2.5 and 7.5 levels per pixel.
    cv::Sobel(smooth, gx, CV_32F, 1, 0, 3);
    cv::Sobel(smooth, gy, CV_32F, 0, 1, 3);
    cv::Mat magnitude;
    cv::magnitude(gx, gy, magnitude);
    cv::Mat dx;
    cv::Mat dy;
    // This form of Canny takes 16-bit derivatives. They fit, as the largest is 4 * 255 = 1020; the
    // float versions stay for refine, where rounding would shift the peaks.
    gx.convertTo(dx, CV_16S);
    gy.convertTo(dy, CV_16S);
    cv::Mat edges;
    cv::Canny(dx, dy, edges, options.lowThreshold, options.highThreshold, true);

    // Pieces may be shorter than a line: the windows of a row each give a piece of the row's line.
    const double minimumLength = options.minimumLength * std::max(document.width, document.height);
    // With the default share, a longer side of 4000 pixels asks for lines of 500 and pieces of
    // 125. At 600 pixels a quarter of 75 would be under 19, so the floor of 20 applies.
    const double minimumPiece = std::max(20.0, 0.25 * minimumLength);
    std::vector<Chain> pieces;
    for (const Chain& chain : linkEdges(edges))
        splitChain(chain, 0, chain.size() - 1, minimumPiece, options.bendAllowed, pieces);
    std::vector<ObservedLine> refined;
    for (const Chain& piece : pieces) {
        ObservedLine line = refine(piece, gx, gy, magnitude, options.spacing);
        // Two points are straight whatever the lens, so a line needs three to say anything.
        if (line.size() >= 3)
            refined.push_back(std::move(line));
    }
    for (ObservedLine& line : joinPieces(std::move(refined), options.bendAllowed)) {
        double low, high;
        extent(line, directionOf(line), low, high);
        // The full length is asked for only here, measured from end to end with any gaps included.
        if (high - low >= minimumLength)
            lines.push_back(std::move(line));
    }
    if (lines.empty()) {
        problem = "no straight edge long enough found";
        return false;
    }
    return true;
}

}  // namespace maridex::editor
