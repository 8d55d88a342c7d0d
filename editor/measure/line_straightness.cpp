// Horizontal and vertical lines are measured by the same code through a strided view of the
// luminance: "along" runs with the line, "across" over it. Each line is seeded where it crosses
// the quietest column (or row) near the middle of the picture, well away from lines running the
// other way. From there it is followed in steps; at each step the dark run nearest the
// extrapolated position gives the centroid. The step is skipped when the window's ends are dark
// at that point or a few pixels to either side: a crossing line or an empty (black) area is there
// and would pull the centroid. Too many skips in a row, or a window reaching the picture's
// border, end the line.
#include "editor/measure/line_straightness.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace maridex::editor {

namespace {

// Positions in the view's own axes, not x and y; measureLines turns them back for the trace. Both
// are double because `across` is a centroid between pixels.
struct Point {
    double along;
    double across;
};

// Swapping the strides transposes the picture without copying it. For a picture 100 wide, at(5, 2)
// reads data[205] in the row view (strides 1 and 100) and data[502] in the column view (strides
// 100 and 1). The pixels are borrowed, so the buffer must outlive the view, and at() checks no
// bounds: callers clamp their indices first.
struct LineView {
    const float* data;
    std::int32_t alongCount;
    std::int32_t acrossCount;
    std::ptrdiff_t alongStride;
    std::ptrdiff_t acrossStride;

    float at(std::int32_t along, std::int32_t across) const {
        return data[along * alongStride + across * acrossStride];
    }
};

// Both ends are inclusive, so a run covers last - first + 1 pixels.
struct Run {
    std::int32_t first;
    std::int32_t last;
};

// While a line is followed, `unusable` costs one miss and `outside` ends that direction at once.
// For a seed, either one drops the line.
enum class PointOutcome { found, unusable, outside };

// Steps over the pixels by planes() but reads just the colour ones, so extra planes have no
// influence. The weights add up to 1, which keeps the result on the 0 to 255 scale that darkLevel
// is compared with.
std::vector<float> luminance(const Document& document) {
    std::vector<float> values(static_cast<std::size_t>(document.width) * static_cast<std::size_t>(document.height));
    const auto planes = static_cast<std::size_t>(document.planes());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::uint8_t* pixel = document.pixels.data() + planes * i;
        values[i] = document.colourChannels == 1 ? pixel[0] : 0.299f * pixel[0] + 0.587f * pixel[1] + 0.114f * pixel[2];
    }
    return values;
}

// Runs come out in ascending order and never touch each other. A pixel equal to darkLevel is not
// dark: with level 128 and first = 10, the values 200 90 40 128 50 give the runs 11-12 and 14-14.
std::vector<Run> darkRuns(const LineView& view, std::int32_t along, std::int32_t first, std::int32_t last,
                          double darkLevel) {
    std::vector<Run> runs;
    for (std::int32_t c = first; c <= last; ++c) {
        if (view.at(along, c) >= darkLevel) {
            continue;
        }
        if (!runs.empty() && runs.back().last == c - 1) {
            runs.back().last = c;
        } else {
            runs.push_back({c, c});
        }
    }
    return runs;
}

// Weights each pixel by how far it lies below darkLevel, which places the line to a fraction of a
// pixel. With level 128, pixels 10 and 11 of values 100 and 44 weigh 28 and 84, giving 10.75. The
// run must come from darkRuns with the same level: then every weight is positive and the division
// is defined.
double runCentroid(const LineView& view, std::int32_t along, Run run, double darkLevel) {
    double weightSum = 0.0;
    double momentSum = 0.0;
    for (std::int32_t c = run.first; c <= run.last; ++c) {
        const double weight = darkLevel - view.at(along, c);
        weightSum += weight;
        momentSum += weight * c;
    }
    return momentSum / weightSum;
}

