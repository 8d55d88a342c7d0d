// UTF-8 inside, UTF-16 at the Win32 calls: conversions that refuse malformed input instead of
// guessing, and the path limit of the file functions.
#pragma once

#include <windows.h>

#include <cstddef>
#include <climits>
#include <optional>
#include <string>
#include <string_view>

namespace maridex::platform::win32 {

// Longest path the file functions take without the long-path prefix, in UTF-16 units.
inline constexpr std::size_t pathUnitLimit = MAX_PATH - 1;

// UTF-8 to UTF-16; nothing for malformed UTF-8 or text too long for the call.
inline std::optional<std::wstring> widen(std::string_view text)
{
    if (text.empty())
        return std::wstring();
    if (text.size() > static_cast<std::size_t>(INT_MAX / 2))
        return std::nullopt;
    const int length = static_cast<int>(text.size());
    const int units =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (units <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(),
                            units) != units)
        return std::nullopt;
    return wide;
}

// UTF-8 to UTF-16 for display: malformed bytes become U+FFFD instead of failing.
inline std::wstring widenForDisplay(std::string_view text)
{
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX / 2))
        return std::wstring();
    const int length = static_cast<int>(text.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    if (units <= 0)
        return std::wstring();
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), units);
    return wide;
}

// UTF-16 to UTF-8; nothing for unpaired surrogates.
inline std::optional<std::string> narrow(std::wstring_view text)
{
    if (text.empty())
        return std::string();
    if (text.size() > static_cast<std::size_t>(INT_MAX / 4))
        return std::nullopt;
    const int length = static_cast<int>(text.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length,
                                          nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return std::nullopt;
    std::string result(static_cast<std::size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, result.data(),
                            bytes, nullptr, nullptr) != bytes)
        return std::nullopt;
    return result;
}

// The system's text for an error code, without its closing stop and line break; "system error N"
// when the system has none.
inline std::string systemMessage(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text),
        0, nullptr);
    std::string message;
    if (length > 0 && text != nullptr) {
        const std::optional<std::string> utf8 = narrow(std::wstring_view(text, length));
        if (utf8)
            message = *utf8;
    }
    if (text != nullptr)
        LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "system error " + std::to_string(code) : message;
}

// A file path for the file functions: nothing when it is malformed, holds a zero or is longer
// than the path limit.
inline std::optional<std::wstring> widenPath(std::string_view path)
{
    if (path.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::optional<std::wstring> wide = widen(path);
    if (!wide || wide->size() > pathUnitLimit)
        return std::nullopt;
    return wide;
}

}  // namespace maridex::platform::win32
