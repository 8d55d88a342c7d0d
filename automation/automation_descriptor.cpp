/*
 * Moves the parameter block into and out of the action descriptor of one step. Reading overwrites
 * a block that already holds defaults and document values; writing builds a complete new
 * descriptor and swaps it in at the end. Both directions keep a sticky status: after the first
 * failing suite call the remaining gets or puts are skipped, so long runs of them need few checks.
 * Reading needs the document size in place, because it ends by deriving the reference width and
 * orientation from it.
 */
#include "automation/automation_descriptor.h"

#include "geometry/canvas_fit.h"
#include "host/api/mx_descriptors.h"
#include "host/records.h"
#include "host/suite_cache.h"
#include "host/api/mx_events.h"

namespace maridex::automation {

namespace {

// The reference is good while the cache holds the suite; autoPluginMain releases the suites when
// its call ends, so do not store it.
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

    // Once status holds an error this answers false without asking the suite, which turns the
    // later gets into no-ops and keeps the first failure code for the caller.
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
    reader.getFloat(MX_KEY_K1, lens.k1);
    reader.getFloat(MX_KEY_K2, lens.k2);
    reader.getFloat(MX_KEY_K3, lens.k3);
    reader.getFloat(MX_KEY_P1, lens.p1);
    reader.getFloat(MX_KEY_P2, lens.p2);
    reader.getFloat(MX_KEY_CENTRE_X, lens.xc);
    reader.getFloat(MX_KEY_CENTRE_Y, lens.yc);
    // The recorded centre is the profile centre of a step without shift, so that the dialog
    // shows it and keeps it when it takes its fields.
    parameters.profileCentreX = lens.xc;
    parameters.profileCentreY = lens.yc;
    reader.getFloat(MX_KEY_FISHEYE_RADIUS, lens.fisheyeRadius);
    reader.getFloat(MX_KEY_SCALE, lens.scale);
    reader.getInteger(MX_KEY_EXPAND_TOP, parameters.expandTop);
    reader.getInteger(MX_KEY_EXPAND_BOTTOM, parameters.expandBottom);
    reader.getInteger(MX_KEY_EXPAND_LEFT, parameters.expandLeft);
    reader.getInteger(MX_KEY_EXPAND_RIGHT, parameters.expandRight);
    // An absent enumerated key counts as a code outside the table.
    const MxFourCC interpolation = reader.getEnumerated(MX_KEY_INTERPOLATION);
    // Must come before the conversion: a failed get also yields 0, which would be stored as
    // Bicubic over the value already there.
    if (reader.status != mxNoError)
        return reader.status;
    // Unlike a missing float or integer, a missing code does not keep the present value: it ends
    // in the table's default, here Bicubic and below Fit inner.
    parameters.interpolation = interpolationFromCode(interpolation);
    const MxFourCC expandMode = reader.getEnumerated(MX_KEY_EXPAND_MODE);
    if (reader.status != mxNoError)
        return reader.status;
    parameters.expandMode = expandModeFromCode(expandMode);
    reader.getInteger(MX_KEY_SIZE_LIMIT, parameters.sizeLimit);
    reader.getInteger(MX_KEY_UNIT_RESOLUTION_X, parameters.unitResolutionX);
    reader.getInteger(MX_KEY_UNIT_RESOLUTION_Y, parameters.unitResolutionY);
    reader.getFloat(MX_KEY_UNIT_PIXEL_SIZE, parameters.unitPixelSize);
    const MxFourCC orientation = reader.getEnumerated(MX_KEY_ORIENTATION);
    // Also catches a failure in the size limit and unit data gets above, which are not checked one
    // by one.
    if (reader.status != mxNoError)
        return reader.status;
    // Needs the unit data just read. It also sets the orientation afresh, so it has to precede the
    // half turn below, which it would otherwise wipe out.
    updateReferenceWidth(parameters);
    // A recorded half turn of the camera turns the document's own orientation, so that the step
    // replays alike on landscape and portrait photographs. Millimetre units stay top normal.
    const std::int32_t recorded = orientationFromCode(orientation);
    // The pixel size is 0.0 here also when updateReferenceWidth has just cleared faulty unit data.
    // Toggling with 2 is the half turn: a landscape document's 0 becomes 2. A recorded top or left
    // normal changes nothing.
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
    // The three helpers capture status by reference and do nothing after a failure, so the one
    // check after the last put covers them all.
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
    putFloat(MX_KEY_K1, lens.k1);
    putFloat(MX_KEY_K2, lens.k2);
    putFloat(MX_KEY_K3, lens.k3);
    putFloat(MX_KEY_P1, lens.p1);
    putFloat(MX_KEY_P2, lens.p2);
    // The effective centre, shift included. A profile centre of 0.1 with a left shift of 0.05 is
    // recorded as 0.15; a replay takes 0.15 as the profile centre with shifts of 0 and arrives at
    // the same place.
    putFloat(MX_KEY_CENTRE_X, lens.xc);
    putFloat(MX_KEY_CENTRE_Y, lens.yc);
    putFloat(MX_KEY_FISHEYE_RADIUS, lens.fisheyeRadius);
    putFloat(MX_KEY_SCALE, lens.scale);
    putInteger(MX_KEY_EXPAND_TOP, parameters.expandTop);
    putInteger(MX_KEY_EXPAND_BOTTOM, parameters.expandBottom);
    putInteger(MX_KEY_EXPAND_LEFT, parameters.expandLeft);
    putInteger(MX_KEY_EXPAND_RIGHT, parameters.expandRight);
    putEnumerated(MX_KEY_INTERPOLATION, MX_ENUM_INTERPOLATION, interpolationCode(parameters.interpolation));
    putEnumerated(MX_KEY_EXPAND_MODE, MX_ENUM_EXPAND_MODE, expandModeCode(parameters.expandMode));
    // A limit the document would have had anyway is left out, so that a replay takes the limit of
    // the photograph it runs on.
    if (parameters.sizeLimit != defaultSizeLimit(parameters.documentWidth, parameters.documentHeight))
        putInteger(MX_KEY_SIZE_LIMIT, parameters.sizeLimit);
    // Zeros are recorded too, so that a replay overwrites unit data the block still holds from an
    // earlier run.
    putInteger(MX_KEY_UNIT_RESOLUTION_X, parameters.unitResolutionX);
    putInteger(MX_KEY_UNIT_RESOLUTION_Y, parameters.unitResolutionY);
    putFloat(MX_KEY_UNIT_PIXEL_SIZE, parameters.unitPixelSize);
    putEnumerated(MX_KEY_ORIENTATION, MX_ENUM_ORIENTATION, orientationCode(parameters.lens.orientation));

    if (status != mxNoError) {
        suite.free(descriptor);
        return status;
    }
    // The old descriptor is let go only once the new one is complete. From the assignment below
    // on, the new one belongs to the editor.
    if (actionParameters->descriptor != nullptr)
        suite.free(actionParameters->descriptor);
    actionParameters->recordInfo = mxRecordDialogOptional;
    actionParameters->descriptor = descriptor;
    return mxNoError;
}

}  // namespace maridex::automation
