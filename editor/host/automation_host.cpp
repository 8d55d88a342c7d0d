// One automation run: the message and action parameters handed to the plug-in, the session that
// the suites answer for, and the plays of events inside it.

#include "editor/host/automation_host.h"

#include <new>

#include "editor/host/canvas_size.h"
#include "host/api/mx_events.h"

namespace maridex::editor {

namespace {

// Plug-in callbacks have no session argument, so the run in progress is found through this
// pointer. runAutomation sets it for the length of one "Do It" call, and playEvent works on the
// session it is handed. It is per thread: a callback on another thread sees null.
thread_local AutomationSession* activeSession = nullptr;

// Puts back the previous session rather than null, so scopes may nest on one thread, and does so
// in the destructor so that leaving by an exception restores it too.
class ActiveSession {
public:
    explicit ActiveSession(AutomationSession& session) : previous_(activeSession) { activeSession = &session; }
    ~ActiveSession() { activeSession = previous_; }
    ActiveSession(const ActiveSession&) = delete;
    ActiveSession& operator=(const ActiveSession&) = delete;

private:
    AutomationSession* previous_;
};

// The size comes from the record's own type, so pass the whole structure, not a reference to its
// header.
template <class Record>
void setHeader(Record& record, std::uint32_t version)
{
    record.header.size = sizeof(Record);
    record.header.version = version;
}

// Called once a play has finished, so the log is in order of completion: the plays a nested
// plug-in made itself stand before the entry for that plug-in.
void recordPlay(AutomationSession& session, MxFourCC event, std::int32_t dialogOptions, std::int32_t result)
{
    try {
        session.report.plays.push_back(
            PlayRecord{event, dialogOptions, result, session.document.width, session.document.height});
    } catch (const std::bad_alloc&) {
        // The log is for inspection only; the play itself stands.
    }
}

// The "Do It" call of `plugin` with action parameters of its own. The descriptor the action
// parameters hold afterwards is taken back and freed; it is kept as the recorded one only when
// the call answered 0.
std::int32_t callDoIt(AutomationSession& session, LoadedPlugin& plugin, std::int32_t playInfo,
                      const Descriptor* descriptor, Descriptor& recorded, bool& hasRecorded, std::int32_t& recordInfo)
{
    HostServices& services = session.services;
    hasRecorded = false;
    // Zeroed first, so without a descriptor the plug-in sees a null handle.
    MxActionParameters parameters{};
    setHeader(parameters, MX_ACTION_PARAMETERS_VERSION);
    parameters.playInfo = playInfo;
    // A default the plug-in may overwrite; it is read back after the call, whatever the result.
    parameters.recordInfo = mxRecordDialogOptional;
    // The plug-in gets a handle to an entry in the host's table, not the caller's descriptor. If
    // that entry can't be made, by exception or by a null handle, the plug-in is not called and
    // recordInfo keeps the caller's value.
    if (descriptor != nullptr) {
        try {
            parameters.descriptor = storeActionDescriptor(services.actionDescriptors, *descriptor);
        } catch (const std::bad_alloc&) {
            parameters.descriptor = nullptr;
        }
        if (parameters.descriptor == nullptr)
            return mxOutOfMemory;
    }
    MxAutomationMessage message{};
    setHeader(message, MX_AUTOMATION_MESSAGE_VERSION);
    // The plug-in's reference is the address of this LoadedPlugin, which therefore must not move
    // during the call.
    message.self = reinterpret_cast<MxPluginRef>(&plugin);
    message.basicSuite = &services.basicSuite;
    message.actionParameters = &parameters;
    message.platformData = session.options.platformData;
    const std::int32_t result =
        plugin.automationEntry(MX_AUTOMATION_CALLER_EDITOR, MX_AUTOMATION_SELECTOR_DO_IT, &message);
    recordInfo = parameters.recordInfo;
    if (parameters.descriptor != nullptr) {
        // The plug-in may have replaced the handle, so it is looked up before use. One the table
        // doesn't know is only counted, neither read nor freed. If the plug-in swapped in a new
        // handle without freeing the one it was given, the old entry stays live and shows up in
        // leakedDescriptors.
        const auto found = services.actionDescriptors.live.find(parameters.descriptor);
        if (found != services.actionDescriptors.live.end()) {
            if (result == mxNoError) {
                // The move has to come before the free, which ends the entry that found points to.
                recorded = std::move(found->second);
                hasRecorded = true;
            }
            freeActionDescriptor(services.actionDescriptors, parameters.descriptor);
        } else {
            ++services.actionDescriptors.unknownDescriptors;
        }
    }
    return result;
}

LoadedPlugin* pluginOfEvent(AutomationSession& session, MxFourCC event)
{
    // The loaded set goes first. The running plug-in is the fallback because it need not be in
    // that set, and it can still be asked for by its own event.
    if (LoadedPlugin* plugin = findPluginByEvent(session.plugins, event); plugin != nullptr)
        return plugin;
    const PluginResources& own = session.plugin.resources;
    return own.hasTerminologyReference && own.terminologyReference.eventId == event ? &session.plugin : nullptr;
}

}  // namespace

AutomationSession* activeAutomationSession()
{
    return activeSession;
}

// Finds who handles the event, runs it on the session's document and logs the play, failed ones
// included. A nested automation plug-in runs in this same session, so its own plays and messages
// land in the same report.
std::int32_t playEvent(AutomationSession& session, MxFourCC event, const Descriptor* descriptor,
                       std::int32_t dialogOptions, Descriptor& result, bool& hasResult)
{
    hasResult = false;
    std::int32_t code = mxNoError;
    // Tested before the plug-ins are searched, so the editor's canvas size wins over a plug-in
    // that claims the same event. It gives no result descriptor.
    if (event == MX_EVENT_CANVAS_SIZE) {
        CanvasSizeRequest request;
        std::string problem;
        code = readCanvasSize(descriptor, session.document, request, problem);
        if (code == mxNoError)
            code = changeCanvasSize(session.document, request, problem);
        if (code != mxNoError)
            session.report.message = "canvas size: " + problem;
        recordPlay(session, event, dialogOptions, code);
        return code;
    }
    LoadedPlugin* plugin = pluginOfEvent(session, event);
    if (plugin == nullptr) {
        session.report.message = "no plug-in for the event '" + fourCCText(event) + "' is loaded";
        recordPlay(session, event, dialogOptions, actionControlNoSuchEvent);
        return actionControlNoSuchEvent;
    }
    if (plugin->resources.kind == MX_KIND_FILTER && plugin->filterEntry != nullptr) {
        FilterRunReport filterReport;
        try {
            // A copy for this play alone; the session's filter options stay as they were for the
            // next play.
            FilterRunOptions run = session.options.filter;
            run.hasDescriptor = descriptor != nullptr;
            run.descriptor = descriptor != nullptr ? *descriptor : Descriptor{};
            run.playInfo = static_cast<std::int16_t>(dialogOptions);
            code = runFilter(session.services, *plugin, session.document, run, filterReport);
        } catch (const std::bad_alloc&) {
            code = mxOutOfMemory;
        }
        // The code in the filter's report, when it has one, replaces runFilter's.
        if (code != mxNoError && filterReport.resultCode != 0)
            code = filterReport.resultCode;
        if (code != mxNoError && !filterReport.message.empty())
            session.report.message = filterReport.message;
        if (code == mxNoError && filterReport.hasRecordedDescriptor) {
            result = std::move(filterReport.recordedDescriptor);
            hasResult = true;
        }
    } else if (plugin->resources.kind == MX_KIND_AUTOMATION && plugin->automationEntry != nullptr) {
        std::int32_t recordInfo = 0;
        code = callDoIt(session, *plugin, dialogOptions, descriptor, result, hasResult, recordInfo);
    } else {
        session.report.message = plugin->fileName + " cannot be played";
        code = mxBadParameters;
    }
    recordPlay(session, event, dialogOptions, code);
    return code;
}

// Refusals come first, before the services or the session are touched. Then the tables are
// counted, the plug-in is called, and the counts are compared.
std::int32_t runAutomation(HostServices& services, const PluginSet& plugins, LoadedPlugin& plugin,
                           Document& document, const AutomationRunOptions& options, AutomationReport& report)
{
    report = AutomationReport{};
    const auto refuse = [&](std::int32_t code, std::string message) {
        report.result = code;
        report.message = std::move(message);
        return code;
    };
    if (plugin.resources.kind != MX_KIND_AUTOMATION || plugin.automationEntry == nullptr)
        return refuse(mxBadParameters, plugin.resources.name + " is not an automation plug-in");
    if (std::string problem = documentProblem(document); !problem.empty())
        return refuse(mxBadParameters, "the document cannot be automated: " + problem);
    if (std::string problem = enableProblem(plugin, document); !problem.empty())
        return refuse(mxBadParameters, problem);

    // Comes before the counts below, so whatever initialisation leaves in the tables belongs to
    // the baseline.
    initialiseHostServices(services);
    ActiveHostServices active(services);
    const auto descriptorsBefore = static_cast<std::int64_t>(services.actionDescriptors.live.size());
    const auto referencesBefore = static_cast<std::int64_t>(services.actionReferences.live.size());
    const std::int64_t suitesBefore = heldSuites(services.suites);
    const Document* previousTarget = services.targetDocument;
    services.targetDocument = &document;

    // Filled by position, so the order must match the fields of AutomationSession. It holds
    // references only, and all of them must outlive the call.
    AutomationSession session{services, plugins, plugin, document, options, report};
    std::int32_t result = mxNoError;
    {
        ActiveSession scope(session);
        result = callDoIt(session, plugin, options.playInfo, options.hasDescriptor ? &options.descriptor : nullptr,
                          report.recordedDescriptor, report.hasRecordedDescriptor, report.recordInfo);
    }
    services.targetDocument = previousTarget;

    report.result = result;
    // Signed on purpose: a plug-in that frees entries from before the run gives a negative count,
    // where unsigned sizes would wrap. With 2 live before and 3 after, 1 is reported. The recorded
    // descriptor isn't counted, since callDoIt has already freed its entry.
    report.leakedDescriptors = static_cast<std::int64_t>(services.actionDescriptors.live.size()) - descriptorsBefore;
    report.leakedReferences = static_cast<std::int64_t>(services.actionReferences.live.size()) - referencesBefore;
    report.heldSuites = heldSuites(services.suites) - suitesBefore;
    return result;
}

LoadedPlugin makeAutomationPlugin(MxAutomationEntry entry, const std::string& name, MxFourCC event,
                                  const std::string& scope)
{
    LoadedPlugin plugin{};
    plugin.fileName = name + ".8li";
    plugin.path = plugin.fileName;
    plugin.resources.kind = MX_KIND_AUTOMATION;
    plugin.resources.name = name;
    plugin.resources.entryPoint = MX_AUTOMATION_ENTRY_NAME;
    plugin.resources.version = 1u << 16;
    plugin.resources.hasTerminologyReference = true;
    // The event doubles as class id. pluginOfEvent matches on eventId and needs
    // hasTerminologyReference set.
    plugin.resources.terminologyReference.classId = event;
    plugin.resources.terminologyReference.eventId = event;
    plugin.resources.terminologyReference.resourceId = MX_RESOURCE_ID;
    plugin.resources.terminologyReference.scope = scope;
    plugin.automationEntry = entry;
    return plugin;
}

}  // namespace maridex::editor
