// PNG files put together chunk by chunk, for the files the editor's writer cannot make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

namespace maridex::test_support {

// Appends a chunk to `png` (a std::string or a std::vector<std::uint8_t>): the data's length,
// the type, the data, and the CRC of type and data, the numbers big-endian.
template <typename Bytes>
void appendPngChunk(Bytes& png, const char* type, const Bytes& data)
{
    using Byte = typename Bytes::value_type;
    const auto put32 = [&png](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<Byte>((value >> shift) & 0xFFu));
    };
    put32(static_cast<std::uint32_t>(data.size()));
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    put32(static_cast<std::uint32_t>(crc));
}

}  // namespace maridex::test_support
