// An 8-bit RGB picture held in memory: rows top to bottom, three interleaved samples per pixel,
// no padding between rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace maridex::demo {

struct RgbImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

inline RgbImage makeRgbImage(std::int32_t width, std::int32_t height) {
    RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    return image;
}

}  // namespace maridex::demo
