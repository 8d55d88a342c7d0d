// The action control suite over the active automation run.

#include "editor/suites/action_control_suite.h"

#include <cstring>
#include <new>
#include <string>

#include "editor/suites/action_reference_suite.h"
#include "editor/host/automation_host.h"
#include "editor/host/procedure_guard.h"
#include "host/api/mx_events.h"

namespace maridex::editor {

namespace {

// Answers four calls of a function table on behalf of the automation session that is active at
// that moment, and refuses them with mxBadParameters when there is none. Result pointers are
// cleared before the session is looked up, so a refused call leaves null or 0 behind. Descriptors
// cross the interface as tokens: incoming ones are looked up in the session's store, and answers
// are moved into it before their token is handed out.
constexpr std::size_t eventTextLimit = 256;

// An unknown token and a reference to something other than the target document both give false, so
// callers cannot tell them apart.
bool targetsDocument(AutomationSession& session, MxReference token)
{
    const ActionReference* reference = findActionReference(session.services.actionReferences, token);
    return reference != nullptr && isTargetDocumentReference(*reference);
}

struct SuspendedCall {
    MxSuspendedProc procedure;
    void* data;
};

// Fits a procedure with its data pointer into the single context pointer that runHistoryStep
// takes. The SuspendedCall lives on the stack of procSuspendHistory, so the context must not be
// kept beyond that call.
std::int32_t callSuspended(void* context)
{
    const auto* call = static_cast<const SuspendedCall*>(context);
    return call->procedure(call->data);
}

std::int32_t MX_CALL procSuspendHistory(MxReference target, MxSuspendedProc procedure, void* data, const char* stepName)
{
    AutomationSession* session = activeAutomationSession();
    if (session == nullptr || procedure == nullptr || !targetsDocument(*session, target))
        return mxBadParameters;
    return guardedCall<std::int32_t>(mxOutOfMemory, mxBadParameters, [&] {
        // Reads at most historyStepNameLimit bytes, so a longer name is cut and a missing
        // terminator does no harm within that length. A null name becomes an empty one.
        const std::string name =
            stepName != nullptr ? std::string(stepName, strnlen(stepName, historyStepNameLimit)) : std::string();
        SuspendedCall call{procedure, data};
        return runHistoryStep(session->report.history, session->document, name, callSuspended, &call);
    });
}

std::int32_t MX_CALL procGet(MxDescriptor* result, MxReference reference)
{
    if (result == nullptr)
        return mxBadParameters;
    *result = nullptr;
    AutomationSession* session = activeAutomationSession();
    if (session == nullptr || !targetsDocument(*session, reference))
        return mxBadParameters;
    // The reference is checked for its target and not consulted again: the answer holds the same
    // three items for whichever accepted reference was given.
    const Document& document = session->document;
    return guardedCall<std::int32_t>(mxOutOfMemory, mxBadParameters, [&]() -> std::int32_t {
        Descriptor descriptor;
        putItem(descriptor, unitFloatItem(MX_KEY_RESOLUTION, MX_UNIT_RESOLUTION,
                                          document.resolution));
        putItem(descriptor, unitFloatItem(MX_KEY_WIDTH, MX_UNIT_PIXELS,
                                          static_cast<double>(document.width)));
        putItem(descriptor, unitFloatItem(MX_KEY_HEIGHT, MX_UNIT_PIXELS,
                                          static_cast<double>(document.height)));
        MxDescriptor token = storeActionDescriptor(session->services.actionDescriptors, std::move(descriptor));
        // The result is written only after the descriptor has been stored, so it stays null on
        // this path.
        if (token == nullptr)
            return mxOutOfMemory;
        *result = token;
        return mxNoError;
    });
}

std::int32_t MX_CALL procStringIdToTypeId(const char* text, MxFourCC* typeId)
{
    if (typeId == nullptr)
        return mxBadParameters;
    *typeId = 0;
    AutomationSession* session = activeAutomationSession();
    if (session == nullptr || text == nullptr)
        return mxBadParameters;
    // Looking one character past the limit tells a text of exactly 256 characters, which is
    // accepted, from a longer one, which yields 257 and is refused instead of being matched by its
    // first part.
    const std::size_t length = strnlen(text, eventTextLimit + 1);
    if (length > eventTextLimit)
        return actionControlNoSuchEvent;
    const std::string_view wanted(text, length);
    // The whole scope must match, including case. A plugin without a terminology reference is
    // passed over even when the wanted text is empty.
    const auto matches = [&](const LoadedPlugin& plugin) {
        return plugin.resources.hasTerminologyReference && plugin.resources.terminologyReference.scope == wanted;
    };
    // The first match wins, so a loaded plugin takes precedence over the session's own plugin when
    // both carry the same scope.
    for (const auto& plugin : session->plugins.plugins) {
        if (matches(*plugin)) {
            *typeId = plugin->resources.terminologyReference.eventId;
            return mxNoError;
        }
    }
    if (matches(session->plugin)) {
        *typeId = session->plugin.resources.terminologyReference.eventId;
        return mxNoError;
    }
    return actionControlNoSuchEvent;
}

std::int32_t MX_CALL procPlay(MxDescriptor* result, MxFourCC event, MxDescriptor descriptor, std::int32_t dialogOptions)
{
    if (result != nullptr)
        *result = nullptr;
    AutomationSession* session = activeAutomationSession();
    // The range test relies on the dialog constants being consecutive, with
    // mxPlayDialogDontDisplay lowest and mxPlayDialogSilent highest.
    if (session == nullptr || dialogOptions < mxPlayDialogDontDisplay || dialogOptions > mxPlayDialogSilent)
        return mxBadParameters;
    HostServices& services = session->services;
    return guardedCall<std::int32_t>(mxOutOfMemory, mxBadParameters, [&]() -> std::int32_t {
        Descriptor played;
        const bool hasDescriptor = descriptor != nullptr;
        // A null descriptor is valid and plays the event without one; a token that the store does
        // not know is refused.
        if (hasDescriptor) {
            const Descriptor* found = findActionDescriptor(services.actionDescriptors, descriptor);
            if (found == nullptr)
                return mxBadParameters;
            // Played from a copy, so that no pointer into the store is held while the event runs
            // and may itself use the store.
            played = *found;
        }
        Descriptor answer;
        bool hasAnswer = false;
        const std::int32_t code =
            playEvent(*session, event, hasDescriptor ? &played : nullptr, dialogOptions, answer, hasAnswer);
        // An answer is handed out even when the event returned an error code. If storing it fails,
        // the event's own error takes precedence, and mxOutOfMemory is reported only for an event
        // that had succeeded.
        if (hasAnswer && result != nullptr) {
            MxDescriptor token = storeActionDescriptor(services.actionDescriptors, std::move(answer));
            if (token == nullptr)
                return code != mxNoError ? code : mxOutOfMemory;
            *result = token;
        }
        return code;
    });
}

// Filled by position, so the order here has to follow the members of MxActionControlSuite2.
constexpr MxActionControlSuite2 suite = {procSuspendHistory, procGet, procStringIdToTypeId, procPlay};

}  // namespace

const MxActionControlSuite2& actionControlSuite()
{
    return suite;
}

}  // namespace maridex::editor
