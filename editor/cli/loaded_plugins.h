// The plug-ins folder as the commands load it: the folder of --plugins (else the default one),
// files that fail to load reported as warnings, a folder that cannot be read as the one error.
#pragma once

#include <string>

#include "editor/host/plugin_loader.h"

namespace maridex::editor {

struct CommandLine;

// Prints a warning for each file of the folder that failed to load; false, with the one error
// line printed, when the folder itself cannot be read.
bool reportLoadFailures(const PluginSet& plugins, const std::string& folder);

// Loads the plug-ins folder and finds the correction filter in it by its event; says why on
// standard error, with nothing left loaded, when it cannot.
LoadedPlugin* loadFilterPlugin(const CommandLine& commandLine, PluginSet& plugins);

}  // namespace maridex::editor
