// Each pixel's corrected position is found by Newton's method on mapCorrectedToSource, started
// from its left neighbour's; the pixel is then sampled at 4 x 4 points through the local
// linearisation of the inverse, which anti-aliases the squares' edges.
#include "tests/support/distorted_chessboard.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace maridex::editor::test_support {

namespace {

// One solved pixel. A source offset (dx, dy) from the pixel centre moves the corrected position by
// (a * dx + b * dy, c * dx + d * dy).
struct Inverse {
    double x, y;           // corrected position of the pixel centre
    double a, b, c, d;     // its derivative: corrected per source pixel
};

// Solves mapCorrectedToSource(x, y) = (sx, sy). x and y bring the starting guess in and take the
// last iterate out, on failure too, so the caller has to reset them before it goes on.
bool invert(const LensParameters& lens, double sx, double sy, double& x, double& y, Inverse& out)
{
    constexpr double h = 0.01;
    for (int step = 0; step < 50; ++step) {
        double fx, fy, ax, ay, bx, by, cx, cy, dx, dy;
        mapCorrectedToSource(x, y, &fx, &fy, &lens);
        // Central differences over 2h = 0.02 pixels stand in for the derivative of the lens
        // mapping.
        mapCorrectedToSource(x + h, y, &ax, &ay, &lens);
        mapCorrectedToSource(x - h, y, &bx, &by, &lens);
        mapCorrectedToSource(x, y + h, &cx, &cy, &lens);
        mapCorrectedToSource(x, y - h, &dx, &dy, &lens);
        const double j11 = (ax - bx) / (2 * h), j21 = (ay - by) / (2 * h);
        const double j12 = (cx - dx) / (2 * h), j22 = (cy - dy) / (2 * h);
        const double det = j11 * j22 - j12 * j21;
        const double ex = fx - sx, ey = fy - sy;
        // Cramer's rule for the 2 x 2 system derivative * step = error.
        const double stepX = (j22 * ex - j12 * ey) / det;
        const double stepY = (j11 * ey - j21 * ex) / det;
        x -= stepX;
        y -= stepY;
        // A zero determinant makes the steps infinite or NaN, which do not pass this test, so such
        // a point is not taken for a solution.
        if (std::abs(stepX) < 1e-9 && std::abs(stepY) < 1e-9) {
            // The matrix was taken before the last step, but that step was under 1e-9, so it still
            // holds at the returned position.
            out = {x, y, j22 / det, -j12 / det, -j21 / det, j11 / det};
            return true;
        }
    }
    return false;
}

}  // namespace

Document distortedChessboard(const LensParameters& lens, const ChessboardShot& shot)
{
    // Pixel centres lie at whole numbers: a width of 101 has its centre at 50.
    const double mx = (lens.width - 1) * 0.5 + shot.centreX;
    const double my = (lens.height - 1) * 0.5 + shot.centreY;
    const double cosine = std::cos(shot.angle);
    const double sine = std::sin(shot.angle);
    // Nine inner corners need ten squares, so the board reaches 5 squares to either side.
    const double halfWidth = (shot.columns + 1) * 0.5;
    const double halfHeight = (shot.rows + 1) * 0.5;
    // 0 dark, 1 light; a light margin of one square around the board.
    const auto board = [&](double x, double y) {
        // Turns the point back by the angle and measures it in squares from the board's centre.
        const double u = ((x - mx) * cosine + (y - my) * sine) / shot.square;
        const double v = (-(x - mx) * sine + (y - my) * cosine) / shot.square;
        if (std::abs(u) >= halfWidth || std::abs(v) >= halfHeight)
            return 1.0;
        // Inside the board u + halfWidth is not negative, so neither index is, and the remainder
        // below is 0 or 1. The square at (0, 0) is dark.
        const long i = static_cast<long>(std::floor(u + halfWidth));
        const long j = static_cast<long>(std::floor(v + halfHeight));
        return (i + j) % 2 == 0 ? 0.0 : 1.0;
    };
    return distortedScene(lens, board, shot.depth, shot.noise, shot.seed);
}

std::vector<std::pair<double, double>> chessboardCorners(const LensParameters& lens, const ChessboardShot& shot)
{
    const double mx = (lens.width - 1) * 0.5 + shot.centreX;
    const double my = (lens.height - 1) * 0.5 + shot.centreY;
    std::vector<std::pair<double, double>> corners;
    for (std::int32_t j = 1; j <= shot.rows; ++j) {
        for (std::int32_t i = 1; i <= shot.columns; ++i) {
            // With 9 columns of 40 pixels, i = 1 gives -160 and i = 9 gives 160, the borders
            // between squares that the board function draws.
            const double u = (i - (shot.columns + 1) * 0.5) * shot.square;
            const double v = (j - (shot.rows + 1) * 0.5) * shot.square;
            const double x = mx + u * std::cos(shot.angle) - v * std::sin(shot.angle);
            const double y = my + u * std::sin(shot.angle) + v * std::cos(shot.angle);
            double sx = 0.0;
            double sy = 0.0;
            // The lens maps in this direction directly, so the corners need no Newton steps and
            // can serve as exact reference positions.
            mapCorrectedToSource(x, y, &sx, &sy, &lens);
            corners.emplace_back(sx, sy);
        }
    }
    return corners;
}

Document distortedScene(const LensParameters& lens, const Scene& scene, std::int32_t depth, double noiseLevel,
                        std::uint32_t seed)
{
    Document document;
    std::string problem;
    shapeDocument(document, ImageMode::grey, depth, lens.width, lens.height, 0, problem);
    std::mt19937 random(seed);
    // The distribution needs a positive deviation; the 1.0 is a filler that is not drawn from when
    // noise is off.
    std::normal_distribution<double> noise(0.0, noiseLevel > 0.0 ? noiseLevel : 1.0);
    // Full scale at 16 bits is 32768 here, not 65535.
    const double top = depth == 16 ? 32768.0 : 255.0;
    for (std::int32_t py = 0; py < lens.height; ++py) {
        double x = 0.0;
        double y = py;
        for (std::int32_t px = 0; px < lens.width; ++px) {
            Inverse at{};
            if (px == 0) {
                x = px;
                y = py;
            }
            // A pixel without a solution keeps the sample that shapeDocument left, and the next
            // one starts from this pixel's own position instead of a stray iterate.
            if (!invert(lens, px, py, x, y, at)) {
                x = px;
                y = py;
                continue;
            }
            constexpr int samples = 8;
            double sum = 0.0;
            for (int j = 0; j < samples; ++j) {
                for (int i = 0; i < samples; ++i) {
                    // Offsets run from -0.4375 to 0.4375 of a pixel, centred in 8 x 8 cells.
                    const double dx = (i + 0.5) / samples - 0.5;
                    const double dy = (j + 0.5) / samples - 0.5;
                    sum += scene(at.x + at.a * dx + at.b * dy, at.y + at.c * dx + at.d * dy);
                }
            }
            // Dark is level 30 and light 220, which leaves room for noise before clamping. Light
            // becomes 220 at 8 bits and 28270 at 16.
            double level = 30.0 + 190.0 * sum / (samples * samples);
            if (noiseLevel > 0.0)
                level += noise(random);
            const double value = std::clamp(level / 255.0, 0.0, 1.0) * top;
            document.setSample(px, py, 0, static_cast<std::uint32_t>(std::lround(value)));
        }
    }
    return document;
}

}  // namespace maridex::editor::test_support
