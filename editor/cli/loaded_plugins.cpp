// Loading the plug-ins folder for a command and reporting what failed.

#include "editor/cli/loaded_plugins.h"

#include "editor/cli/command_line.h"
#include "editor/cli/terminal.h"
#include "host/api/mx_events.h"

namespace maridex::editor {

bool reportLoadFailures(const PluginSet& plugins, const std::string& folder)
{
    // The folder's own failure is looked for first, in a separate pass, so that no file warnings
    // are printed ahead of that one error. Paths are compared as exact text: callers pass the same
    // string they gave to loadPluginFolder.
    for (const PluginLoadFailure& failure : plugins.failures) {
        if (failure.path == folder) {
            printError(failure.message);
            return false;
        }
    }
    for (const PluginLoadFailure& failure : plugins.failures)
        printError("warning: " + failure.message);
    return true;
}

// On success the set stays loaded in the caller's variable, and the caller unloads it when done
// with the returned plug-in.
LoadedPlugin* loadFilterPlugin(const CommandLine& commandLine, PluginSet& plugins)
{
    const std::string folder = pluginFolder(commandLine.pluginFolder);
    plugins = loadPluginFolder(folder);
    if (!reportLoadFailures(plugins, folder))
        return nullptr;
    LoadedPlugin* plugin = findPluginByEvent(plugins, MX_EVENT_FILTER);
    // The event alone is not enough: a plug-in of another kind that answers to it is refused too.
    if (plugin == nullptr || plugin->resources.kind != MX_KIND_FILTER) {
        printError("no filter plug-in for the event 'MdxF' was found in " + folder);
        unloadPlugins(plugins);
        return nullptr;
    }
    return plugin;
}

}  // namespace maridex::editor
