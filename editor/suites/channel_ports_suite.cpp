// Scaled channel reads: the rectangle and layout checks, the weight tables of area averaging and
// the suite's procedures.

#include "editor/suites/channel_ports_suite.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "editor/host/host_services.h"
#include "editor/host/procedure_guard.h"

namespace maridex::editor {

namespace {

// One axis of area averaging. In units where a source pixel is `destinationLength` long and a
// destination pixel `sourceLength` long, destination pixel d covers [d * sourceLength,
// (d + 1) * sourceLength) and source pixel s covers [s * destinationLength, (s + 1) *
// destinationLength); the weight of s in d is their overlap, and the weights of d add up to
// sourceLength. Indices are relative to the rectangles' first pixels.
struct AxisWeights {
    std::vector<std::int64_t> first;   // per destination pixel: the first source pixel
    std::vector<std::size_t> start;    // per destination pixel: its first entry in `weights`
    std::vector<std::int32_t> count;
    std::vector<std::int64_t> weights;
};

AxisWeights axisWeights(std::int64_t sourceLength, std::int64_t destinationLength, std::int64_t from, std::int64_t to)
{
    AxisWeights axis;
    const auto pixels = static_cast<std::size_t>(to - from);
    axis.first.resize(pixels);
    axis.start.resize(pixels);
    axis.count.resize(pixels);
    for (std::int64_t d = from; d < to; ++d) {
        const std::int64_t begin = d * sourceLength;
        const std::int64_t end = begin + sourceLength;
        const std::int64_t firstSource = begin / destinationLength;
        const std::int64_t lastSource = (end - 1) / destinationLength;
        const auto index = static_cast<std::size_t>(d - from);
        axis.first[index] = firstSource;
        axis.start[index] = axis.weights.size();
        axis.count[index] = static_cast<std::int32_t>(lastSource - firstSource + 1);
        for (std::int64_t s = firstSource; s <= lastSource; ++s) {
            const std::int64_t low = std::max(begin, s * destinationLength);
            const std::int64_t high = std::min(end, (s + 1) * destinationLength);
            axis.weights.push_back(high - low);
        }
    }
    return axis;
}

bool hasArea(const MxRect32& rect)
{
    return rect.bottom > rect.top && rect.right > rect.left;
}

bool inside(const MxRect32& inner, const MxRect32& outer)
{
    return inner.top >= outer.top && inner.left >= outer.left && inner.bottom <= outer.bottom &&
           inner.right <= outer.right;
}

bool layoutFits(const MxPixelMemory& memory, std::int64_t rows, std::int64_t columns)
{
    if (memory.data == nullptr || (memory.depth != 8 && memory.depth != 16))
        return false;
    if (memory.bitOffset < 0 || memory.rowBits < 0 || memory.colBits < memory.depth)
        return false;
    if (memory.bitOffset % 8 != 0 || memory.rowBits % 8 != 0 || memory.colBits % 8 != 0)
        return false;
    // Each term is below 2^61, so the sum cannot overflow.
    const std::int64_t lastByte = memory.bitOffset / 8 + (rows - 1) * (memory.rowBits / 8) +
                                  (columns - 1) * (memory.colBits / 8) + memory.depth / 8;
    return static_cast<std::uint64_t>(lastByte) <= memory.byteCount;
}

// One sample of the document, 16-bit values kept within 0..32768.
std::uint32_t documentSample(const std::uint8_t* at, bool deep)
{
    if (!deep)
        return *at;
    std::uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return std::min<std::uint32_t>(value, 32768u);
}

std::uint32_t convertSample(std::uint32_t value, std::int32_t documentDepth, std::int32_t memoryDepth)
{
    if (documentDepth == 16 && memoryDepth == 8)
        return (value * 255u + 16384u) / 32768u;
    if (documentDepth == 8 && memoryDepth == 16)
        return (value * 32768u + 127u) / 255u;
    return value;
}

void storeSample(std::uint8_t* at, std::uint32_t value, std::int32_t depth)
{
    if (depth == 8) {
        *at = static_cast<std::uint8_t>(value);
        return;
    }
    const auto stored = static_cast<std::uint16_t>(value);
    std::memcpy(at, &stored, sizeof stored);
}

// The port's channel in the active target document, or -1 for a port that is not one of its.
std::int32_t portChannel(const HostServices* services, MxChannelPort port)
{
    if (services == nullptr || services->targetDocument == nullptr || port == nullptr)
        return -1;
    for (std::size_t index = 0; index < services->channelPortCount; ++index) {
        if (&services->channelPorts[index] != port)
            continue;
        const std::int32_t channel = services->channelPorts[index].channel;
        return channel >= 0 && channel < services->targetDocument->planes() ? channel : -1;
    }
    return -1;
}

std::int32_t MX_CALL procCanRead(MxChannelPort port, std::uint8_t* canRead)
{
    if (canRead == nullptr)
        return mxBadParameters;
    *canRead = 0;
    if (portChannel(activeHostServices(), port) < 0)
        return MX_CODE_BAD_CHANNEL_PORT;
    *canRead = 1;
    return mxNoError;
}

std::int32_t MX_CALL procReadScaledPixels(MxChannelPort port, const MxRect32* area, const MxPixelMemory* destination,
                                          const MxScaling* scaling)
{
    HostServices* services = activeHostServices();
    const std::int32_t channel = portChannel(services, port);
    if (channel < 0)
        return MX_CODE_BAD_CHANNEL_PORT;
    if (faultDue(services->faults, FaultKind::channelRead))
        return injectedChannelReadCode;
    return guardedCall<std::int32_t>(mxOutOfMemory, mxBadParameters, [&] {
        return readScaledChannel(*services->targetDocument, channel, area, destination, scaling);
    });
}

const MxChannelPortsSuite3 suiteTable{procCanRead, procReadScaledPixels};

}  // namespace

std::int32_t readScaledChannel(const Document& document, std::int32_t channel, const MxRect32* area,
                               const MxPixelMemory* memory, const MxScaling* scaling)
{
    if (area == nullptr || memory == nullptr || channel < 0 || channel >= document.planes() ||
        !documentProblem(document).empty())
        return mxBadParameters;
    const MxRect32 bounds{0, 0, document.height, document.width};
    const MxScaling unscaled{bounds, bounds};
    const MxScaling& scale = scaling != nullptr ? *scaling : unscaled;
    if (!hasArea(*area) || !hasArea(scale.source) || !hasArea(scale.destination) || !inside(scale.source, bounds) ||
        !inside(*area, scale.destination))
        return mxBadParameters;

    const std::int64_t rows = std::int64_t{area->bottom} - area->top;
    const std::int64_t columns = std::int64_t{area->right} - area->left;
    if (!layoutFits(*memory, rows, columns))
        return mxBadParameters;

    const std::int64_t sourceWidth = std::int64_t{scale.source.right} - scale.source.left;
    const std::int64_t sourceHeight = std::int64_t{scale.source.bottom} - scale.source.top;
    const std::int64_t destinationWidth = std::int64_t{scale.destination.right} - scale.destination.left;
    const std::int64_t destinationHeight = std::int64_t{scale.destination.bottom} - scale.destination.top;
    const bool deep = document.depth == 16;
    const bool inverted = document.mode == ImageMode::cmyk && channel < document.colourChannels;
    const std::uint32_t memoryMaximum = memory->depth == 8 ? 255u : 32768u;
    // Sums stay below sourceWidth * sourceHeight * 32768 < 2^57.
    const std::uint64_t total = static_cast<std::uint64_t>(sourceWidth) * static_cast<std::uint64_t>(sourceHeight);

    try {
        const AxisWeights across = axisWeights(sourceWidth, destinationWidth, area->left - scale.destination.left,
                                               area->right - scale.destination.left);
        const AxisWeights down = axisWeights(sourceHeight, destinationHeight, area->top - scale.destination.top,
                                             area->bottom - scale.destination.top);
        std::vector<std::uint64_t> sums(static_cast<std::size_t>(columns));
        const std::size_t pixelBytes =
            static_cast<std::size_t>(document.planes()) * static_cast<std::size_t>(document.bytesPerSample());
        const std::size_t channelOffset =
            static_cast<std::size_t>(channel) * static_cast<std::size_t>(document.bytesPerSample());
        auto* out = static_cast<std::uint8_t*>(memory->data);

        for (std::int64_t row = 0; row < rows; ++row) {
            std::fill(sums.begin(), sums.end(), 0u);
            const auto r = static_cast<std::size_t>(row);
            for (std::int32_t k = 0; k < down.count[r]; ++k) {
                const std::int64_t sourceRow = scale.source.top + down.first[r] + k;
                const auto rowWeight = static_cast<std::uint64_t>(down.weights[down.start[r] + static_cast<std::size_t>(k)]);
                const std::uint8_t* line = document.pixels.data() +
                                           static_cast<std::size_t>(sourceRow) * document.rowBytes() + channelOffset;
                for (std::size_t c = 0; c < sums.size(); ++c) {
                    std::uint64_t rowSum = 0;
                    const std::int64_t firstColumn = scale.source.left + across.first[c];
                    for (std::int32_t j = 0; j < across.count[c]; ++j) {
                        const std::uint8_t* at = line + static_cast<std::size_t>(firstColumn + j) * pixelBytes;
                        rowSum += static_cast<std::uint64_t>(across.weights[across.start[c] + static_cast<std::size_t>(j)]) *
                                  documentSample(at, deep);
                    }
                    sums[c] += rowWeight * rowSum;
                }
            }
            for (std::size_t c = 0; c < sums.size(); ++c) {
                const auto mean = static_cast<std::uint32_t>((sums[c] + total / 2) / total);
                std::uint32_t value = convertSample(mean, document.depth, memory->depth);
                if (inverted)
                    value = memoryMaximum - std::min(value, memoryMaximum);
                const std::int64_t bit = memory->bitOffset + row * memory->rowBits +
                                         static_cast<std::int64_t>(c) * memory->colBits;
                storeSample(out + bit / 8, value, memory->depth);
            }
        }
    } catch (const std::bad_alloc&) {
        return mxOutOfMemory;
    }
    return mxNoError;
}

const MxChannelPortsSuite3& channelPortsSuite()
{
    return suiteTable;
}

}  // namespace maridex::editor
