// Scaled channel reads with any rectangles and any memory layout, as a plug-in may ask for them,
// into memory of exactly the size the layout claims, followed by a conversion to monitor RGB of
// whatever the read left there. The address sanitizer catches any write past the memory; the
// target also aborts when a read that was refused wrote anything.
//
// Input: a 40-byte header, then the document's samples (repeated to fill it). Header bytes:
//   0 mode (grey, RGB, CMYK, Lab by value % 4), 1 depth (odd: 16 bits), 2 width and 3 height
//   (each 1 + value % 64), 4 channel (value % 5), 5 unscaled when odd; 6, 14 and 22 the area, the
//   scaling's source and its destination (top, left, bottom, right, 16-bit signed); 30 the
//   memory's bit offset, 32 its column bits, 34 its row bits (16-bit signed), 36 its depth (odd:
//   16 bits), 37 its byte count (16-bit); 39 the colour space of the conversion (value % 7).
//   Multi-byte values are little-endian.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/suites/channel_ports_suite.h"
#include "editor/suites/color_space_suite.h"

namespace {

using namespace maridex::editor;

constexpr std::size_t headerSize = 40;
constexpr std::int64_t largestArea = 1 << 18;

std::int32_t signed16(const std::uint8_t* at)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | (at[1] << 8)));
}

MxRect32 rectangle(const std::uint8_t* at)
{
    return MxRect32{signed16(at), signed16(at + 2), signed16(at + 4), signed16(at + 6)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < headerSize || size > headerSize + 64 * 64 * 8)
        return 0;
    static const ImageMode modes[] = {ImageMode::grey, ImageMode::rgb, ImageMode::cmyk, ImageMode::lab};
    Document document;
    std::string problem;
    if (!shapeDocument(document, modes[data[0] % 4], data[1] % 2 ? 16 : 8, 1 + data[2] % 64, 1 + data[3] % 64, 0,
                       problem))
        std::abort();
    const std::uint8_t* samples = data + headerSize;
    const std::size_t sampleCount = size - headerSize;
    for (std::size_t i = 0; i < document.pixels.size() && sampleCount > 0; ++i)
        document.pixels[i] = samples[i % sampleCount];

    const MxRect32 area = rectangle(data + 6);
    const MxScaling scaling{rectangle(data + 14), rectangle(data + 22)};
    const std::int64_t areaPixels = (std::int64_t{area.bottom} - area.top) * (std::int64_t{area.right} - area.left);
    if (areaPixels > largestArea)
        return 0;
    const std::size_t byteCount = static_cast<std::size_t>(data[37] | (data[38] << 8));
    std::vector<std::uint8_t> memoryBytes(byteCount, 0xA5);
    const MxPixelMemory memory{memoryBytes.empty() ? nullptr : memoryBytes.data(), signed16(data + 34),
                               signed16(data + 32), signed16(data + 30), data[36] % 2 ? 16 : 8, byteCount};

    const std::int32_t result = readScaledChannel(document, data[4] % 5, &area, &memory, data[5] % 2 ? nullptr : &scaling);
    if (result != 0) {
        for (const std::uint8_t byte : memoryBytes)
            if (byte != 0xA5)
                std::abort();
    }

    std::vector<std::uint8_t> converted(memoryBytes.size());
    const auto pixels = static_cast<std::uint32_t>(memoryBytes.size() / 4);
    convertToMonitorRGB(static_cast<std::int16_t>(data[39] % 7), memoryBytes.data(), converted.data(), pixels);
    return 0;
}
