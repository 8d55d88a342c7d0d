// The UI hooks suite over the active automation run.

#include "editor/suites/ui_hooks_suite.h"

#include <cstring>
#include <string>

#include "editor/host/automation_host.h"

namespace maridex::editor {

namespace {

// The plug-in behind a reference, compared by address only: an unknown reference is never
// followed.
const LoadedPlugin* knownPlugin(const AutomationSession& session, MxPluginRef reference)
{
    if (reference == reinterpret_cast<MxPluginRef>(&session.plugin))
        return &session.plugin;
    for (const auto& plugin : session.plugins.plugins)
        if (reference == reinterpret_cast<MxPluginRef>(plugin.get()))
            return plugin.get();
    return nullptr;
}

std::int32_t MX_CALL procGetPluginName(MxPluginRef reference, char* name, std::uint32_t capacity)
{
    AutomationSession* session = activeAutomationSession();
    if (session == nullptr || name == nullptr || capacity == 0)
        return mxBadParameters;
    const LoadedPlugin* plugin = knownPlugin(*session, reference);
    if (plugin == nullptr)
        return mxBadParameters;
    const std::string& text = plugin->resources.name;
    std::size_t length = std::min<std::size_t>(text.size(), capacity - 1);
    // A cut never splits a UTF-8 sequence.
    if (length < text.size())
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0u) == 0x80u)
            --length;
    std::memcpy(name, text.data(), length);
    name[length] = '\0';
    return mxNoError;
}

constexpr MxUIHooksSuite1 suite = {procGetPluginName};

}  // namespace

const MxUIHooksSuite1& uiHooksSuite()
{
    return suite;
}

}  // namespace maridex::editor
