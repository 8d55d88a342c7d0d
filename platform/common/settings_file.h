// The text of the headless settings file: parsing it into entries and writing entries back.
// Kept apart from the file handling so that it can be tested and fuzzed on its own.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace maridex::platform::detail {

// Key and value pairs in file order, each key once.
using SettingsEntries = std::vector<std::pair<std::string, std::string>>;

// Lines that do not parse (no '=', an empty key, a broken escape) are skipped; comments begin
// with '#'; of several lines with one key the last wins.
SettingsEntries parseSettings(std::string_view content);

// Sets the value of `key`, in its place when the key is there, else as a new last entry.
void setEntry(SettingsEntries& entries, std::string_view key, std::string value);

// The file's text for `entries`; parseSettings gives them back unchanged when every key is
// non-empty and appears once.
std::string formatSettings(const SettingsEntries& entries);

}  // namespace maridex::platform::detail
