// The automation protocol as the editor runs it: one "Do It" call of an automation plug-in on a
// document, with the action parameters of its step (play info, record info, descriptor).
//
// The plug-in gets its own reference, the basic suite and the action parameters in the message.
// While it runs, the UI hooks, action reference and action control suites answer for this run:
// the plug-in may group its work into a history step, query the document, look up events by
// their terminology's scope text and play events: the editor's canvas size event 'CnvS' and the
// event of any loaded plug-in, run as a nested call on the same document. After the call the
// descriptor that the action parameters hold is the step's recorded descriptor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/actions/descriptors.h"
#include "editor/files/document.h"
#include "editor/host/filter_host.h"
#include "editor/actions/history.h"
#include "editor/host/host_services.h"
#include "editor/host/plugin_loader.h"

namespace maridex::editor {

// The code of a play or a lookup for an event that no loaded plug-in and not the editor has.
inline constexpr std::int32_t actionControlNoSuchEvent = -1708;

struct AutomationRunOptions {
    std::int32_t playInfo = mxDialogDontDisplay;   // mxDialogDisplay: the plug-in shows its dialog
    bool hasDescriptor = false;
    Descriptor descriptor;                         // the step's descriptor, when hasDescriptor
    // Tiles, coordinates, cancel and progress for every filter the run plays; the descriptor
    // and play info of each are those of its play.
    FilterRunOptions filter;
    void* platformData = nullptr;
};

// One event played during the run, with the document's size after it.
struct PlayRecord {
    MxFourCC event;
    std::int32_t dialogOptions;
    std::int32_t result;
    std::int32_t width;
    std::int32_t height;
};

struct AutomationReport {
    std::int32_t result = 0;
    std::string message;                   // the editor's account of a refusal or a failed play
    bool hasRecordedDescriptor = false;    // only after a run that answered 0
    Descriptor recordedDescriptor;
    std::int32_t recordInfo = 0;
    std::vector<PlayRecord> plays;
    History history;
    // Bookkeeping at the end of the run.
    std::int64_t leakedDescriptors = 0;    // action descriptors made during the run and not freed
    std::int64_t leakedReferences = 0;
    std::int64_t heldSuites = 0;           // acquired during the run and not released
};

// Runs the automation plug-in's "Do It" on the document. `plugins` are the loaded plug-ins whose
// events the run may play; `plugin` need not be among them. Returns the plug-in's result
// (report.result), or the editor's code when it refused the run (report.message says why).
std::int32_t runAutomation(HostServices& services, const PluginSet& plugins, LoadedPlugin& plugin,
                           Document& document, const AutomationRunOptions& options, AutomationReport& report);

// An automation plug-in made from an entry point in this process, for tests: no library, the
// given name and the terminology reference (event, scope).
LoadedPlugin makeAutomationPlugin(MxAutomationEntry entry, const std::string& name, MxFourCC event,
                                  const std::string& scope);

// What the suites of an automation run work on; set for the length of runAutomation.
struct AutomationSession {
    HostServices& services;
    const PluginSet& plugins;
    LoadedPlugin& plugin;
    Document& document;
    const AutomationRunOptions& options;
    AutomationReport& report;
};

// The automation run of this thread, or null.
AutomationSession* activeAutomationSession();

// Plays an event inside the active run: 'CnvS', or the event of a loaded plug-in with a copy of
// `descriptor` (null for none). A result descriptor goes into `result` when it is not null.
std::int32_t playEvent(AutomationSession& session, MxFourCC event, const Descriptor* descriptor,
                       std::int32_t dialogOptions, Descriptor& result, bool& hasResult);

}  // namespace maridex::editor