// The along position near the middle whose neighbourhood holds the least darkness, so that the
// windows around the seeds stay clear of lines running the other way.
std::int32_t quietestCrossing(const LineView& view, const StraightnessOptions& options) {
    const std::int32_t middle = (view.alongCount - 1) / 2;
    // A view 500 long is searched 50 to either side of the middle, one of 1000 or more at most 80;
    // below 10, the middle is the sole candidate.
    const std::int32_t reach = std::min(80, view.alongCount / 10);
    const std::int32_t neighbourhood = 2 * options.halfWindow + options.crossingGuard;
    const std::int32_t alongFirst = std::max(0, middle - reach - neighbourhood);
    const std::int32_t alongLast = std::min(view.alongCount - 1, middle + reach + neighbourhood);
    // Just the middle half across is summed, for example 25 to 74 of 100, so darkness near the
    // borders does not sway the choice.
    const std::int32_t acrossFirst = view.acrossCount / 4;
    const std::int32_t acrossLast = view.acrossCount - 1 - view.acrossCount / 4;

    // One sum per along position, computed once, because the neighbourhoods of successive
    // candidates overlap heavily.
    std::vector<double> darkness(static_cast<std::size_t>(alongLast - alongFirst + 1), 0.0);
    for (std::int32_t along = alongFirst; along <= alongLast; ++along) {
        for (std::int32_t c = acrossFirst; c <= acrossLast; ++c) {
            darkness[static_cast<std::size_t>(along - alongFirst)] +=
                std::max(0.0, options.darkLevel - view.at(along, c));
        }
    }
    const auto darknessAround = [&](std::int32_t along) {
        double sum = 0.0;
        for (std::int32_t a = std::max(alongFirst, along - neighbourhood);
             a <= std::min(alongLast, along + neighbourhood); ++a) {
            sum += darkness[static_cast<std::size_t>(a - alongFirst)];
        }
        return sum;
    };

    std::int32_t best = middle;
    double bestDarkness = std::numeric_limits<double>::infinity();
    // Candidates go outwards from the middle and must be strictly quieter to win, so a tie keeps
    // the one nearest the middle; an evenly blank picture gives the middle itself.
    for (std::int32_t offset = 0; offset <= reach; ++offset) {
        for (const std::int32_t along : {middle - offset, middle + offset}) {
            const double around = darknessAround(along);
            if (around < bestDarkness) {
                bestDarkness = around;
                best = along;
            }
        }
    }
    return best;
}

// Writes `across` on `found` alone; on the other outcomes the caller's value is left as it was.
// `along` must lie inside the view.
PointOutcome measurePoint(const LineView& view, std::int32_t along, double expected,
                          const StraightnessOptions& options, double& across) {
    const auto centre = static_cast<std::int32_t>(std::lround(expected));
    const std::int32_t first = centre - options.halfWindow;
    const std::int32_t last = centre + options.halfWindow;
    // This check comes before any pixel is read. With 100 pixels across, a half window of 10 and a
    // margin of 2, centres from 12 to 87 pass.
    if (first < options.edgeMargin || last >= view.acrossCount - options.edgeMargin) {
        return PointOutcome::outside;
    }
    const std::int32_t guardFirst = std::max(options.edgeMargin, along - options.crossingGuard);
    const std::int32_t guardLast = std::min(view.alongCount - 1 - options.edgeMargin, along + options.crossingGuard);
    for (std::int32_t a = guardFirst; a <= guardLast; ++a) {
        if (view.at(a, first) < options.darkLevel || view.at(a, last) < options.darkLevel) {
            return PointOutcome::unusable;
        }
    }
    const std::vector<Run> runs = darkRuns(view, along, first, last, options.darkLevel);
    if (runs.empty()) {
        return PointOutcome::unusable;
    }
    // Nearness is judged by the run's midpoint, not its centroid, and a tie goes to the lower run.
    // The empty case has to be gone by here, since the result is dereferenced.
    const Run nearest = *std::min_element(runs.begin(), runs.end(), [expected](Run a, Run b) {
        return std::abs(0.5 * (a.first + a.last) - expected) < std::abs(0.5 * (b.first + b.last) - expected);
    });
    if (nearest.last - nearest.first + 1 > options.longestRun) {
        return PointOutcome::unusable;
    }
    across = runCentroid(view, along, nearest, options.darkLevel);
    return PointOutcome::found;
}

// The points are not sorted: the seed comes first, then those with rising `along`, then those with
// falling `along`. The fit does not depend on the order, but the traced lines carry it to the
// caller.
std::vector<Point> followLine(const LineView& view, std::int32_t seedAlong, double seedAcross,
                              const StraightnessOptions& options) {
    std::vector<Point> points{{static_cast<double>(seedAlong), seedAcross}};
    // Each direction starts afresh from the seed, with a level slope and no misses.
    for (const std::int32_t direction : {1, -1}) {
        std::int32_t lastAlong = seedAlong;
        double lastAcross = seedAcross;
        double slope = 0.0;
        std::int32_t misses = 0;
        for (std::int32_t along = seedAlong + direction * options.step;
             along >= options.edgeMargin && along < view.alongCount - options.edgeMargin;
             along += direction * options.step) {
            // Extrapolates from the last point found, not the last one tried, so skipped steps
            // keep the direction. From 50 at along 100 with slope 0.02, a miss at 110 leads to
            // 50.4 being expected at 120.
            const double expected = lastAcross + slope * (along - lastAlong);
            double across = 0.0;
            const PointOutcome outcome = measurePoint(view, along, expected, options, across);
            if (outcome == PointOutcome::outside) {
                break;
            }
            if (outcome == PointOutcome::unusable) {
                // Only misses in a row count, as a found point resets them; with 3 allowed, the
                // fourth ends this direction.
                if (++misses > options.allowedMisses) {
                    break;
                }
                continue;
            }
            misses = 0;
            // The divisor is at least one step in size, and measure refuses steps below 1. Going
            // backwards it is negative, so the slope keeps its meaning in both directions.
            slope = (across - lastAcross) / (along - lastAlong);
            lastAlong = along;
            lastAcross = across;
            points.push_back({static_cast<double>(along), across});
        }
    }
    return points;
}

