/*
 * Carries one call of the plug-in from the editor's message to the recorded step. autoPluginMain
 * prepares the shared state and dispatches; handleDoIt opens a suspended history step, in which
 * the editor calls back and runAutomationStep sets defaults, reads the document and the recorded
 * values, shows the dialog if asked, corrects and records. Functions that return void leave their
 * outcome in state.runStatus, so the caller has to check it before going on. Exceptions become
 * status codes before control returns to the editor.
 */
#include "automation/automation_run.h"

#include <cmath>
#include <cstring>
#include <new>

#include "automation/automation_descriptor.h"
#include "automation/automation_messages.h"
#include "automation/filter_invocation.h"
#include "geometry/canvas_fit.h"
#include "host/api/mx_descriptors.h"
#include "host/records.h"
#include "host/api/mx_events.h"

namespace maridex::automation {

namespace {



// Serves both as the points conversion and as the resolution assumed when the document gives none;
// the two then cancel and 3000 pixels go out as 3000 points.
constexpr double pointsPerInch = 72.0;

// This getter and the two below return references that hold until releaseSuites, so fetch them in
// each function and do not keep them in the state.
const MxActionDescriptorSuite2& descriptorSuite(AutomationState& state)
{
    return *acquire<MxActionDescriptorSuite2>(state.suites, MX_ACTION_DESCRIPTOR_SUITE_NAME,
                                              MX_ACTION_DESCRIPTOR_SUITE_VERSION);
}

const MxActionReferenceSuite2& referenceSuite(AutomationState& state)
{
    return *acquire<MxActionReferenceSuite2>(state.suites, MX_ACTION_REFERENCE_SUITE_NAME,
                                             MX_ACTION_REFERENCE_SUITE_VERSION);
}

const MxActionControlSuite2& controlSuite(AutomationState& state)
{
    return *acquire<MxActionControlSuite2>(state.suites, MX_ACTION_CONTROL_SUITE_NAME,
                                           MX_ACTION_CONTROL_SUITE_VERSION);
}

// Throws without a basic suite, so nothing is dispatched then. A null first text merely counts as
// unequal; the second is passed on unchecked and must not be null.
bool textsEqual(AutomationState& state, const char* first, const char* second)
{
    const MxBasicSuite* basic = state.suites.basicSuite;
    if (basic == nullptr || basic->isEqual == nullptr)
        throw HostCode{MX_CODE_NO_BASIC_SUITE};
    return first != nullptr && basic->isEqual(first, second) != 0;
}

void showAboutBox()
{
    automationMessages.show("Orvik Maridex 1.0\n\nCorrects the geometric distortion of photographic lenses: "
                            "lens profiles, canvas fitting and the correction as one step of the history.");
}

// A reference to the target document in *reference; 0 or the code of the failing operation,
// with any reference made already freed.
std::int32_t makeTargetReference(const MxActionReferenceSuite2& references, MxReference* reference)
{
    *reference = nullptr;
    std::int32_t status = references.make(reference);
    if (status == mxNoError && *reference == nullptr)
        status = mxOutOfMemory;
    if (status == mxNoError)
        status = references.putEnumerated(*reference, MX_CLASS_DOCUMENT, MX_REFERENCE_ORDINAL, MX_ORDINAL_TARGET);
    if (status != mxNoError && *reference != nullptr) {
        references.free(*reference);
        *reference = nullptr;
    }
    return status;
}

// A document size property in pixels; a failed or impossible answer counts as 0.
std::int32_t documentSide(const MxPropertySuite1& properties, MxFourCC key)
{
    intptr_t value = 0;
    if (properties.getProperty(MX_PROPERTY_SIGNATURE, key, 0, &value, nullptr) != mxNoError)
        return 0;
    // Checked before narrowing: 3000000000 does not fit 32 bits and becomes 0, which
    // runAutomationStep then refuses as a bad document size.
    return value > 0 && value <= INT32_MAX ? static_cast<std::int32_t>(value) : 0;
}

// What the callback needs, passed through the editor as one void pointer. It lives on the stack of
// handleDoIt, so it is valid only until suspendHistory returns.
struct SuspendedRun {
    AutomationState* state;
    MxActionParameters* actionParameters;
};

// Called by the editor inside the history step; nothing may be thrown across it.
std::int32_t MX_CALL suspendedRun(void* data)
{
    auto* run = static_cast<SuspendedRun*>(data);
    AutomationState& state = *run->state;
    try {
        return runAutomationStep(state, run->actionParameters);
    } catch (const HostCode& failure) {
        state.runStatus = failure.code;
    } catch (...) {
        state.runStatus = MX_CODE_AUTOMATION_FAILED;
    }
    return state.runStatus;
}

}  // namespace

std::int32_t autoPluginMain(AutomationState& state, const char* caller, const char* selector, void* message)
{
    state.runStatus = mxNoError;
    auto* automationMessage = static_cast<MxAutomationMessage*>(message);
    if (!recordUsable(automationMessage, MX_AUTOMATION_MESSAGE_VERSION))
        automationMessage = nullptr;
    // Set on each call, from null when the message is unusable, so that the plug-in reference and
    // window of an earlier call are not carried over.
    setBasicSuite(state.suites, automationMessage ? automationMessage->basicSuite : nullptr);
    state.self = automationMessage ? automationMessage->self : nullptr;
    automationMessages.setOwner(automationMessage ? automationMessage->platformData : nullptr);

    try {
        if (textsEqual(state, caller, MX_AUTOMATION_CALLER_INTERFACE)) {
            if (textsEqual(state, selector, MX_AUTOMATION_SELECTOR_ABOUT))
                showAboutBox();
        } else if (textsEqual(state, caller, MX_AUTOMATION_CALLER_EDITOR) &&
                   textsEqual(state, selector, MX_AUTOMATION_SELECTOR_DO_IT)) {
            // The dereference relies on the comparisons above: without a usable message there is
            // no basic suite, and textsEqual has already thrown.
            handleDoIt(state, *automationMessage);
        }
    } catch (const HostCode& failure) {
        state.runStatus = failure.code;
    } catch (...) {
        state.runStatus = MX_CODE_AUTOMATION_FAILED;
    }
    // Also after a failure, so that no suite stays acquired past the call.
    releaseSuites(state.suites);
    return state.runStatus;
}

void handleDoIt(AutomationState& state, const MxAutomationMessage& message)
{
    const auto& hooks = *acquire<MxUIHooksSuite1>(state.suites, MX_UI_HOOKS_SUITE_NAME, MX_UI_HOOKS_SUITE_VERSION);
    const MxActionReferenceSuite2& references = referenceSuite(state);
    const MxActionControlSuite2& control = controlSuite(state);

    char name[256] = {};
    state.runStatus = hooks.getPluginName(state.self, name, sizeof name);
    if (state.runStatus != mxNoError)
        return;
    name[sizeof name - 1] = '\0';

    MxReference reference = nullptr;
    state.runStatus = makeTargetReference(references, &reference);
    if (state.runStatus != mxNoError)
        return;

    SuspendedRun run{&state, message.actionParameters};
    // suspendedRun works on the same runStatus while this call is in progress; the code
    // suspendHistory answers then replaces it. The result of the free below is dropped, so it
    // cannot hide the outcome.
    state.runStatus = control.suspendHistory(reference, &suspendedRun, &run, name);
    references.free(reference);
}

std::int32_t runAutomationStep(AutomationState& state, MxActionParameters* actionParameters)
{
    AutomationParameters& parameters = *state.parameters;
    state.runStatus = mxNoError;
    // The order matters: defaults first, then the document's values, then the recorded ones, each
    // overriding the layer before. Reading the descriptor earlier would let the defaults erase it.
    setDefaultParameters(parameters);
    initFromDocument(state);
    if (state.runStatus == mxNoError)
        readDocumentResolution(state);
    if (state.runStatus != mxNoError)
        return state.runStatus;
    if (parameters.lens.width <= 0 || parameters.lens.height <= 0) {
        state.runStatus = mxBadDocumentSize;
        return state.runStatus;
    }

    state.runStatus = readAutomationDescriptor(state.suites, actionParameters, parameters);
    if (state.runStatus != mxNoError)
        return state.runStatus;

    const bool usable = recordUsable(actionParameters, MX_ACTION_PARAMETERS_VERSION);
    // Without a request for the dialog, the recorded or default values are applied directly. A
    // dialog that is not set is reported and then treated like a cancelled one.
    if (usable && actionParameters->playInfo == mxDialogDisplay) {
        if (state.runDialog == nullptr)
            automationMessages.show("%s", dialogUnavailableMessage);
        if (state.runDialog == nullptr || !state.runDialog(state)) {
            state.runStatus = mxUserCancelled;
            return state.runStatus;
        }
    }

    executeCorrection(state);
    if (state.runStatus != mxNoError)
        return state.runStatus;
    // Reached only after the correction succeeded. Passing null turns the call into a no-op that
    // answers 0.
    state.runStatus = writeAutomationDescriptor(state.suites, usable ? actionParameters : nullptr, parameters);
    return state.runStatus;
}

void initFromDocument(AutomationState& state)
{
    AutomationParameters& parameters = *state.parameters;
    PreviewState& preview = state.preview;
    state.lastFilePath[0] = '\0';
    std::memset(preview.exifFacts.make, 0, sizeof preview.exifFacts.make);
    std::memset(preview.exifFacts.model, 0, sizeof preview.exifFacts.model);
    preview.exifFacts.focalLength = 0.0;

    // The dialog frees the buffers it allocated; here they are only forgotten.
    preview.uncorrected.pixels = nullptr;
    preview.corrected.pixels = nullptr;
    preview.current = nullptr;

    const auto& properties =
        *acquire<MxPropertySuite1>(state.suites, MX_PROPERTY_SUITE_NAME, MX_PROPERTY_SUITE_VERSION);
    const std::int32_t width = documentSide(properties, MX_PROPERTY_DOCUMENT_WIDTH);
    const std::int32_t height = documentSide(properties, MX_PROPERTY_DOCUMENT_HEIGHT);
    parameters.lens.width = width;
    parameters.lens.height = height;
    // Kept apart from the lens size, which resizeCanvas moves along with the canvas; the default
    // size limit is still worked out from this one when the step is recorded.
    parameters.documentWidth = width;
    parameters.documentHeight = height;
    parameters.sizeLimit = defaultSizeLimit(width, height);
    // Comes last because it compares the document sides set above. It uses the unit data the block
    // already holds.
    updateReferenceWidth(parameters);
}

void readDocumentResolution(AutomationState& state)
{
    state.documentResolution = pointsPerInch;
    const MxActionReferenceSuite2& references = referenceSuite(state);
    const MxActionControlSuite2& control = controlSuite(state);
    const MxActionDescriptorSuite2& descriptors = descriptorSuite(state);

    MxReference reference = nullptr;
    state.runStatus = makeTargetReference(references, &reference);
    if (state.runStatus != mxNoError)
        return;

    // Without an answer the run goes on at 72 pixels per inch.
    MxDescriptor document = nullptr;
    if (control.get(&document, reference) == mxNoError && document != nullptr) {
        MxFourCC unit = 0;
        double resolution = 0.0;
        // Zero, negative and non-finite answers are refused because resizeCanvas divides by this
        // value.
        if (descriptors.getUnitFloat(document, MX_KEY_RESOLUTION, &unit, &resolution) == mxNoError &&
            std::isfinite(resolution) && resolution > 0.0)
            state.documentResolution = resolution;
    }
    if (document != nullptr)
        descriptors.free(document);
    // Unlike a failed query above, a failing free does end the run, since runAutomationStep checks
    // the status next.
    state.runStatus = references.free(reference);
}

void executeCorrection(AutomationState& state)
{
    AutomationParameters& parameters = *state.parameters;
    computeCanvasExpansion(state);
    if (!checkCanvasSize(state)) {
        state.runStatus = MX_CODE_AUTOMATION_FAILED;
        return;
    }

    const std::int32_t left = parameters.expandLeft;
    const std::int32_t right = parameters.expandRight;
    const std::int32_t top = parameters.expandTop;
    const std::int32_t bottom = parameters.expandBottom;
    // The canvas grows before the filter, which writes into the room, and shrinks after it, once
    // the corrected image sits in the top-left corner. A pair goes after only on a net reduction.
    const bool horizontalAfter = std::int64_t{left} + right < 0;
    // Left -100 and right 40 sum to -60 and wait until after the filter; left 100 and right -40
    // sum to 60 and go before it. The sums are 64-bit because two large margins could overflow 32
    // bits.
    const bool verticalAfter = std::int64_t{top} + bottom < 0;
    const std::int32_t beforeLeft = horizontalAfter ? 0 : left;
    const std::int32_t beforeRight = horizontalAfter ? 0 : right;
    const std::int32_t beforeTop = verticalAfter ? 0 : top;
    const std::int32_t beforeBottom = verticalAfter ? 0 : bottom;
    const std::int32_t afterLeft = horizontalAfter ? left : 0;
    const std::int32_t afterRight = horizontalAfter ? right : 0;
    const std::int32_t afterTop = verticalAfter ? top : 0;
    const std::int32_t afterBottom = verticalAfter ? bottom : 0;

    // A pair meant for before sums to at least 0, so unless both are 0 one of them is positive and
    // this test finds it. A pair meant for after likewise has a negative member, which the later
    // test finds.
    if (beforeLeft > 0 || beforeRight > 0 || beforeTop > 0 || beforeBottom > 0) {
        resizeCanvas(state, beforeLeft, beforeRight, beforeTop, beforeBottom);
        if (state.runStatus != mxNoError)
            return;
    }

    // Gets the full margins, not the before or after parts.
    playFilter(state, true, false, left, right, top, bottom);

    if (state.runStatus == mxNoError && (afterLeft < 0 || afterRight < 0 || afterTop < 0 || afterBottom < 0))
        resizeCanvas(state, afterLeft, afterRight, afterTop, afterBottom);
}

void resizeCanvas(AutomationState& state, std::int32_t left, std::int32_t right, std::int32_t top,
                  std::int32_t bottom)
{
    LensParameters& lens = state.parameters->lens;
    const MxActionDescriptorSuite2& descriptors = descriptorSuite(state);
    const MxActionControlSuite2& control = controlSuite(state);
    // Only the sums count here: 100 and -40 ask for the same size as 0 and 60, since the location
    // below is fixed to left and top.
    const std::int64_t width = std::int64_t{lens.width} + left + right;
    const std::int64_t height = std::int64_t{lens.height} + top + bottom;
    // An alias, so the outcome is already in the shared state on return; the frees at the end do
    // not change it.
    std::int32_t& status = state.runStatus;

    MxDescriptor descriptor = nullptr;
    MxDescriptor result = nullptr;
    status = descriptors.make(&descriptor);
    if (status == mxNoError && descriptor == nullptr)
        status = mxOutOfMemory;
    // The size in points at 72 per inch, which the editor turns back into pixels.
    if (status == mxNoError)
        status = descriptors.putUnitFloat(descriptor, MX_KEY_WIDTH, MX_UNIT_RELATIVE,
                                          static_cast<double>(width) * pointsPerInch / state.documentResolution);
    // At 300 pixels per inch, a height of 3000 pixels goes out as 3000 * 72 / 300 = 720 points.
    if (status == mxNoError)
        status = descriptors.putUnitFloat(descriptor, MX_KEY_HEIGHT, MX_UNIT_RELATIVE,
                                          static_cast<double>(height) * pointsPerInch / state.documentResolution);
    if (status == mxNoError)
        status = descriptors.putEnumerated(descriptor, MX_KEY_HORIZONTAL, MX_ENUM_HORIZONTAL_LOCATION, MX_LOCATION_LEFT);
    if (status == mxNoError)
        status = descriptors.putEnumerated(descriptor, MX_KEY_VERTICAL, MX_ENUM_VERTICAL_LOCATION, MX_LOCATION_TOP);
    if (status == mxNoError)
        status = control.play(&result, MX_EVENT_CANVAS_SIZE, descriptor, mxPlayDialogDontDisplay);
    // Changed only when the play succeeded, because a later resize adds its margins to these
    // values.
    if (status == mxNoError) {
        lens.width = static_cast<std::int32_t>(width);
        lens.height = static_cast<std::int32_t>(height);
    }
    // Both descriptors are freed on success and on failure alike.
    if (result != nullptr)
        descriptors.free(result);
    if (descriptor != nullptr)
        descriptors.free(descriptor);
}

}  // namespace maridex::automation
