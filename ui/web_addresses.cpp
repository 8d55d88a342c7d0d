/*
 * Both getters hand their key and default to one helper, which calls the settings store each time
 * and keeps no copy.
 */
#include "ui/web_addresses.h"

#include <optional>

#include "platform/platform.h"

namespace maridex::ui {

namespace {

std::string settingOr(const char* key, const char* fallback)
{
    const std::optional<std::string> stored = platform::readSetting(key);
    // Presence is tested first because dereferencing an empty optional is undefined.
    if (stored && !stored->empty())
        return *stored;
    // Builds a std::string, so fallback must not be null.
    return fallback;
}

}  // namespace

std::string helpAddressSetting()
{
    return settingOr(helpAddressKey, defaultHelpAddress);
}

std::string firmWebAddressSetting()
{
    return settingOr(firmWebAddressKey, defaultFirmWebAddress);
}

}  // namespace maridex::ui
