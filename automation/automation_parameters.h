// The automation plug-in's parameter block: everything the user sets in the main dialog, that a
// lens profile supplies, that the canvas fit computes, and that the filter receives when it is
// played. One block lives as long as the plug-in module.
#pragma once

#include <cstdint>

#include "engine/lens_model.h"

namespace maridex {

// How the canvas follows the corrected image.
enum CanvasExpandMode : std::int32_t {
    expandNone = 0,
    expandFitInner = 1,
    expandFitOuter = 2,
    expandCustom = 3,
};

struct AutomationParameters {
    std::int32_t interpolation;  // InterpolationMethod id of the final correction
    LensParameters lens;         // xc, yc: the effective centre; width, height: the present canvas
    std::int32_t expandMode;     // a CanvasExpandMode value
    std::int32_t sizeLimit;      // pixels; limit of a fitted canvas
    std::int32_t expandTop;
    std::int32_t expandBottom;
    std::int32_t expandLeft;
    std::int32_t expandRight;
    double profileCentreX;       // the profile's lens centre
    double profileCentreY;
    double shiftRise;            // shift-lens offsets
    double shiftFall;
    double shiftLeft;
    double shiftRight;
    std::int32_t unitResolutionX;  // sensor pixels across, from a millimetre profile; 0 otherwise
    std::int32_t unitResolutionY;  // sensor pixels down
    double unitPixelSize;          // millimetres per sensor pixel
    std::int32_t documentWidth;    // document size at the start of the run
    std::int32_t documentHeight;
    std::int32_t crosshair;        // non-zero: crosshair in the corrected preview
};

}  // namespace maridex
