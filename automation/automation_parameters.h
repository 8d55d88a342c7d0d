// The automation plug-in's parameter block: everything the user sets in the main dialog, that a
// lens profile supplies, that the canvas fit computes, and that the filter receives when it is
// played. One block lives as long as the plug-in module.
//
// The block is recorded into, and read back from, the descriptor of the plug-in's step
// (automation_descriptor.h). Lens centre, coefficients and fisheye
// radius are in profile units: the longest side is 2 units long, or, with the unit data of a
// millimetre profile, one unit is one millimetre on the sensor.
#pragma once

#include <cstdint>

#include "engine/lens_model.h"
#include "host/api/mx_base.h"
#include "host/api/mx_events.h"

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
    std::int32_t expandTop;      // rows added above (negative: removed)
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

namespace automation {

// The plug-in's event, its keys and codes are host/api/mx_events.h.

// The block of the plug-in module.
AutomationParameters& automationParameters();

// The values every run starts from: Bicubic, identity lens (scale 1, width in units 2,
// orientation 0), Fit inner, no expansion, no profile centre or shift, crosshair on. The unit
// data, the size limit and the document and canvas sizes are left as they are.
void setDefaultParameters(AutomationParameters& parameters);

// Code tables. Unknown ids and codes fall back to Bicubic, Fit inner and Top normal.
MxFourCC interpolationCode(std::int32_t interpolation);
std::int32_t interpolationFromCode(MxFourCC code);
MxFourCC expandModeCode(std::int32_t expandMode);
std::int32_t expandModeFromCode(MxFourCC code);
MxFourCC orientationCode(std::int32_t orientation);
std::int32_t orientationFromCode(MxFourCC code);

// Width in units and orientation from the unit data and the document size. Unit data that is
// present but not all positive and finite is reported with "Faulty resolution: ..." and cleared.
void updateReferenceWidth(AutomationParameters& parameters);

// The effective lens centre: the profile centre moved by the shift-lens offsets.
void updateEffectiveCentre(AutomationParameters& parameters);

}  // namespace automation

}  // namespace maridex
