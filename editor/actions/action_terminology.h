// An action step read from a file, checked against the terminology of the plug-in that is to play
// it: every key must be one of the event's parameters (or one of the few that a plug-in records
// without publishing them), of the type the parameter has, and an enumerated value must be one
// of its enumeration's values. A mistyped key or value would otherwise be passed over by the
// plug-in, and the step would replay with defaults.
#pragma once

#include "editor/actions/action_files.h"
#include "editor/host/plugin_resources.h"

namespace maridex::editor {

// True when the step fits the terminology, or the plug-in has none to check against. Otherwise
// false with the line of the first item that does not fit and the reason.
bool checkActionTerminology(const ActionStep& step, const PluginResources& resources, ActionFileError& error);

}  // namespace maridex::editor
