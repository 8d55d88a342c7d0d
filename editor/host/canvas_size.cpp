// Reading the canvas size event and moving the pixels onto the new canvas.

#include "editor/host/canvas_size.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "editor/host/plugin_resources.h"
#include "host/api/mx_events.h"

namespace maridex::editor {

namespace {


// A key as it is named in messages: 'Wdth'.
std::string quoted(MxFourCC key)
{
    std::string text = fourCCText(key);
    text.insert(text.begin(), '\'');
    text.push_back('\'');
    return text;
}

// Turns one side of the request into whole pixels. A missing key keeps the present side; on
// failure side is left alone and problem says why.
std::int32_t readSide(const Descriptor& descriptor, MxFourCC key, std::int32_t present, double resolution,
                      std::int32_t& side, std::string& problem)
{
    const DescriptorItem* item = findItem(descriptor, key);
    if (item == nullptr) {
        side = present;
        return mxNoError;
    }
    const std::string name = quoted(key);
    if (item->type != MX_TYPE_UNIT_FLOAT) {
        problem = name + " is not a unit float";
        return mxBadParameters;
    }
    double pixels = 0.0;
    if (item->unit == MX_UNIT_RELATIVE || item->unit == MX_UNIT_POINTS) {
        // Written as a negation so that NaN is refused as well. Only units that depend on
        // resolution get this check, so pixels and percent still work without a usable one.
        if (!(resolution > 0.0) || !std::isfinite(resolution)) {
            problem = "the document's resolution is not a positive number";
            return mxBadParameters;
        }
        // These units count 72 to the inch: 36 at a resolution of 300 gives 36 * 300 / 72 = 150
        // pixels.
        pixels = item->number * resolution / 72.0;
    } else if (item->unit == MX_UNIT_PIXELS) {
        pixels = item->number;
    } else if (item->unit == MX_UNIT_PERCENT) {
        // Relative to the present side: 150 percent of 200 pixels is 300.
        pixels = item->number * present / 100.0;
    } else {
        problem = name + " has the unknown unit " + quoted(item->unit);
        return mxBadParameters;
    }
    // Compared before rounding, so NaN and sizes beyond any integer are refused here.
    if (!(pixels >= 0.5) || !(pixels < maximumSide + 0.5)) {
        problem = name + " asks for " + std::to_string(pixels) + " pixels; a side has 1 to " +
                  std::to_string(maximumSide);
        return mxBadParameters;
    }
    // lround takes halves away from zero, which is why the limits above are 0.5 and maximumSide +
    // 0.5: 0.5 becomes 1, and nothing let through can round past maximumSide.
    side = static_cast<std::int32_t>(std::lround(pixels));
    return mxNoError;
}

// The caller passes the enumeration type and its two end values, so one function serves both axes.
// A vertical location under the horizontal key is refused by its type.
std::int32_t readAnchor(const Descriptor& descriptor, MxFourCC key, MxFourCC type, MxFourCC start, MxFourCC end,
                        CanvasAnchor& anchor, std::string& problem)
{
    const DescriptorItem* item = findItem(descriptor, key);
    // Set up front: it answers for a missing key and for an explicit centre, which matches no
    // assignment below.
    anchor = CanvasAnchor::centre;
    if (item == nullptr)
        return mxNoError;
    const std::string name = quoted(key);
    if (item->type != MX_TYPE_ENUMERATED || item->enumType != type) {
        problem = name + " is not an enumerated value of type " + quoted(type);
        return mxBadParameters;
    }
    if (item->enumValue == start)
        anchor = CanvasAnchor::start;
    else if (item->enumValue == end)
        anchor = CanvasAnchor::end;
    else if (item->enumValue != MX_LOCATION_CENTRE) {
        problem = name + " has the unknown anchor " + quoted(item->enumValue);
        return mxBadParameters;
    }
    return mxNoError;
}

// Where the old picture's first column (or row) lands on the new canvas; negative when cut off.
std::int64_t anchorOffset(CanvasAnchor anchor, std::int32_t oldSide, std::int32_t newSide)
{
    // Widened before subtracting, so the difference can't overflow.
    const std::int64_t difference = std::int64_t{newSide} - oldSide;
    switch (anchor) {
    case CanvasAnchor::start: return 0;
    // Division truncates towards zero, so an odd pixel falls at the far end either way: 100 to 105
    // adds 2 before and 3 after, 105 to 100 cuts 2 before and 3 after.
    case CanvasAnchor::centre: return difference / 2;
    case CanvasAnchor::end: return difference;
    }
    return 0;
}

}  // namespace

// Starts from the present size and centred anchors, then lets each key override its part. The
// first failure stops the reading, so problem describes that one and request may be partly filled.
std::int32_t readCanvasSize(const Descriptor* descriptor, const Document& document, CanvasSizeRequest& request,
                            std::string& problem)
{
    request = CanvasSizeRequest{document.width, document.height, CanvasAnchor::centre, CanvasAnchor::centre};
    if (descriptor == nullptr)
        return mxNoError;
    std::int32_t code = readSide(*descriptor, MX_KEY_WIDTH, document.width, document.resolution, request.width, problem);
    if (code == mxNoError)
        code = readSide(*descriptor, MX_KEY_HEIGHT, document.height, document.resolution, request.height, problem);
    if (code == mxNoError)
        code = readAnchor(*descriptor, MX_KEY_HORIZONTAL, MX_ENUM_HORIZONTAL_LOCATION, MX_LOCATION_LEFT,
                          MX_LOCATION_RIGHT, request.horizontal, problem);
    if (code == mxNoError)
        code = readAnchor(*descriptor, MX_KEY_VERTICAL, MX_ENUM_VERTICAL_LOCATION, MX_LOCATION_TOP,
                          MX_LOCATION_BOTTOM, request.vertical, problem);
    return code;
}

// Builds the new canvas beside the old one and writes to the document only at the end, so a
// refused shape or a failed allocation leaves it as it was.
std::int32_t changeCanvasSize(Document& document, const CanvasSizeRequest& request, std::string& problem)
{
    problem = shapeProblem(document.mode, document.depth, request.width, request.height, document.colourChannels,
                           document.extraChannels);
    if (!problem.empty())
        return mxBadParameters;
    // With both sides unchanged, the anchors have nothing to move.
    if (request.width == document.width && request.height == document.height)
        return mxNoError;
    Document resized;
    resized.width = request.width;
    resized.height = request.height;
    resized.depth = document.depth;
    resized.colourChannels = document.colourChannels;
    resized.extraChannels = document.extraChannels;
    try {
        // Zero bytes in every plane; areas the old picture doesn't cover keep them.
        resized.pixels.assign(resized.rowBytes() * static_cast<std::size_t>(resized.height), 0);
    } catch (const std::bad_alloc&) {
        problem = "not enough memory for a canvas of " + std::to_string(request.width) + " x " +
                  std::to_string(request.height) + " pixels";
        return mxOutOfMemory;
    }
    const std::int64_t offsetX = anchorOffset(request.horizontal, document.width, request.width);
    const std::int64_t offsetY = anchorOffset(request.vertical, document.height, request.height);
    // The columns of the new canvas that old pixels cover, and the rows likewise.
    const std::int64_t firstX = std::max<std::int64_t>(0, offsetX);
    // Shrinking 100 columns to 60 about the centre gives offset -20, so new columns 0 to 59 take
    // old columns 20 to 79. Growing 100 to 160 gives offset 30, and the old picture fills columns
    // 30 to 129.
    const std::int64_t endX = std::min<std::int64_t>(request.width, offsetX + document.width);
    const std::int64_t firstY = std::max<std::int64_t>(0, offsetY);
    const std::int64_t endY = std::min<std::int64_t>(request.height, offsetY + document.height);
    if (firstX < endX) {
        // A pixel's planes lie side by side, so one copy per row moves all channels, extra ones
        // included.
        const std::size_t pixelBytes = static_cast<std::size_t>(document.planes()) *
                                       static_cast<std::size_t>(document.bytesPerSample());
        const std::size_t runBytes = static_cast<std::size_t>(endX - firstX) * pixelBytes;
        for (std::int64_t y = firstY; y < endY; ++y) {
            // Subtracting the offset turns a new position into an old one; the limits above keep
            // it inside the old picture.
            const std::size_t from = document.sampleOffset(static_cast<std::int32_t>(firstX - offsetX),
                                                           static_cast<std::int32_t>(y - offsetY), 0);
            const std::size_t to = resized.sampleOffset(static_cast<std::int32_t>(firstX),
                                                        static_cast<std::int32_t>(y), 0);
            std::memcpy(&resized.pixels[to], &document.pixels[from], runBytes);
        }
    }
    document.width = resized.width;
    document.height = resized.height;
    // The swap allocates nothing, and the old pixels are freed with resized on return.
    document.pixels.swap(resized.pixels);
    return mxNoError;
}

}  // namespace maridex::editor
