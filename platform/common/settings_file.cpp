// The settings file's text: "key=value" lines, every key and value escaped so that any bytes
// survive:
//
//   # Orvik Maridex settings
//   Software\\Orvik\\Maridex\\LastFile=/home/ana/Profile\x0a.mrd
//
// "\\" is a backslash, "\=" an equals sign, "\xHH" any byte below 0x20, 0x7F and '#'; every
// other byte stands for itself.

#include "platform/common/settings_file.h"

namespace maridex::platform::detail {

namespace {

std::string escaped(std::string_view text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte == '=') {
            out += "\\=";
        } else if (byte == '#') {
            out += "\\x23";  // a line that begins with '#' is a comment
        } else if (value < 0x20 || value == 0x7F) {
            out += "\\x";
            out += digits[value >> 4];
            out += digits[value & 0x0F];
        } else {
            out += byte;
        }
    }
    return out;
}

int hexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

// Decodes `text` up to an unescaped '=' (when `stopAtEquals`) or its end. Returns false on a
// broken escape; `used` is where decoding stopped.
bool unescape(std::string_view text, bool stopAtEquals, std::string& out, std::size_t& used)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const char byte = text[at];
        if (byte == '=' && stopAtEquals)
            break;
        if (byte != '\\') {
            out += byte;
            ++at;
            continue;
        }
        if (text.size() - at < 2)
            return false;
        const char kind = text[at + 1];
        if (kind == '\\' || kind == '=') {
            out += kind;
            at += 2;
        } else if (kind == 'x' && text.size() - at >= 4 && hexValue(text[at + 2]) >= 0 &&
                   hexValue(text[at + 3]) >= 0) {
            out += static_cast<char>(hexValue(text[at + 2]) * 16 + hexValue(text[at + 3]));
            at += 4;
        } else {
            return false;
        }
    }
    used = at;
    return true;
}

}  // namespace

SettingsEntries parseSettings(std::string_view content)
{
    SettingsEntries entries;
    std::size_t at = 0;
    while (at < content.size()) {
        std::size_t end = content.find('\n', at);
        if (end == std::string_view::npos)
            end = content.size();
        const std::string_view line = content.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        std::string key;
        std::string value;
        std::size_t used = 0;
        if (!unescape(line, true, key, used) || used == line.size() || key.empty())
            continue;
        std::size_t valueUsed = 0;
        if (!unescape(line.substr(used + 1), false, value, valueUsed))
            continue;
        setEntry(entries, key, std::move(value));
    }
    return entries;
}

void setEntry(SettingsEntries& entries, std::string_view key, std::string value)
{
    for (auto& entry : entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    entries.emplace_back(std::string(key), std::move(value));
}

std::string formatSettings(const SettingsEntries& entries)
{
    std::string content = "# Orvik Maridex settings\n";
    for (const auto& [key, value] : entries)
        content += escaped(key) + "=" + escaped(value) + "\n";
    return content;
}

}  // namespace maridex::platform::detail
