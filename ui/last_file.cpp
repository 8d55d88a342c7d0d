// The remembered profile path on the settings store. The value is the path's UTF-8 bytes as
// they are; a value with a zero byte in it ends at that byte, as a C string would.

#include "ui/last_file.h"

#include <cstring>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace maridex::ui {

bool readLastFilePath(automation::AutomationState& state)
{
    const std::optional<std::string> stored = platform::readSetting(lastFileKey);
    if (!stored)
        return false;
    const std::size_t length = std::strlen(stored->c_str());
    if (length >= sizeof state.lastFilePath) {
        state.lastFilePath[0] = '\0';
        return false;
    }
    std::memcpy(state.lastFilePath, stored->c_str(), length + 1);
    return true;
}

bool storeLastFilePath(automation::AutomationState& state)
{
    const std::size_t length = strnlen(state.lastFilePath, sizeof state.lastFilePath);
    // A buffer without its terminating zero is not a path.
    if (length == sizeof state.lastFilePath)
        return false;
    return platform::writeSetting(lastFileKey, std::string_view(state.lastFilePath, length));
}

}  // namespace maridex::ui