struct Deviations {
    double maximum = 0.0;
    double sumOfSquares = 0.0;
};

// Fits across = slope * along + offset by least squares, then measures distances at right angles
// to that line, so a tilted line is not charged for its tilt. Needs points at two or more
// different `along` positions, otherwise alongSpread is zero.
Deviations deviationsFromFit(const std::vector<Point>& points) {
    double meanAlong = 0.0;
    double meanAcross = 0.0;
    for (const Point& p : points) {
        meanAlong += p.along;
        meanAcross += p.across;
    }
    meanAlong /= static_cast<double>(points.size());
    meanAcross /= static_cast<double>(points.size());
    double alongSpread = 0.0;
    double covariance = 0.0;
    for (const Point& p : points) {
        alongSpread += (p.along - meanAlong) * (p.along - meanAlong);
        covariance += (p.along - meanAlong) * (p.across - meanAcross);
    }
    const double slope = covariance / alongSpread;
    // Turns an offset across into a perpendicular distance: at slope 0.75 this is 1.25, so an
    // offset of 1 pixel counts as 0.8.
    const double normal = std::sqrt(1.0 + slope * slope);
    Deviations deviations;
    for (const Point& p : points) {
        const double distance = std::abs((p.across - meanAcross) - slope * (p.along - meanAlong)) / normal;
        deviations.maximum = std::max(deviations.maximum, distance);
        deviations.sumOfSquares += distance * distance;
    }
    return deviations;
}

// Returns the number of lines kept for this direction, while points, maximum and sumOfSquares are
// added to what an earlier call left there, so that both directions share one result.
std::int32_t measureLines(const LineView& view, const StraightnessOptions& options, StraightnessReport& report,
                          double& sumOfSquares, bool alongIsX, std::vector<std::vector<LinePoint>>* traced) {
    const std::int32_t seedAlong = quietestCrossing(view, options);
    std::int32_t lines = 0;
    for (const Run run : darkRuns(view, seedAlong, 0, view.acrossCount - 1, options.darkLevel)) {
        double seedAcross = 0.0;
        // The seed passes the same tests as any later point, so runs too near the border or longer
        // than longestRun start no line.
        if (measurePoint(view, seedAlong, 0.5 * (run.first + run.last), options, seedAcross) != PointOutcome::found) {
            continue;
        }
        const std::vector<Point> points = followLine(view, seedAlong, seedAcross, options);
        // Three is the floor whatever the options say: two points always lie exactly on their fit
        // and would report a deviation of zero.
        if (static_cast<std::int32_t>(points.size()) < std::max(options.minimumPoints, 3)) {
            continue;
        }
        const Deviations deviations = deviationsFromFit(points);
        if (traced != nullptr) {
            std::vector<LinePoint>& line = traced->emplace_back();
            for (const Point& p : points) {
                line.push_back(alongIsX ? LinePoint{p.along, p.across} : LinePoint{p.across, p.along});
            }
        }
        ++lines;
        report.points += static_cast<std::int32_t>(points.size());
        report.maximumDeviation = std::max(report.maximumDeviation, deviations.maximum);
        sumOfSquares += deviations.sumOfSquares;
    }
    return lines;
}

}  // namespace

namespace {

// Serves both public functions; `traced` may be null when just the figures are wanted. Refused
// input returns the report as constructed and adds no lines to `traced`.
StraightnessReport measure(const Document& document, const StraightnessOptions& options,
                           std::vector<std::vector<LinePoint>>* traced) {
    StraightnessReport report;
    const bool greyOrRgb = document.mode == ImageMode::grey || document.mode == ImageMode::rgb;
    if (!greyOrRgb || document.depth != 8 || !documentProblem(document).empty() || document.width < 3 ||
        document.height < 3 || options.step < 1 || options.halfWindow < 1) {
        return report;
    }
    const std::vector<float> values = luminance(document);
    const LineView rows{values.data(), document.width, document.height, 1, document.width};
    const LineView columns{values.data(), document.height, document.width, document.width, 1};
    double sumOfSquares = 0.0;
    report.horizontalLines = measureLines(rows, options, report, sumOfSquares, true, traced);
    report.verticalLines = measureLines(columns, options, report, sumOfSquares, false, traced);
    // The mean runs over the points of both directions together, so a line with more points weighs
    // more. Without points the value stays as constructed.
    if (report.points > 0) {
        report.rmsDeviation = std::sqrt(sumOfSquares / report.points);
    }
    return report;
}

}  // namespace

StraightnessReport measureStraightness(const Document& document, const StraightnessOptions& options) {
    return measure(document, options, nullptr);
}

// Horizontal lines come first, then vertical ones, with the same lines dropped as in
// measureStraightness.
std::vector<std::vector<LinePoint>> traceStraightLines(const Document& document, const StraightnessOptions& options) {
    std::vector<std::vector<LinePoint>> lines;
    measure(document, options, &lines);
    return lines;
}

}  // namespace maridex::editor
