// Preview pictures for the automation plug-in, rendered straight into its request records.
//
// The uncorrected picture is the composite read through the editor's channel ports at preview
// size, one channel per byte of a 4-byte work pixel, converted for the monitor by the editor's
// colour space suite and repacked as blue, green, red. The corrected picture is the uncorrected
// one run once through the run's lens model and kernel at preview scale.
//
// A request is used only when its size and row length hold together: rows of at least 3 * width
// bytes, and the whole buffer addressable. The filter writes 3 * width bytes of each row and
// nothing between that and rowBytes, except for the grey fill of a document without a targeted
// composite channel.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "engine/lens_model.h"
#include "engine/resampling.h"
#include "filter/filter_messages.h"
#include "filter/filter_services.h"
#include "host/api/mx_suites.h"
#include "host/api/mx_events.h"
#include "host/filter_document.h"
#include "host/records.h"

namespace maridex {

namespace {

constexpr std::uint32_t conversionBatch = 16000;
constexpr std::uint8_t greyFill = 200;
// A composite holds at most four channels, one per byte of a work pixel.
constexpr int maximumCompositeChannels = 4;
// Guards against a channel list that loops back on itself.
constexpr int maximumListedChannels = 1024;

constexpr const char* noTargetMessage =
    "Could not find any target composite channels.\nYou e.g. marked an alpha channel or are using multichannel."
    "\n\nCannot show any preview.\nThe transformation, of the marked channel(s), will work though.";

bool requestUsable(const MxPreviewRequest& request)
{
    // Work rows are described to the editor in bits, 32 per pixel.
    if (request.pixels == nullptr || request.width <= 0 || request.height <= 0 ||
        request.width > INT32_MAX / 32)
        return false;
    const std::int64_t rowBytes = request.rowBytes;
    if (rowBytes < std::int64_t{3} * request.width)
        return false;
    const std::uint64_t bytes = static_cast<std::uint64_t>(rowBytes) * static_cast<std::uint64_t>(request.height);
    return bytes <= static_cast<std::uint64_t>(PTRDIFF_MAX);
}

std::size_t requestBytes(const MxPreviewRequest& request)
{
    return static_cast<std::size_t>(request.rowBytes) * static_cast<std::size_t>(request.height);
}

bool isMode(std::int32_t mode, std::int32_t eightBit, std::int32_t deep)
{
    return mode == eightBit || mode == deep;
}

// The 8-bit and deep variants of a mode share a space, because the pixels are read at 8 bits
// either way. A mode not listed here, multichannel for one, is treated as RGB.
std::int16_t colourSpaceOf(std::int32_t mode)
{
    if (isMode(mode, mxModeGrayScale, mxModeGray16) || isMode(mode, mxModeDuotone, mxModeDuotone16))
        return mxColorSpaceGray;
    if (isMode(mode, mxModeCMYK, mxModeCMYK64))
        return mxColorSpaceCMYK;
    if (isMode(mode, mxModeLab, mxModeLab48))
        return mxColorSpaceLab;
    if (mode == mxModeHSL)
        return mxColorSpaceHSL;
    if (mode == mxModeHSB)
        return mxColorSpaceHSB;
    return mxColorSpaceRGB;
}

struct ListedChannel {
    MxChannelPort port;
    bool targeted;
};

// The composite's channels in list order; false when the list cannot be walked.
bool compositeChannels(const MxDocumentDescription& description, std::vector<ListedChannel>& channels)
{
    for (const MxChannelDescription* channel = description.targetCompositeChannels; channel != nullptr;
         channel = channel->next) {
        // The size is tested before the push, so 1024 channels are accepted and one more makes the
        // walk fail. A looping list therefore ends in an error instead of running on.
        if (!recordUsable(channel, MX_CHANNEL_DESCRIPTION_VERSION) ||
            static_cast<int>(channels.size()) == maximumListedChannels)
            return false;
        channels.push_back(ListedChannel{channel->port, channel->targeted != 0});
    }
    return true;
}

void renderUncorrectedPreview(const MxFilterRecord* record, MxPreviewRequest& request, SuiteCache& suites,
                              std::int16_t* result)
{
    const MxDocumentDescription* description = record->documentInfo;
    std::vector<ListedChannel> channels;
    if (!recordUsable(description, MX_DOCUMENT_DESCRIPTION_VERSION) || !compositeChannels(*description, channels)) {
        *result = mxHostInsufficient;
        return;
    }
    std::int32_t mode = description->imageMode;
    int channelCount = static_cast<int>(channels.size());
    const auto targetedCount =
        static_cast<int>(std::count_if(channels.begin(), channels.end(), [](const ListedChannel& c) { return c.targeted; }));

    if (targetedCount == 0) {
        filterMessages.show("%s", noTargetMessage);
        std::memset(request.pixels, greyFill, requestBytes(request));
        return;
    }
    const bool singleChannel = targetedCount == 1;
    if (singleChannel) {
        mode = mxModeGrayScale;
        channelCount = 1;
    } else if (channelCount > maximumCompositeChannels) {
        *result = mxHostInsufficient;
        return;
    }

    const std::size_t pixelCount = static_cast<std::size_t>(request.width) * static_cast<std::size_t>(request.height);
    std::vector<std::uint8_t> work;
    std::vector<std::uint8_t> converted;
    try {
        work.resize(4 * pixelCount);
        converted.resize(4 * pixelCount);
    } catch (const std::bad_alloc&) {
        *result = mxOutOfMemory;
        return;
    }
    if (channelCount != targetedCount) {
        std::uint8_t fill[4] = {0, 0, 0, 0};
        if (isMode(mode, mxModeCMYK, mxModeCMYK64))
            std::memcpy(fill, "\x00\xFF\xFF\xFF", 4);
        else if (isMode(mode, mxModeLab, mxModeLab48))
            std::memcpy(fill, "\x00\x80\x80\x80", 4);
        for (std::size_t pixel = 0; pixel < pixelCount; ++pixel)
            std::memcpy(&work[4 * pixel], fill, 4);
    }

    std::int32_t documentWidth = 0;
    std::int32_t documentHeight = 0;
    documentSize(record, documentWidth, documentHeight);
    MxPixelMemory memory{};
    memory.data = work.data();
    memory.colBits = 32;
    memory.rowBits = 32 * request.width;
    memory.depth = 8;
    memory.byteCount = work.size();
    const MxRect32 area{0, 0, request.height, request.width};
    const MxScaling scaling{{0, 0, documentHeight, documentWidth}, area};

    const auto* ports =
        acquire<MxChannelPortsSuite3>(suites, MX_CHANNEL_PORTS_SUITE_NAME, MX_CHANNEL_PORTS_SUITE_VERSION);
    std::int32_t bitOffset = (4 - channelCount) * 8;
    for (const ListedChannel& channel : channels) {
        std::uint8_t canRead = 0;
        if (ports->canRead(channel.port, &canRead) != 0) {
            *result = mxHostInsufficient;
            return;
        }
        if (canRead && channel.targeted) {
            memory.bitOffset = singleChannel ? 24 : bitOffset;
            if (ports->readScaledPixels(channel.port, &area, &memory, &scaling) != 0) {
                *result = mxHostInsufficient;
                return;
            }
        }
        bitOffset += 8;
    }

    const auto* colours = acquire<MxColorSpaceSuite1>(suites, MX_COLOR_SPACE_SUITE_NAME, MX_COLOR_SPACE_SUITE_VERSION);
    const std::int16_t space = colourSpaceOf(mode);
    // A batch starts at every multiple of the batch size up to and including the pixel count.
    for (std::size_t start = 0; start <= pixelCount; start += conversionBatch) {
        const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(conversionBatch, pixelCount - start));
        colours->convert8ToMonitorRGB(space, work.data() + 4 * start, converted.data() + 4 * start, count);
    }

