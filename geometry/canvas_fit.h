// How the canvas follows the corrected image: the fitted rectangles, the four expansions a canvas
// mode asks for under the size limit, and the check of the final canvas size.
//
// Positions are image coordinates of the corrected image before canvas expansion (pixel centres
// on integers, x to the right, y downwards, origin at the source's top-left pixel). Expansions
// are signed pixel counts added above, below, left and right; negative values crop.
//
// These are plain functions of their arguments: the automation layer hands in its parameter
// block's values and stores what comes back.
#pragma once

#include <cstdint>
#include <string>

#include "engine/lens_model.h"

namespace maridex {

// Values of the canvas expand mode: 0 None, 1 Fit inner, 2 Fit outer, 3 Custom. Any other value
// is treated as Custom.
inline constexpr std::int32_t canvasModeNone = 0;
inline constexpr std::int32_t canvasModeFitInner = 1;
inline constexpr std::int32_t canvasModeFitOuter = 2;
inline constexpr std::int32_t canvasModeCustom = 3;

// Canvases wider or taller than this are refused.
inline constexpr std::int32_t maximumCanvasSide = 1000000;

struct FitRectangle {
    double top;     // y values
    double bottom;
    double left;    // x values
    double right;
};

struct CanvasExpansion {
    std::int32_t top;
    std::int32_t bottom;
    std::int32_t left;
    std::int32_t right;
};

// The canvas size the mode asks for before the size limit; above the limit when it was cut.
struct FittedSize {
    double fittedWidth;
    double fittedHeight;
};

// A negative scale counts as its absolute value, as in the filter.
//
// Inner: the largest upright rectangle the corrected image fills completely. Outer: the upright
// bounding box of the whole corrected image. Found by mapping 1024 samples of the source border
// back and, where the image reaches beyond the fold, 1024 samples of the fold circle. A bound no
// usable sample reached keeps its starting infinity (outer: top +inf, bottom -inf, left +inf,
// right -inf; inner the opposite).
void computeFitRectangles(const LensParameters& parameters, FitRectangle& inner, FitRectangle& outer);

// Sets `expansion` for `expandMode` on an image of parameters.width x parameters.height:
// None zeroes it, Custom (and unknown modes) keeps it, the fit modes replace it by the fitted
// rectangle, kept within sizeLimit on each axis around the lens centre. When no sample of the
// fit is usable the fit modes give zero expansions and the image's own size.
FittedSize computeCanvasExpansion(const LensParameters& parameters, std::int32_t expandMode,
                                  std::int32_t sizeLimit, CanvasExpansion& expansion);

// The size limit a run starts with: a whole number of thousands, 2001 to 3000 pixels more than
// the longer side.
std::int32_t defaultSizeLimit(std::int32_t width, std::int32_t height);

enum CanvasSizeResult : std::int32_t {
    canvasSizeAcceptable = 0,
    canvasSizeNotPositive = 1,  // width or height below 1
    canvasSizeTooLarge = 2,     // width or height above maximumCanvasSide
};

struct CanvasSizeCheck {
    CanvasSizeResult result;
    std::int64_t width;   // the canvas the expansions give
    std::int64_t height;
    std::string message;  // the text to show; empty when acceptable
};

// Checks the canvas that `expansion` gives an image of width x height.
CanvasSizeCheck checkCanvasSize(std::int32_t width, std::int32_t height, const CanvasExpansion& expansion);

}  // namespace maridex
