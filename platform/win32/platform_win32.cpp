// The Win32 platform: the processor count from the system information, message boxes, the
// shell's "open" action, the current user's registry as the settings store, modules by address.

#include "platform/platform.h"
#include "platform/platform_connection.h"
#include "platform/system_services.h"
#include "platform/win32/dialogs_internal.h"
#include "platform/win32/win32_text.h"

#include <shellapi.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace maridex::platform {

namespace {

// Largest registry value this store reads back.
constexpr DWORD settingByteLimit = 1u << 20;

// Closes the message box that this thread shows, as the user pressing OK would.
BOOL CALLBACK closeMessageBox(HWND window, LPARAM)
{
    wchar_t name[16] = {};
    if (GetClassNameW(window, name, 16) > 0 && std::wstring_view(name) == L"#32770" &&
        IsWindowVisible(window) && GetDlgItem(window, IDOK) &&
        GetPropW(window, L"MaridexDialog") == nullptr) {
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
        return FALSE;
    }
    return TRUE;
}

void CALLBACK closeMessageBoxTick(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (!EnumThreadWindows(GetCurrentThreadId(), closeMessageBox, 0))
        KillTimer(nullptr, timer);
}

bool openWithShell(std::string_view address)
{
    if (address.empty() || address.front() == '-' ||
        address.find('\0') != std::string_view::npos)
        return false;
    const std::optional<std::wstring> wide = win32::widen(address);
    if (!wide)
        return false;
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", wide->c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // The shell reports failure as a value of 32 or less.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

// "Software\\Orvik\\Maridex\\LastFile" as its levels; nothing for an empty level.
std::optional<std::vector<std::wstring>> keyLevels(std::string_view keyPath)
{
    std::vector<std::wstring> levels;
    std::size_t start = 0;
    while (start <= keyPath.size()) {
        std::size_t end = keyPath.find('\\', start);
        if (end == std::string_view::npos)
            end = keyPath.size();
        const std::string_view level = keyPath.substr(start, end - start);
        if (level.empty() || level.find('\0') != std::string_view::npos)
            return std::nullopt;
        std::optional<std::wstring> wide = win32::widen(level);
        if (!wide)
            return std::nullopt;
        levels.push_back(std::move(*wide));
        start = end + 1;
    }
    return levels;
}

std::wstring joinedLevels(const std::vector<std::wstring>& levels)
{
    std::wstring path;
    for (const std::wstring& level : levels) {
        if (!path.empty())
            path += L'\\';
        path += level;
    }
    return path;
}

}  // namespace

namespace {

std::atomic<std::int32_t> processorLimit{0};

}  // namespace

std::int32_t processorCount()
{
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    const std::int32_t count = info.dwNumberOfProcessors > 0 ? static_cast<std::int32_t>(info.dwNumberOfProcessors) : 1;
    const std::int32_t limit = processorLimit.load();
    return limit > 0 && limit < count ? limit : count;
}

void setProcessorLimit(std::int32_t limit)
{
    processorLimit.store(limit > 0 ? limit : 0);
}

namespace system {

void showMessageBox(void* owner, const char* caption, const char* text)
{
    // A plug-in connected to its host shows the box as the host does.
    if (const PlatformConnection* host = hostPlatform()) {
        host->showMessageBox(owner, caption, text);
        return;
    }
    const std::wstring wideCaption = win32::widenForDisplay(caption);
    const std::wstring wideText = win32::widenForDisplay(text);
    HWND window = static_cast<HWND>(owner);
    if (window && !IsWindow(window))
        window = nullptr;
    // With a dialog driver acting as the user the box is closed as soon as it shows; the
    // message still reaches standard error for the test log.
    UINT_PTR closer = 0;
    if (win32::dialogDriverRegistered()) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        closer = SetTimer(nullptr, 0, 50, closeMessageBoxTick);
    }
    MessageBoxW(window, wideText.c_str(), wideCaption.c_str(), MB_OK);
    if (closer)
        KillTimer(nullptr, closer);
}

bool shellOpen(std::string_view address)
{
    if (const PlatformConnection* host = hostPlatform()) {
        if (address.find('\0') != std::string_view::npos)
            return false;
        const std::string text(address);
        return host->shellOpen(text.c_str());
    }
    return openWithShell(address);
}

}  // namespace system

// The value is the key's default value, of the string type, holding the UTF-8 bytes as they
// are with one terminating zero.
std::optional<std::string> readSetting(std::string_view keyPath)
{
    const std::optional<std::vector<std::wstring>> levels = keyLevels(keyPath);
    if (!levels)
        return std::nullopt;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, joinedLevels(*levels).c_str(), 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<std::string> value;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_SZ && size <= settingByteLimit) {
        std::string bytes(size, '\0');
        DWORD got = size;
        if (RegQueryValueExW(key, nullptr, nullptr, &type,
                             reinterpret_cast<BYTE*>(bytes.data()), &got) == ERROR_SUCCESS &&
            type == REG_SZ && got <= size) {
            bytes.resize(got);
            // The terminator, and any zero padding the system added after it.
            while (!bytes.empty() && bytes.back() == '\0')
                bytes.pop_back();
            value = std::move(bytes);
        }
    }
    RegCloseKey(key);
    return value;
}

bool writeSetting(std::string_view keyPath, std::string_view value)
{
    const std::optional<std::vector<std::wstring>> levels = keyLevels(keyPath);
    if (!levels || value.size() >= settingByteLimit)
        return false;
    // Each level is created (or opened) inside the one before.
    std::vector<HKEY> opened;
    HKEY parent = HKEY_CURRENT_USER;
    bool created = true;
    for (const std::wstring& level : *levels) {
        HKEY key = nullptr;
        wchar_t emptyClass[] = L"";
        if (RegCreateKeyExW(parent, level.c_str(), 0, emptyClass, REG_OPTION_NON_VOLATILE,
                            KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, nullptr, &key,
                            nullptr) != ERROR_SUCCESS) {
            created = false;
            break;
        }
        opened.push_back(key);
        parent = key;
    }
    for (HKEY key : opened)
        RegCloseKey(key);
    if (!created)
        return false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, joinedLevels(*levels).c_str(), 0, KEY_SET_VALUE, &key) !=
        ERROR_SUCCESS)
        return false;
    // Two zero bytes of slack after the terminator: the system may look one UTF-16 unit past
    // the end of a string value.
    std::string bytes(value);
    bytes.append(3, '\0');
    const LONG status = RegSetValueExW(key, nullptr, 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(bytes.data()),
                                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

std::string settingsFilePath()
{
    return "HKEY_CURRENT_USER";
}

Module moduleContaining(const void* address)
{
    HMODULE module = nullptr;
    if (!address ||
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return nullptr;
    return reinterpret_cast<Module>(module);
}

}  // namespace maridex::platform
