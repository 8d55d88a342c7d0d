// Message boxes of the filter: one OK button, the caption "Orvik Maridex Filter", owned by the
// editor's main window for the current call.
#pragma once

#include "host/plugin_messages.h"
#include "platform/platform.h"

namespace maridex {

inline constexpr const char* filterCaption = "Orvik Maridex Filter";

inline constinit PluginMessages filterMessages{filterCaption, &platform::showMessageBox};

}  // namespace maridex
