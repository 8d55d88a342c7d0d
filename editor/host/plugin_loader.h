// Finding and loading plug-ins: every file of a plug-ins folder whose name ends in ".8bf" (a
// filter) or ".8li" (an automation plug-in) is opened as a shared library, its resources are read
// and checked, and its entry point is looked up by the name its resource gives. A file that fails
// any step is reported with its name and the reason, and the others still load.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/host/plugin_resources.h"
#include "host/api/mx_automation.h"
#include "host/api/mx_filter.h"

namespace maridex::editor {

struct LoadedPlugin {
    std::string path;          // as opened
    std::string fileName;      // the last part of the path
    PluginResources resources;
    void* library;             // from dlopen; null for a plug-in whose entry was given directly
    MxFilterEntry filterEntry;             // filters
    MxAutomationEntry automationEntry;     // automation plug-ins
    // What the editor keeps for a filter between its calls: the parameter block and the data slot.
    MxHandle parameters;
    std::intptr_t data;
};

struct PluginLoadFailure {
    std::string path;
    std::string message;
};

struct PluginSet {
    std::vector<std::unique_ptr<LoadedPlugin>> plugins;   // in file name order
    std::vector<PluginLoadFailure> failures;
};

// Opens one plug-in file. On failure `error` names the file and the reason (dlerror's text for a
// library that does not load).
bool loadPlugin(const std::string& path, LoadedPlugin& plugin, std::string& error);

// Closes the library; the plug-in's entries are no longer valid.
void unloadPlugin(LoadedPlugin& plugin);

// Loads every plug-in file of `folder`. A folder that cannot be read is one failure.
PluginSet loadPluginFolder(const std::string& folder);

void unloadPlugins(PluginSet& set);

// Where an installed editor's plug-ins are, from the folder above its bin/.
inline constexpr const char* installedPluginFolder = "lib/orvik-maridex/plugins";

// The plug-ins folder: `option` when given, else the environment variable MARIDEX_PLUGINS when
// set and not empty, else "plugins" beside the running executable when there is such a folder
// (a build), else the installed folder (Linux).
std::string pluginFolder(const std::string& option);

// Whether a plug-in may appear in a list of runnable commands: not of the hidden category.
bool isListedPlugin(const LoadedPlugin& plugin);

// The loaded plug-in whose terminology names `event`, or null.
LoadedPlugin* findPluginByEvent(const PluginSet& set, MxFourCC event);

// The plug-in whose file name (with or without its extension) or name is `text`, or null.
LoadedPlugin* findPluginByFileOrName(const PluginSet& set, std::string_view text);

// "filter", "automation" or the kind's four characters.
std::string pluginKindName(MxFourCC kind);

}  // namespace maridex::editor
