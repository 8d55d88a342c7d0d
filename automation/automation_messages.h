// Message boxes of the automation plug-in: one OK button, the caption "Orvik Maridex", owned by
// the editor's active window (none for now).
#pragma once

#include "host/plugin_messages.h"
#include "platform/platform.h"

namespace maridex::automation {

inline constexpr const char* automationCaption = "Orvik Maridex";

inline constinit PluginMessages automationMessages{automationCaption, &platform::showMessageBox};

}  // namespace maridex::automation