    for (std::int32_t y = 0; y < request.height; ++y) {
        std::uint8_t* row = request.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(request.rowBytes);
        const std::uint8_t* from = converted.data() + 4 * static_cast<std::size_t>(y) * static_cast<std::size_t>(request.width);
        for (std::int32_t x = 0; x < request.width; ++x, row += 3, from += 4) {
            row[0] = from[3];
            row[1] = from[2];
            row[2] = from[1];
        }
    }
}

PixelRegion previewRegion(const MxPreviewRequest& request)
{
    PixelRegion region{};
    region.data = request.pixels;
    region.width = request.width;
    region.height = request.height;
    region.rowBytes = request.rowBytes;
    region.pixelBytes = 3;
    region.planes = 3;
    region.maxValue = 255;
    return region;
}

// Truncates towards zero like a conversion to an integer; -1 for a place outside 0..limit - 1.
std::int32_t crosshairIndex(double place, std::int32_t limit)
{
    // The range is tested before the cast because converting an out-of-range double is undefined,
    // and the negated form also turns NaN into -1. With a limit of 100, 99.7 gives 99 and 100.0
    // gives -1.
    if (!(place > -1.0 && place < static_cast<double>(limit)))
        return -1;
    return static_cast<std::int32_t>(place);
}

void drawCrosshair(const PixelRegion& region, const LensParameters& lens)
{
    double cx = 0.0;
    double cy = 0.0;
    correctedLensCentre(lens, cx, cy);
    // Subtracting the origin turns the lens centre into a position within this picture, and adding
    // 0.5 before truncation picks the nearest pixel: 99.6 becomes 100.1 and then 100.
    const std::int32_t column = crosshairIndex(cx - region.originX + 0.5, region.width);
    const std::int32_t row = crosshairIndex(cy - region.originY + 0.5, region.height);
    // In the buffer's blue, green, red order.
    static constexpr std::uint8_t red[3] = {0, 0, 255};
    const auto rowBytes = static_cast<std::size_t>(region.rowBytes);
    // Each line is drawn on its own, so a centre outside the picture in one direction loses only
    // that line.
    if (row >= 0) {
        std::uint8_t* line = region.data + static_cast<std::size_t>(row) * rowBytes;
        for (std::int32_t x = 0; x < region.width; ++x)
            std::memcpy(line + 3 * static_cast<std::size_t>(x), red, 3);
    }
    if (column >= 0) {
        for (std::int32_t y = 0; y < region.height; ++y)
            std::memcpy(region.data + static_cast<std::size_t>(y) * rowBytes + 3 * static_cast<std::size_t>(column), red, 3);
    }
}

void renderCorrectedPreview(const MxFilterRecord* record, const FilterParameters& parameters,
                            MxPreviewRequest& corrected, const MxPreviewRequest& uncorrected, std::int16_t* result)
{
    const ResamplerEntry* resampler = findResampler(parameters.interpolation, 1);
    std::int32_t documentWidth = 0;
    std::int32_t documentHeight = 0;
    documentSize(record, documentWidth, documentHeight);
    const std::int64_t canvasWidth =
        std::int64_t{documentWidth} + parameters.expandLeft + parameters.expandRight;
    if (resampler == nullptr || documentWidth <= 0 || documentHeight <= 0 || canvasWidth <= 0) {
        *result = mxBadParameters;
        return;
    }

    const double uncorrectedScale = static_cast<double>(uncorrected.width) / documentWidth;
    const double correctedScale = static_cast<double>(corrected.width) / static_cast<double>(canvasWidth);
    LensParameters lens = parameters.lens;
    lens.width = uncorrected.width;
    lens.height = uncorrected.height;
    lens.scale *= correctedScale / uncorrectedScale;

    const PixelRegion source = previewRegion(uncorrected);
    PixelRegion destination = previewRegion(corrected);
    destination.originX = documentWidth * 0.5 * (uncorrectedScale - correctedScale) - parameters.expandLeft * correctedScale;
    destination.originY = documentHeight * 0.5 * (uncorrectedScale - correctedScale) - parameters.expandTop * correctedScale;

    if (resampler->kernel(&source, &destination, mapCorrectedToSource, &lens) != 0) {
        *result = mxBadParameters;
        return;
    }
    if (parameters.crosshair != 0)
        drawCrosshair(destination, lens);
}

}  // namespace

void servePreviewRequests(MxFilterRecord* record, FilterParameters& parameters, SuiteCache& suites,
                          std::int16_t* result)
{
    MxPreviewRequest* uncorrected = parameters.uncorrectedPreview;
    MxPreviewRequest* corrected = parameters.correctedPreview;
    const bool correctedWanted = corrected != nullptr && corrected->requested && uncorrected != nullptr;
    const bool uncorrectedUsed = uncorrected != nullptr && (uncorrected->requested || correctedWanted);
    if ((uncorrectedUsed && !requestUsable(*uncorrected)) || (correctedWanted && !requestUsable(*corrected))) {
        *result = mxBadParameters;
        return;
    }
    if (uncorrected != nullptr && uncorrected->requested) {
        renderUncorrectedPreview(record, *uncorrected, suites, result);
        if (*result != 0)
            return;
        uncorrected->requested = 0;
    }
    // The corrected picture is made from the uncorrected one's pixels; without it, it waits.
    if (correctedWanted) {
        renderCorrectedPreview(record, parameters, *corrected, *uncorrected, result);
        if (*result != 0)
            return;
        corrected->requested = 0;
    }
}

}  // namespace maridex
