// The parameter block's defaults and code tables, and the two updates that turn unit data and
// shift values into filter parameters.

#include "automation/automation_parameters.h"

#include <cmath>

#include "automation/automation_messages.h"
#include "engine/resampling.h"

namespace maridex::automation {

namespace {

AutomationParameters moduleParameters = [] {
    AutomationParameters parameters{};
    setDefaultParameters(parameters);
    return parameters;
}();

}  // namespace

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
    parameters.lens.widthInUnits = 2.0;
    parameters.lens.orientation = orientationTopNormal;
    parameters.expandMode = expandFitInner;
    parameters.expandTop = 0;
    parameters.expandBottom = 0;
    parameters.expandLeft = 0;
    parameters.expandRight = 0;
    parameters.profileCentreX = 0.0;
    parameters.profileCentreY = 0.0;
    parameters.shiftRise = 0.0;
    parameters.shiftFall = 0.0;
    parameters.shiftLeft = 0.0;
    parameters.shiftRight = 0.0;
    parameters.crosshair = 1;
}

MxFourCC interpolationCode(std::int32_t interpolation)
{
    switch (interpolation) {
    case interpolationBilinear: return codeBilinear;
    case interpolationLanczos6: return codeLanczos6;
    case interpolationLanczos8: return codeLanczos8;
    case interpolationLanczos12: return codeLanczos12;
    default: return codeBicubic;
    }
}

std::int32_t interpolationFromCode(MxFourCC code)
{
    switch (code) {
    case codeBilinear: return interpolationBilinear;
    case codeLanczos6: return interpolationLanczos6;
    case codeLanczos8: return interpolationLanczos8;
    case codeLanczos12: return interpolationLanczos12;
    default: return interpolationBicubic;
    }
}

MxFourCC expandModeCode(std::int32_t expandMode)
{
    switch (expandMode) {
    case expandNone: return codeExpandNone;
    case expandFitOuter: return codeExpandFitOuter;
    case expandCustom: return codeExpandCustom;
    default: return codeExpandFitInner;
    }
}

std::int32_t expandModeFromCode(MxFourCC code)
{
    switch (code) {
    case codeExpandNone: return expandNone;
    case codeExpandFitOuter: return expandFitOuter;
    case codeExpandCustom: return expandCustom;
    default: return expandFitInner;
    }
}

MxFourCC orientationCode(std::int32_t orientation)
{
    switch (orientation) {
    case orientationLeftNormal: return MX_FOURCC('o', 'r', 'L', 'N');
    case orientationBottomNormal: return MX_FOURCC('o', 'r', 'B', 'N');
    case orientationRightNormal: return MX_FOURCC('o', 'r', 'R', 'N');
    case orientationTopMirrored: return MX_FOURCC('o', 'r', 'T', 'M');
    case orientationLeftMirrored: return MX_FOURCC('o', 'r', 'L', 'M');
    case orientationBottomMirrored: return MX_FOURCC('o', 'r', 'B', 'M');
    case orientationRightMirrored: return MX_FOURCC('o', 'r', 'R', 'M');
    default: return MX_FOURCC('o', 'r', 'T', 'N');
    }
}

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
        parameters.lens.widthInUnits = pixelSize * across;
        parameters.lens.orientation = orientationTopNormal;
        return;
    }
    if (resolutionX != 0 || resolutionY != 0 || pixelSize != 0.0) {
        showMessage("Faulty resolution: xres=%d yres=%d psize=%g", resolutionX, resolutionY, pixelSize);
        parameters.unitResolutionX = 0;
        parameters.unitResolutionY = 0;
        parameters.unitPixelSize = 0.0;
    }
    // Half-longest-side units.
    parameters.lens.widthInUnits = 2.0;
    parameters.lens.orientation = height > width ? orientationLeftNormal : orientationTopNormal;
}

void updateEffectiveCentre(AutomationParameters& parameters)
{
    parameters.lens.xc = parameters.profileCentreX + parameters.shiftLeft - parameters.shiftRight;
    parameters.lens.yc = parameters.profileCentreY + parameters.shiftRise - parameters.shiftFall;
}

}  // namespace maridex::automation
