// One mapping per output pixel at most, stopping at the first that lands in the source.

#include "engine/source_coverage.h"

#include <cmath>

namespace maridex {
namespace {

// Answers whether an output rectangle draws on the source by mapping its pixels one at a time. The
// public function picks the positions, six likely ones and then the whole rectangle row by row,
// and this helper maps each and tests it against the source's bounds.
bool landsInside(const LensParameters& lens, double x, double y)
{
    double sourceX = 0.0;
    double sourceY = 0.0;
    // Both ends count as inside: with a width of 100, sourceX passes from -0.5 to 99.5.
    mapCorrectedToSource(x, y, &sourceX, &sourceY, &lens);
    // Comparisons that fail for NaN.
    return sourceX >= -0.5 && sourceY >= -0.5 && sourceX <= lens.width - 0.5 && sourceY <= lens.height - 0.5;
}

}  // namespace

bool correctionReachesSource(const LensParameters& lens, std::int64_t firstX, std::int64_t firstY,
                             std::int64_t columns, std::int64_t rows)
{
    if (columns < 1 || rows < 1)
        return false;
    // Last column and row, inclusive: firstX = -2 with 5 columns gives lastX = 2.
    const double lastX = static_cast<double>(firstX + columns - 1);
    const double lastY = static_cast<double>(firstY + rows - 1);
    // The lens centre can lie outside the output, where a hit would prove nothing about the pixels
    // produced. A NaN centre fails here too.
    const auto inOutput = [&](double x, double y) {
        return x >= static_cast<double>(firstX) && x <= lastX && y >= static_cast<double>(firstY) && y <= lastY;
    };

    double centreX = 0.0;
    double centreY = 0.0;
    correctedLensCentre(lens, centreX, centreY);
    // Rounding keeps the probes on whole pixel positions: columns 0 to 5 have their middle at 2.5,
    // which becomes 2.
    const double probes[][2] = {
        {std::round(centreX), std::round(centreY)},
        {std::floor((static_cast<double>(firstX) + lastX) * 0.5), std::floor((static_cast<double>(firstY) + lastY) * 0.5)},
        {static_cast<double>(firstX), static_cast<double>(firstY)},
        {lastX, static_cast<double>(firstY)},
        {static_cast<double>(firstX), lastY},
        {lastX, lastY},
    };
    for (const auto& probe : probes)
        if (inOutput(probe[0], probe[1]) && landsInside(lens, probe[0], probe[1]))
            return true;

    // Only this full scan can establish a false result for a non-empty output, since failed probes
    // say nothing about the other pixels.
    for (std::int64_t row = 0; row < rows; ++row)
        for (std::int64_t column = 0; column < columns; ++column)
            if (landsInside(lens, static_cast<double>(firstX + column), static_cast<double>(firstY + row)))
                return true;
    return false;
}

}  // namespace maridex
