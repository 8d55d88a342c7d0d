// The parameter block's defaults and code tables, and the two updates that turn unit data and
// shift values into filter parameters.

#include "automation/automation_parameters.h"

#include <cmath>

#include "automation/automation_messages.h"
#include "engine/resampling.h"
#include "host/api/mx_events.h"

namespace maridex::automation {

namespace {

// The braces zero the fields that setDefaultParameters leaves alone, so the first run finds no
// unit data and sizes of 0.
AutomationParameters moduleParameters = [] {
    AutomationParameters parameters{};
    setDefaultParameters(parameters);
    return parameters;
}();

}  // namespace

// Hands out the one block itself, not a copy, so a caller's change is still there in the next run
// unless something resets it.
AutomationParameters& automationParameters()
{
    return moduleParameters;
}

void setDefaultParameters(AutomationParameters& parameters)
{
    parameters.interpolation = interpolationBicubic;
    parameters.lens.scale = 1.0;
    parameters.lens.xc = 0.0;
    parameters.lens.yc = 0.0;
    parameters.lens.k1 = 0.0;
    parameters.lens.k2 = 0.0;
    parameters.lens.k3 = 0.0;
    parameters.lens.p1 = 0.0;
    parameters.lens.p2 = 0.0;
    parameters.lens.fisheyeRadius = 0.0;
    // Provisional: updateReferenceWidth sets this width and the orientation again once the
    // document size is known.
    parameters.lens.widthInUnits = 2.0;
    parameters.lens.orientation = orientationTopNormal;
    parameters.expandMode = expandFitInner;
    parameters.expandTop = 0;
    parameters.expandBottom = 0;
    parameters.expandLeft = 0;
    parameters.expandRight = 0;
    parameters.profileCentreX = 0.0;
    parameters.profileCentreY = 0.0;
    // The shifts must go back to 0 here, since the descriptor does not carry them and a replayed
    // centre already includes them.
    parameters.shiftRise = 0.0;
    parameters.shiftFall = 0.0;
    parameters.shiftLeft = 0.0;
    parameters.shiftRight = 0.0;
    parameters.crosshair = 1;
}

MxFourCC interpolationCode(std::int32_t interpolation)
{
    switch (interpolation) {
    case interpolationBilinear: return MX_INTERPOLATION_BILINEAR;
    case interpolationLanczos6: return MX_INTERPOLATION_LANCZOS6;
    case interpolationLanczos8: return MX_INTERPOLATION_LANCZOS8;
    case interpolationLanczos12: return MX_INTERPOLATION_LANCZOS12;
    default: return MX_INTERPOLATION_BICUBIC;
    }
}

// The inverse of interpolationCode. A method added to one switch has to be added to the other, or
// it reads back as Bicubic.
std::int32_t interpolationFromCode(MxFourCC code)
{
    switch (code) {
    case MX_INTERPOLATION_BILINEAR: return interpolationBilinear;
    case MX_INTERPOLATION_LANCZOS6: return interpolationLanczos6;
    case MX_INTERPOLATION_LANCZOS8: return interpolationLanczos8;
    case MX_INTERPOLATION_LANCZOS12: return interpolationLanczos12;
    default: return interpolationBicubic;
    }
}

MxFourCC expandModeCode(std::int32_t expandMode)
{
    switch (expandMode) {
    case expandNone: return MX_EXPAND_NONE;
    case expandFitOuter: return MX_EXPAND_FIT_OUTER;
    case expandCustom: return MX_EXPAND_CUSTOM;
    default: return MX_EXPAND_FIT_INNER;
    }
}

std::int32_t expandModeFromCode(MxFourCC code)
{
    switch (code) {
    case MX_EXPAND_NONE: return expandNone;
    case MX_EXPAND_FIT_OUTER: return expandFitOuter;
    case MX_EXPAND_CUSTOM: return expandCustom;
    default: return expandFitInner;
    }
}

MxFourCC orientationCode(std::int32_t orientation)
{
    switch (orientation) {
    case orientationLeftNormal: return MX_ORIENTATION_LEFT_NORMAL;
    case orientationBottomNormal: return MX_ORIENTATION_BOTTOM_NORMAL;
    case orientationRightNormal: return MX_ORIENTATION_RIGHT_NORMAL;
    case orientationTopMirrored: return MX_ORIENTATION_TOP_MIRRORED;
    case orientationLeftMirrored: return MX_ORIENTATION_LEFT_MIRRORED;
    case orientationBottomMirrored: return MX_ORIENTATION_BOTTOM_MIRRORED;
    case orientationRightMirrored: return MX_ORIENTATION_RIGHT_MIRRORED;
    default: return MX_ORIENTATION_TOP_NORMAL;
    }
}

// Searches orientationCode instead of keeping a second table. The loop relies on the ids running
// without gaps from left normal to right mirrored; top normal is not tried, because it is the
// answer when nothing matches.
std::int32_t orientationFromCode(MxFourCC code)
{
    for (std::int32_t orientation = orientationLeftNormal; orientation <= orientationRightMirrored; ++orientation)
        if (orientationCode(orientation) == code)
            return orientation;
    return orientationTopNormal;
}

void updateReferenceWidth(AutomationParameters& parameters)
{
    const std::int32_t resolutionX = parameters.unitResolutionX;
    const std::int32_t resolutionY = parameters.unitResolutionY;
    const double pixelSize = parameters.unitPixelSize;
    const std::int32_t width = parameters.documentWidth;
    const std::int32_t height = parameters.documentHeight;

    // Millimetre units: the sensor's pixel count along the image's width, the larger count for a
    // landscape document and the smaller for a portrait one. An infinite pixel size is faulty
    // too: it would leave no pixels in a unit.
    if (resolutionX > 0 && resolutionY > 0 && pixelSize > 0.0 && std::isfinite(pixelSize)) {
        std::int32_t across = resolutionY;
        if (resolutionX > resolutionY)
            across = width > height ? resolutionX : resolutionY;
        else if (resolutionX < resolutionY)
            across = width >= height ? resolutionY : resolutionX;
        // With 6000 by 4000 pixels of 0.006 millimetres, a landscape document is 6000 * 0.006 = 36
        // units wide and a portrait one 4000 * 0.006 = 24.
        parameters.lens.widthInUnits = pixelSize * across;
        parameters.lens.orientation = orientationTopNormal;
        return;
    }
    // All three at 0 means no unit data and passes silently. Whatever else failed the test above
    // is reported, such as 6000, 4000 and 0.0, or a pixel size of NaN, which compares unequal to
    // 0.0.
    if (resolutionX != 0 || resolutionY != 0 || pixelSize != 0.0) {
        automationMessages.show("Faulty resolution: xres=%d yres=%d psize=%g", resolutionX, resolutionY, pixelSize);
        // Cleared so that the next update does not report the same data again, and so that
        // readAutomationDescriptor sees a pixel size of 0.0 and applies a recorded half turn.
        parameters.unitResolutionX = 0;
        parameters.unitResolutionY = 0;
        parameters.unitPixelSize = 0.0;
    }
    // Half-longest-side units.
    parameters.lens.widthInUnits = 2.0;
    // A square document counts as landscape.
    parameters.lens.orientation = height > width ? orientationLeftNormal : orientationTopNormal;
}

void updateEffectiveCentre(AutomationParameters& parameters)
{
    parameters.lens.xc = parameters.profileCentreX + parameters.shiftLeft - parameters.shiftRight;
    parameters.lens.yc = parameters.profileCentreY + parameters.shiftRise - parameters.shiftFall;
}

}  // namespace maridex::automation
