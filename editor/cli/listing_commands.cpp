// The listing commands: each loads the plug-ins folder, prints what it finds on standard output
// and leaves nothing loaded.

#include "editor/cli/listing_commands.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "editor/cli/command_line.h"
#include "editor/cli/help_text.h"
#include "editor/cli/loaded_plugins.h"
#include "editor/cli/terminal.h"
#include "editor/host/filter_host.h"
#include "editor/host/plugin_loader.h"
#include "editor/host/result_messages.h"

namespace maridex::editor {

namespace {

// The upper 16 bits are the major number and the lower 16 bits the minor one, both in decimal:
// 0x0001000A gives "1.10", not "1.A".
std::string versionText(std::uint32_t version)
{
    return std::to_string(version >> 16) + "." + std::to_string(version & 0xFFFFu);
}

}  // namespace

int runPluginsVerb(const CommandLine& commandLine)
{
    const std::string folder = pluginFolder(commandLine.pluginFolder);
    PluginSet plugins = loadPluginFolder(folder);
    // Only an unreadable folder ends the command; files that failed to load have been warned
    // about, and the others are still listed.
    if (!reportLoadFailures(plugins, folder))
        return exitFailure;
    const std::string documentText = std::to_string(commandLine.listDepth) + "-bit " + modeName(commandLine.listMode);
    std::printf("Plug-ins in %s:\n", folder.c_str());
    if (plugins.plugins.empty())
        std::printf("  none\n");
    for (const auto& plugin : plugins.plugins) {
        const PluginResources& resources = plugin->resources;
        const TerminologyReference& terms = resources.terminologyReference;
        std::printf("%s\n", plugin->fileName.c_str());
        std::printf("  kind: %s\n", pluginKindName(resources.kind).c_str());
        std::printf("  name: %s\n", resources.name.c_str());
        std::printf("  category: %s\n", resources.category.c_str());
        std::printf("  version: %s\n", versionText(resources.version).c_str());
        // The event is read only when the resources have a terminology reference. The text from
        // fourCCText is a temporary that lives until printf returns, so its c_str() can be passed
        // directly.
        std::printf("  event: %s\n", resources.hasTerminologyReference ? fourCCText(terms.eventId).c_str() : "none");
        std::string problem;
        // The call both answers and fills in the problem text, which is printed only for a listed
        // plug-in that is not enabled; a hidden one shows just its state.
        const bool enabled = pluginEnabledFor(*plugin, commandLine.listMode, commandLine.listDepth, problem);
        if (!isListedPlugin(*plugin))
            std::printf("  %s: hidden, runs only when its event is played (%s)\n", documentText.c_str(),
                        enabled ? "enabled" : "not enabled");
        else if (enabled)
            std::printf("  %s: enabled\n", documentText.c_str());
        else
            std::printf("  %s: not enabled: %s\n", documentText.c_str(), problem.c_str());
    }
    // Unloading waits until the loop is over, because the lines above read names and resources
    // held by the loaded plug-ins.
    unloadPlugins(plugins);
    return exitSuccess;
}

int runAboutVerb(const CommandLine& commandLine)
{
    const std::string folder = pluginFolder(commandLine.pluginFolder);
    PluginSet plugins = loadPluginFolder(folder);
    if (!reportLoadFailures(plugins, folder))
        return exitFailure;
    LoadedPlugin* plugin = findPluginByFileOrName(plugins, commandLine.plugin);
    if (plugin == nullptr) {
        printError("no plug-in named " + commandLine.plugin + " was found in " + folder);
        unloadPlugins(plugins);
        return exitFailure;
    }
    HostServices services;
    const std::int32_t result = runAbout(services, *plugin, nullptr);
    // The name is copied while the plug-in is still loaded, since the error line below is printed
    // after unloadPlugins.
    const std::string fileName = plugin->fileName;
    // State is released with the same services the about box ran with, and before the plug-in is
    // unloaded. The result is tested only afterwards, so success and failure share one cleanup.
    releasePluginState(services, *plugin);
    unloadPlugins(plugins);
    if (result != 0) {
        printError("the about box of " + fileName + " failed: " + resultSentence(result));
        return exitFailure;
    }
    return exitSuccess;
}

// The program's version; with -v each plug-in's name and version from its own resources.
int runVersionVerb(const CommandLine& commandLine)
{
    // Printed before the folder is touched, so the program's version appears even when the folder
    // then turns out to be unreadable.
    std::printf("%s\n", programVersionText().c_str());
    if (!commandLine.verbose)
        return exitSuccess;
    const std::string folder = pluginFolder(commandLine.pluginFolder);
    PluginSet plugins = loadPluginFolder(folder);
    if (!reportLoadFailures(plugins, folder))
        return exitFailure;
    std::printf("plug-ins in %s:\n", folder.c_str());
    if (plugins.plugins.empty())
        std::printf("  none\n");
    for (const auto& plugin : plugins.plugins)
        std::printf("  %s: %s %s\n", plugin->fileName.c_str(), plugin->resources.name.c_str(),
                    versionText(plugin->resources.version).c_str());
    unloadPlugins(plugins);
    return exitSuccess;
}

int runHelpVerb(const CommandLine& commandLine)
{
    // A topic that matches no command falls back to the general help and still exits with success.
    const CommandHelp* command = findHelpCommand(commandLine.helpTopic);
    const std::string text = command != nullptr ? commandHelpText(*command) : helpText();
    // The text goes out through fputs, so a percent sign in a help page is printed as it stands.
    std::fputs(text.c_str(), stdout);
    return exitSuccess;
}

}  // namespace maridex::editor
