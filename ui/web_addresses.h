// The two web addresses that the main dialog opens: "Help" opens the lens profile site and
// "WWW" the firm's own site. Both are product settings: the defaults below hold unless the
// per-user settings store has a non-empty value under the key beside each.
#pragma once

#include <string>

namespace maridex::ui {

inline constexpr const char* defaultHelpAddress = "https://orvik.example/maridex/profiles/";
inline constexpr const char* defaultFirmWebAddress = "https://orvik.example/";

inline constexpr const char* helpAddressKey = "Software\\Orvik\\Maridex\\HelpAddress";
inline constexpr const char* firmWebAddressKey = "Software\\Orvik\\Maridex\\WebAddress";

// The address in force now: the stored setting when there is one, else the default.
std::string helpAddressSetting();
std::string firmWebAddressSetting();

}  // namespace maridex::ui
