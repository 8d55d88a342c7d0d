// The chart is the product of two separable parts: per-column and per-row line coverage, which
// combine exactly for axis-aligned strips as cv + ch - cv * ch, and a background that is point
// sampled, which is exact because its checker sits on the pixel grid and its gratings stay below
// 0.4 cycles per pixel. The background mixes a colour gradient with a texture that changes from
// grid cell to grid cell (pixel checker, diagonal grating, plain) and a zone plate in the middle.
#include "editor/measure/test_chart.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace maridex::editor {

namespace {

// Paints each pixel by blending ink over a background made of a gradient and a texture. One
// spacing calculation feeds both the line positions and the texture cells, so the texture changes
// underneath the lines as long as that spacing is at least one pixel. Coverage is worked out per
// column and per row before the pixel loop, which combines the two. Nothing is kept between calls.
constexpr double inkLevel[3] = {18.0, 18.0, 22.0};
constexpr double backgroundFloor = 120.0;
constexpr double backgroundRange = 130.0;
constexpr double zonePlateTopFrequency = 0.4;  // cycles per pixel at the rim

// Rounds the number of intervals and not the spacing, so that the outermost lines land on both
// margins. With 1000 pixels, margin 40 and a wanted spacing of 100 the span is 919, which gives 9
// intervals of about 102.11 pixels and so 10 lines. A span of 30 still gets one interval. Zero
// stands for no grid.
double lineSpacingUsed(std::int32_t extent, const TestChartStyle& style) {
    const double span = static_cast<double>(extent - 1) - 2.0 * style.margin;
    if (!(span > 0.0) || !(style.lineSpacing > 0.0)) {
        return 0.0;
    }
    const double intervals = std::max(1.0, std::round(span / style.lineSpacing));
    return span / intervals;
}

double overlap(double lowA, double highA, double lowB, double highB) {
    return std::max(0.0, std::min(highA, highB) - std::max(lowA, lowB));
}

std::vector<double> lineCoverage(std::int32_t extent, const TestChartStyle& style) {
    std::vector<double> coverage(static_cast<std::size_t>(extent), 0.0);
    const double half = style.lineWidth / 2.0;
    for (const double centre : gridLinePositions(extent, style)) {
        const auto first = static_cast<std::int32_t>(std::floor(centre - half - 0.5));
        const auto last = static_cast<std::int32_t>(std::ceil(centre + half + 0.5));
        for (std::int32_t i = std::max(first, 0); i <= std::min(last, extent - 1); ++i) {
            const double pixel = static_cast<double>(i);
            auto& c = coverage[static_cast<std::size_t>(i)];
            // A pixel reaches half a unit to either side of its integer centre. For a 3 pixel line
            // centred on 142.11, pixel 141 gets 0.89, 142 and 143 get 1, and 144 gets 0.11, which
            // adds up to the width. The cap matters where neighbouring lines overlap.
            c = std::min(1.0, c + overlap(pixel - 0.5, pixel + 0.5, centre - half, centre + half));
        }
    }
    return coverage;
}

double cellTexture(double x, double y, double spacingX, double spacingY, double margin) {
    const auto cellX = static_cast<std::int64_t>(std::floor((x - margin) / spacingX));
    const auto cellY = static_cast<std::int64_t>(std::floor((y - margin) / spacingY));
    // The double remainder keeps the case within 0 to 2 where cell indices are negative, left of
    // or above the first line: a sum of -1 gives 2, the plain case.
    switch (((cellX + cellY) % 3 + 3) % 3) {
    case 0: {
        const auto checkX = static_cast<std::int64_t>(std::floor(x / 2.0));
        const auto checkY = static_cast<std::int64_t>(std::floor(y / 2.0));
        return ((checkX + checkY) % 2 == 0) ? 1.0 : -1.0;
    }
    case 1:
        // Divided by the square root of two, x + y is the distance along the diagonal, so the
        // stripes repeat every 4 pixels across their direction.
        return std::cos(2.0 * std::numbers::pi * (x + y) / (4.0 * std::numbers::sqrt2));
    default:
        return 0.0;
    }
}

}  // namespace

std::vector<double> gridLinePositions(std::int32_t extent, const TestChartStyle& style) {
    std::vector<double> positions;
    const double spacing = lineSpacingUsed(extent, style);
    if (spacing <= 0.0) {
        return positions;
    }
    const double last = static_cast<double>(extent - 1) - style.margin;
    // Repeated addition can carry the last position a rounding error past the far margin; the
    // tolerance keeps that line from being dropped.
    for (double position = style.margin; position <= last + 1e-9; position += spacing) {
        positions.push_back(position);
    }
    return positions;
}

bool renderTestChart(Document& document, std::int32_t width, std::int32_t height, std::string& problem,
                     const TestChartStyle& style)
{
    if (!shapeDocument(document, ImageMode::rgb, 8, width, height, 0, problem))
        return false;
    const std::vector<double> columnCoverage = lineCoverage(width, style);
    const std::vector<double> rowCoverage = lineCoverage(height, style);
    // lineSpacingUsed gives 0 when there is no grid, and cellTexture divides by the spacing.
    const double spacingX = std::max(1.0, lineSpacingUsed(width, style));
    const double spacingY = std::max(1.0, lineSpacingUsed(height, style));

    const double centreX = static_cast<double>(width - 1) / 2.0;
    const double centreY = static_cast<double>(height - 1) / 2.0;
    const double zoneRadius = 0.22 * static_cast<double>(std::min(width, height));
    const double zoneFadeStart = 0.85 * zoneRadius;

    for (std::int32_t j = 0; j < height; ++j) {
        const double y = static_cast<double>(j);
        const double v = y / std::max(1.0, static_cast<double>(height - 1));
        const double ch = rowCoverage[static_cast<std::size_t>(j)];
        std::uint8_t* row = document.pixels.data() + static_cast<std::size_t>(j) * document.rowBytes();
        for (std::int32_t i = 0; i < width; ++i) {
            const double x = static_cast<double>(i);
            const double u = x / std::max(1.0, static_cast<double>(width - 1));
            const double gradient[3] = {u, v, 1.0 - 0.5 * (u + v)};

            const double r = std::hypot(x - centreX, y - centreY);
            double zoneWeight = 0.0;
            if (r < zoneFadeStart) {
                zoneWeight = 1.0;
            } else if (r < zoneRadius) {
                zoneWeight = 0.5 + 0.5 * std::cos(std::numbers::pi * (r - zoneFadeStart) / (zoneRadius - zoneFadeStart));
            }
            double texture = (1.0 - zoneWeight) * cellTexture(x, y, spacingX, spacingY, style.margin);
            if (zoneWeight > 0.0) {
                // The phase grows with the square of r, so the local frequency rises evenly from 0
                // at the centre to the top frequency at zoneRadius: 0.2 cycles per pixel halfway
                // out.
                texture += zoneWeight * std::cos(std::numbers::pi * zonePlateTopFrequency * r * r / zoneRadius);
            }

            const double cv = columnCoverage[static_cast<std::size_t>(i)];
            const double coverage = cv + ch - cv * ch;
            for (int p = 0; p < 3; ++p) {
                // Gradient and texture term both stay within 0 to 1, so mix does too and the
                // background runs from 120 to 250.
                const double mix = 0.65 * gradient[p] + 0.35 * (0.5 + 0.5 * texture);
                const double background = backgroundFloor + backgroundRange * mix;
                const double value = background * (1.0 - coverage) + inkLevel[p] * coverage;
                row[3 * i + p] = static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
            }
        }
    }
    return true;
}

}  // namespace maridex::editor
