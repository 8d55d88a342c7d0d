#include "automation/automation_descriptor.h"

#include "geometry/canvas_fit.h"
#include "host/api/mx_descriptors.h"
#include "host/records.h"
#include "host/suite_cache.h"

namespace maridex::automation {

namespace {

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

std::int32_t readAutomationDescriptor(SuiteCache& suites, const MxActionParameters* actionParameters,
                                      AutomationParameters& parameters)
{
    if (!recordUsable(actionParameters, MX_ACTION_PARAMETERS_VERSION) || actionParameters->descriptor == nullptr)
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
    // The recorded centre is the profile centre of a step without shift, so that the dialog
    // shows it and keeps it when it takes its fields.
    parameters.profileCentreX = lens.xc;
    parameters.profileCentreY = lens.yc;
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
    const MxFourCC orientation = reader.getEnumerated(keyOrientation);
    if (reader.status != mxNoError)
        return reader.status;
    updateReferenceWidth(parameters);
    // A recorded half turn of the camera turns the document's own orientation, so that the step
    // replays alike on landscape and portrait photographs. Millimetre units stay top normal.
    const std::int32_t recorded = orientationFromCode(orientation);
    if (parameters.unitPixelSize == 0.0 &&
        (recorded == orientationBottomNormal || recorded == orientationRightNormal))
        parameters.lens.orientation ^= 2;
    return mxNoError;
}

std::int32_t writeAutomationDescriptor(SuiteCache& suites, MxActionParameters* actionParameters,
                                       const AutomationParameters& parameters)
{
    if (!recordUsable(actionParameters, MX_ACTION_PARAMETERS_VERSION))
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
    // A limit the document would have had anyway is left out, so that a replay takes the limit of
    // the photograph it runs on.
    if (parameters.sizeLimit != defaultSizeLimit(parameters.documentWidth, parameters.documentHeight))
        putInteger(keySizeLimit, parameters.sizeLimit);
    putInteger(keyUnitResolutionX, parameters.unitResolutionX);
    putInteger(keyUnitResolutionY, parameters.unitResolutionY);
    putFloat(keyUnitPixelSize, parameters.unitPixelSize);
    putEnumerated(keyOrientation, typeOrientation, orientationCode(parameters.lens.orientation));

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

}  // namespace maridex::automation
