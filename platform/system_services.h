// What each system's platform library supplies under the hooks that tests and the editor can
// install (platform_hooks.cpp): the message box itself and the shell's open.
#pragma once

#include <string_view>

namespace maridex::platform::system {

void showMessageBox(void* owner, const char* caption, const char* text);
bool shellOpen(std::string_view address);

}  // namespace maridex::platform::system
