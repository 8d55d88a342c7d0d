// Canvas fit: the corrected image of the source border, found by the inverse mapping.
//
// The border is walked in 4 x 256 samples, clockwise from the top-left corner, each corner being
// the first sample of its side. Samples beyond the fold circle have no inverse; where the image
// reaches past the fold, the fold circle itself (which maps onto a circle about the corrected
// lens centre) stands in for the lost border. All accumulator updates are strict comparisons, so
// NaN positions never enter them.

#include "geometry/canvas_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/inverse_mapping.h"

namespace maridex {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr std::int32_t samplesPerSide = 256;
constexpr std::int32_t circleSamples = 1024;
constexpr double circleStep = 2.0 * 3.14159265358979323846 / circleSamples;

void takeMinimum(double& bound, double value)
{
    if (value < bound)
        bound = value;
}

void takeMaximum(double& bound, double value)
{
    if (value > bound)
        bound = value;
}

void widenOuter(FitRectangle& outer, double x, double y)
{
    takeMinimum(outer.top, y);
    takeMaximum(outer.bottom, y);
    takeMinimum(outer.left, x);
    takeMaximum(outer.right, x);
}

// (extent - 1) * steps / 256, truncated, in a type wide enough for any 32-bit extent.
double borderPosition(std::int32_t extent, std::int32_t steps)
{
    return static_cast<double>((std::int64_t{extent} - 1) * steps / samplesPerSide);
}

// floor(v + 0.5), halves rounding up. A value that is not finite gives 0 and one outside the
// 32-bit range is clamped, so no conversion can be undefined.
std::int32_t roundToPixels(double value)
{
    const double rounded = std::floor(value + 0.5);
    if (!std::isfinite(rounded))
        return 0;
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

// Replaces a pair of expansions (before, after) of an axis whose fitted extent exceeds the
// limit: the edge near the lens centre stays, or the canvas is centred on it.
void limitAxis(double extent, double centre, double limit, double& before, double& after)
{
    const double half = limit * 0.5;
    if (centre + before < half) {
        after = limit - before - extent;
    } else if ((extent + after) - centre < half) {
        before = limit - after - extent;
    } else {
        before = half - centre;
        after = half - extent + centre;
    }
}

bool untouched(const FitRectangle& rectangle, const FitRectangle& start)
{
    return rectangle.top == start.top && rectangle.bottom == start.bottom && rectangle.left == start.left &&
           rectangle.right == start.right;
}

constexpr FitRectangle outerStart{infinity, -infinity, infinity, -infinity};
constexpr FitRectangle innerStart{-infinity, infinity, -infinity, infinity};

// The lens as the filter applies it: a negative scale works as its absolute value.
LensParameters asFiltered(const LensParameters& parameters)
{
    LensParameters lens = parameters;
    lens.scale = std::fabs(lens.scale);
    return lens;
}

}  // namespace

void computeFitRectangles(const LensParameters& recorded, FitRectangle& inner, FitRectangle& outer)
{
    const LensParameters parameters = asFiltered(recorded);
    outer = outerStart;
    inner = innerStart;

    double sourceLimit = 0.0;
    double correctedLimit = 0.0;
    radiusLimits(parameters, sourceLimit, correctedLimit);
    const double u = lensFrame(parameters).u;
    const double fisheyeRadius = parameters.fisheyeRadius;

    LensParameters unscaled = parameters;
    unscaled.scale = 1.0;
    double sourceCentreX = 0.0;
    double sourceCentreY = 0.0;
    correctedLensCentre(unscaled, sourceCentreX, sourceCentreY);
    double correctedCentreX = 0.0;
    double correctedCentreY = 0.0;
    correctedLensCentre(parameters, correctedCentreX, correctedCentreY);

    // The fisheye circle lies inside the fold circle: every source point has an inverse.
    const bool circleFree = fisheyeRadius > 0.0 && sourceLimit >= u * fisheyeRadius;
    const double sourceLimitSquared = sourceLimit * sourceLimit;

    const std::int32_t width = parameters.width;
    const std::int32_t height = parameters.height;
    const double lastColumn = static_cast<double>(std::int64_t{width} - 1);
    const double lastRow = static_cast<double>(std::int64_t{height} - 1);

    for (std::int32_t side = 0; side < 4; ++side) {
        for (std::int32_t j = 0; j < samplesPerSide; ++j) {
            const std::int32_t m = samplesPerSide - j;
            double x = 0.0;
            double y = 0.0;
            switch (side) {
            case 0: x = borderPosition(width, j); y = 0.0; break;
            case 1: x = lastColumn; y = borderPosition(height, j); break;
            case 2: x = borderPosition(width, m); y = lastRow; break;
            default: x = 0.0; y = borderPosition(height, m); break;
            }

            const double offsetX = x - sourceCentreX;
            const double offsetY = y - sourceCentreY;
            if (!circleFree && !(offsetX * offsetX + offsetY * offsetY <= sourceLimitSquared))
                continue;

            double correctedX = 0.0;
            double correctedY = 0.0;
            mapSourceToCorrected(x, y, parameters, correctedX, correctedY);
            widenOuter(outer, correctedX, correctedY);

            // Each inner bound takes its own side and the corner that starts the next side.
            const bool first = j == 0;
            if (side == 3 || (side == 0 && first))
                takeMaximum(inner.left, correctedX);
            if (side == 1 || (side == 2 && first))
                takeMinimum(inner.right, correctedX);
            if (side == 0 || (side == 1 && first))
                takeMaximum(inner.top, correctedY);
            if (side == 2 || (side == 3 && first))
                takeMinimum(inner.bottom, correctedY);
        }
    }

    if (circleFree)
        return;

    for (std::int32_t k = 0; k < circleSamples; ++k) {
        const double angle = k * circleStep;
        const double cosine = std::cos(angle);
        const double sine = std::sin(angle);
        const double sourceX = sourceCentreX + sourceLimit * cosine;
        const double sourceY = sourceCentreY + sourceLimit * sine;
        if (!(sourceX >= 0.0 && sourceX <= width && sourceY >= 0.0 && sourceY <= height))
            continue;

        const double correctedX = correctedCentreX + correctedLimit * cosine;
        const double correctedY = correctedCentreY + correctedLimit * sine;
        widenOuter(outer, correctedX, correctedY);
        // Overlapping arcs of a quarter turn each; y grows downwards, so 225 to 315 degrees is
        // the upper arc.
        if (k >= 384 && k <= 640)
            takeMaximum(inner.left, correctedX);
        if (k >= 896 || k <= 128)
            takeMinimum(inner.right, correctedX);
        if (k >= 640 && k <= 896)
            takeMaximum(inner.top, correctedY);
        if (k >= 128 && k <= 384)
            takeMinimum(inner.bottom, correctedY);
    }
}

FittedSize computeCanvasExpansion(const LensParameters& parameters, std::int32_t expandMode,
                                  std::int32_t sizeLimit, CanvasExpansion& expansion)
{
    const std::int64_t width = parameters.width;
    const std::int64_t height = parameters.height;

    if (expandMode != canvasModeFitInner && expandMode != canvasModeFitOuter) {
        if (expandMode == canvasModeNone)
            expansion = CanvasExpansion{0, 0, 0, 0};
        return FittedSize{static_cast<double>(width + expansion.left + expansion.right),
                          static_cast<double>(height + expansion.top + expansion.bottom)};
    }

    FitRectangle inner{};
    FitRectangle outer{};
    computeFitRectangles(parameters, inner, outer);
    const bool fitInner = expandMode == canvasModeFitInner;
    const FitRectangle& fit = fitInner ? inner : outer;

    // No usable sample: the canvas stays as it is.
    if (untouched(fit, fitInner ? innerStart : outerStart)) {
        expansion = CanvasExpansion{0, 0, 0, 0};
        return FittedSize{static_cast<double>(width), static_cast<double>(height)};
    }

    const double w = static_cast<double>(width);
    const double h = static_cast<double>(height);
    double left = -fit.left;
    double top = -fit.top;
    double right = fit.right - (w - 1.0);
    double bottom = fit.bottom - (h - 1.0);

    double centreX = 0.0;
    double centreY = 0.0;
    correctedLensCentre(asFiltered(parameters), centreX, centreY);
    centreX += 0.5;
    centreY += 0.5;

    const FittedSize fitted{w + right + left, h + bottom + top};
    const double limit = sizeLimit;
    if (fitted.fittedWidth > limit)
        limitAxis(w, centreX, limit, left, right);
    if (fitted.fittedHeight > limit)
        limitAxis(h, centreY, limit, top, bottom);

    expansion = CanvasExpansion{roundToPixels(top), roundToPixels(bottom), roundToPixels(left), roundToPixels(right)};
    return fitted;
}

std::int32_t defaultSizeLimit(std::int32_t width, std::int32_t height)
{
    const std::int64_t limit = (std::int64_t{std::max(width, height)} + 3000) / 1000 * 1000;
    return static_cast<std::int32_t>(std::min<std::int64_t>(limit, std::numeric_limits<std::int32_t>::max()));
}

CanvasSizeCheck checkCanvasSize(std::int32_t width, std::int32_t height, const CanvasExpansion& expansion)
{
    // Wide sums: three 32-bit values cannot wrap into an acceptable size.
    CanvasSizeCheck check{canvasSizeAcceptable, std::int64_t{width} + expansion.left + expansion.right,
                          std::int64_t{height} + expansion.top + expansion.bottom, {}};
    if (check.width < 1 || check.height < 1)
        check.result = canvasSizeNotPositive;
    else if (check.width > maximumCanvasSide || check.height > maximumCanvasSide)
        check.result = canvasSizeTooLarge;

    const std::string size = "w=" + std::to_string(check.width) + " h=" + std::to_string(check.height);
    if (check.result == canvasSizeNotPositive)
        check.message = "Negative or zero canvas size " + size;
    else if (check.result == canvasSizeTooLarge)
        check.message = "Too large canvas size " + size;
    return check;
}

}  // namespace maridex
