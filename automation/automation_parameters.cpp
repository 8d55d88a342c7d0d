// The parameter block's defaults, code tables, descriptor reading and recording, and the two
// updates that turn unit data and shift values into filter parameters.

#include "automation/automation_parameters.h"

#include "automation/automation_messages.h"
#include "engine/resampling.h"
#include "host/suite_cache.h"

namespace maridex::automation {

namespace {

AutomationParameters moduleParameters = [] {
    AutomationParameters parameters{};
    setDefaultParameters(parameters);
    return parameters;
}();

const MxActionDescriptorSuite2& descriptorSuite(SuiteCache& suites)
{
    return *acquire<MxActionDescriptorSuite2>(suites, MX_ACTION_DESCRIPTOR_SUITE_NAME,
                                              MX_ACTION_DESCRIPTOR_SUITE_VERSION);
}

// Reads one key when the descriptor has it. A missing key leaves `value` unchanged.
struct DescriptorReader {
    const MxActionDescriptorSuite2& suite;
    MxDescriptor descriptor;
    std::int32_t status = mxNoError;

    bool has(MxFourCC key)
    {
        if (status != mxNoError)
            return false;
        std::uint8_t present = 0;
        status = suite.hasKey(descriptor, key, &present);
        return status == mxNoError && present != 0;
    }

    void getFloat(MxFourCC key, double& value)
    {
        if (has(key))
            status = suite.getFloat(descriptor, key, &value);
    }

    void getInteger(MxFourCC key, std::int32_t& value)
    {
        if (has(key))
            status = suite.getInteger(descriptor, key, &value);
    }

    // The code of an enumerated key, or 0 when it is absent or failed.
    MxFourCC getEnumerated(MxFourCC key)
    {
        MxFourCC type = 0;
        MxFourCC code = 0;
        if (has(key))
            status = suite.getEnumerated(descriptor, key, &type, &code);
        return status == mxNoError ? code : 0;
    }
};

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

std::int32_t readAutomationDescriptor(SuiteCache& suites, const MxActionParameters* actionParameters,
                                      AutomationParameters& parameters)
{
    if (actionParameters == nullptr || actionParameters->descriptor == nullptr)
        return mxNoError;
    DescriptorReader reader{descriptorSuite(suites), actionParameters->descriptor};
    LensParameters& lens = parameters.lens;
    reader.getFloat(keyK1, lens.k1);
    reader.getFloat(keyK2, lens.k2);
    reader.getFloat(keyK3, lens.k3);
    reader.getFloat(keyP1, lens.p1);
    reader.getFloat(keyP2, lens.p2);
    reader.getFloat(keyCentreX, lens.xc);
    reader.getFloat(keyCentreY, lens.yc);
    reader.getFloat(keyFisheyeRadius, lens.fisheyeRadius);
    reader.getFloat(keyScale, lens.scale);
    reader.getInteger(keyExpandTop, parameters.expandTop);
    reader.getInteger(keyExpandBottom, parameters.expandBottom);
    reader.getInteger(keyExpandLeft, parameters.expandLeft);
    reader.getInteger(keyExpandRight, parameters.expandRight);
    // An absent enumerated key counts as a code outside the table.
    const MxFourCC interpolation = reader.getEnumerated(keyInterpolation);
    if (reader.status != mxNoError)
        return reader.status;
    parameters.interpolation = interpolationFromCode(interpolation);
    const MxFourCC expandMode = reader.getEnumerated(keyExpandMode);
    if (reader.status != mxNoError)
        return reader.status;
    parameters.expandMode = expandModeFromCode(expandMode);
    reader.getInteger(keySizeLimit, parameters.sizeLimit);
    reader.getInteger(keyUnitResolutionX, parameters.unitResolutionX);
    reader.getInteger(keyUnitResolutionY, parameters.unitResolutionY);
    reader.getFloat(keyUnitPixelSize, parameters.unitPixelSize);
    if (reader.status != mxNoError)
        return reader.status;
    updateReferenceWidth(parameters);
    return mxNoError;
}

std::int32_t writeAutomationDescriptor(SuiteCache& suites, MxActionParameters* actionParameters,
                                       const AutomationParameters& parameters)
{
    if (actionParameters == nullptr)
        return mxNoError;
    const MxActionDescriptorSuite2& suite = descriptorSuite(suites);
    MxDescriptor descriptor = nullptr;
    std::int32_t status = suite.make(&descriptor);
    if (status != mxNoError)
        return status;
    if (descriptor == nullptr)
        return mxOutOfMemory;

    const LensParameters& lens = parameters.lens;
    const auto putFloat = [&](MxFourCC key, double value) {
        if (status == mxNoError)
            status = suite.putFloat(descriptor, key, value);
    };
    const auto putInteger = [&](MxFourCC key, std::int32_t value) {
        if (status == mxNoError)
            status = suite.putInteger(descriptor, key, value);
    };
    const auto putEnumerated = [&](MxFourCC key, MxFourCC type, MxFourCC value) {
        if (status == mxNoError)
            status = suite.putEnumerated(descriptor, key, type, value);
    };
    putFloat(keyK1, lens.k1);
    putFloat(keyK2, lens.k2);
    putFloat(keyK3, lens.k3);
    putFloat(keyP1, lens.p1);
    putFloat(keyP2, lens.p2);
    putFloat(keyCentreX, lens.xc);
    putFloat(keyCentreY, lens.yc);
    putFloat(keyFisheyeRadius, lens.fisheyeRadius);
    putFloat(keyScale, lens.scale);
    putInteger(keyExpandTop, parameters.expandTop);
    putInteger(keyExpandBottom, parameters.expandBottom);
    putInteger(keyExpandLeft, parameters.expandLeft);
    putInteger(keyExpandRight, parameters.expandRight);
    putEnumerated(keyInterpolation, typeInterpolation, interpolationCode(parameters.interpolation));
    putEnumerated(keyExpandMode, typeExpandMode, expandModeCode(parameters.expandMode));
    putInteger(keySizeLimit, parameters.sizeLimit);
    putInteger(keyUnitResolutionX, parameters.unitResolutionX);
    putInteger(keyUnitResolutionY, parameters.unitResolutionY);
    putFloat(keyUnitPixelSize, parameters.unitPixelSize);

    if (status != mxNoError) {
        suite.free(descriptor);
        return status;
    }
    if (actionParameters->descriptor != nullptr)
        suite.free(actionParameters->descriptor);
    actionParameters->recordInfo = mxRecordDialogOptional;
    actionParameters->descriptor = descriptor;
    return mxNoError;
}

void updateReferenceWidth(AutomationParameters& parameters)
{
    const std::int32_t resolutionX = parameters.unitResolutionX;
    const std::int32_t resolutionY = parameters.unitResolutionY;
    const double pixelSize = parameters.unitPixelSize;
    const std::int32_t width = parameters.documentWidth;
    const std::int32_t height = parameters.documentHeight;

    // Millimetre units: the sensor's pixel count along the image's width, the larger count for a
    // landscape document and the smaller for a portrait one.
    if (resolutionX > 0 && resolutionY > 0 && pixelSize > 0.0) {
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
