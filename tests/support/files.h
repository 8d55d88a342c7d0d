// Whole files read and written byte for byte, with no line ends changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace maridex::test_support {

// What the file holds; empty when it cannot be read.
std::string fileText(const std::filesystem::path& path);
std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path);

// Replaces the file with the bytes.
void writeText(const std::filesystem::path& path, std::string_view text);
void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

} // namespace maridex::test_support
