// The MD5 digest, which names the extended part of a JPEG file's XMP. Not for security.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace maridex::editor::detail {

std::array<std::uint8_t, 16> md5(std::span<const std::uint8_t> data);

// The digest as 32 upper-case hexadecimal digits.
std::string md5Hex(std::span<const std::uint8_t> data);

} // namespace maridex::editor::detail
