// The editor's document: the image that the editor holds, shows to plug-ins and saves.
//
// The pixels are one interleaved buffer: all channels of a pixel together, colour channels first
// and then the extra (alpha) channels, rows top first with no padding. 8-bit documents hold
// uint8_t samples; 16-bit documents hold uint16_t samples in native byte order with values
// 0..32768, the range the plug-ins work in. Files carry 16-bit samples as 0..65535; the readers and
// writers scale between the two with fileSampleToDocument and documentSampleToFile.
//
// Lab documents hold L, then a and b with their neutral value in the middle of the range: 128 for
// 8 bits, 16384 for 16 bits (L runs from 0 to the top of the range).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "editor/files/pixel_pages.h"

namespace maridex::editor {

// Numbered as the plug-in interface numbers the modes of 8-bit documents.
enum class ImageMode : std::int32_t {
    bitmap = 0,  // only ever refused
    grey = 1,
    indexed = 2, // only ever refused: files with a palette are expanded to RGB
    rgb = 3,
    cmyk = 4,
    hsl = 5,
    hsb = 6,
    multichannel = 7,
    duotone = 8,
    lab = 9,
};

enum class FileFormat : std::int32_t { none = 0, jpeg = 1, png = 2, tiff = 3 };

// The largest side the plug-ins accept, the most planes a document has and the most bytes its
// pixels may take.
inline constexpr std::int32_t maximumSide = 2000000;
inline constexpr std::int32_t maximumPlanes = 64;
inline constexpr std::uint64_t maximumPixelBytes = std::uint64_t{4} << 30;

// The number of colour channels a mode implies; 0 for multichannel, which has any number.
constexpr std::int32_t colourChannelsOf(ImageMode mode)
{
    switch (mode) {
    case ImageMode::rgb:
    case ImageMode::hsl:
    case ImageMode::hsb:
    case ImageMode::lab:
        return 3;
    case ImageMode::cmyk:
        return 4;
    case ImageMode::multichannel:
        return 0;
    default:
        return 1;
    }
}

constexpr const char* modeName(ImageMode mode)
{
    switch (mode) {
    case ImageMode::bitmap: return "bitmap";
    case ImageMode::grey: return "greyscale";
    case ImageMode::indexed: return "indexed colour";
    case ImageMode::rgb: return "RGB";
    case ImageMode::cmyk: return "CMYK";
    case ImageMode::hsl: return "HSL";
    case ImageMode::hsb: return "HSB";
    case ImageMode::multichannel: return "multichannel";
    case ImageMode::duotone: return "duotone";
    case ImageMode::lab: return "Lab";
    }
    return "unknown";
}

// 16-bit file sample (0..65535) to document sample (0..32768), rounded to nearest.
constexpr std::uint16_t fileSampleToDocument(std::uint16_t value)
{
    return static_cast<std::uint16_t>((std::uint32_t{value} * 32768u + 32767u) / 65535u);
}

// Document sample to 16-bit file sample, rounded to nearest; values above 32768 clamp to 65535.
// Every document value survives the way to the file and back unchanged.
constexpr std::uint16_t documentSampleToFile(std::uint16_t value)
{
    const std::uint32_t scaled = (std::uint32_t{value} * 65535u + 16384u) / 32768u;
    return static_cast<std::uint16_t>(scaled > 65535u ? 65535u : scaled);
}

struct Document;

// The pages of a multi-page file after its first, which is the document itself: read as they
// are, never shown to a plug-in, and written unchanged after the document by a writer that holds
// pages. Pages that could not be read are counted, with the first one's reason.
struct OtherPages {
    std::vector<Document> pages;
    std::int32_t unreadable = 0;
    std::string unreadableProblem;
};

// A PNG text chunk as the file holds it.
struct PngText {
    std::string key;
    std::string text;                 // Latin-1 for tEXt and zTXt, UTF-8 for iTXt
    std::string language;             // iTXt only
    std::string translatedKey;        // iTXt only
    bool international = false;       // iTXt
    bool compressed = false;
};

// What travels with the pixels besides EXIF and the ICC profile, as the source file holds it.
struct Metadata {
    std::vector<std::uint8_t> xmp;                       // the XMP packet
    std::vector<std::vector<std::uint8_t>> extendedXmp;  // JPEG extended XMP segments, after the name
    std::vector<std::uint8_t> iptc;                      // IPTC-IIM datasets
    std::vector<std::uint8_t> resources;                 // other image resource blocks, thumbnails left out
    std::vector<std::string> comments;                   // JPEG comments
    std::vector<PngText> texts;                          // PNG text chunks other than the XMP packet

    bool empty() const
    {
        return xmp.empty() && extendedXmp.empty() && iptc.empty() && resources.empty() && comments.empty() &&
               texts.empty();
    }
};

// How the source file was encoded, for writing it back the same way; 0 where unknown.
struct SourceEncoding {
    std::int32_t jpegQuality = 0;           // estimated from the quantisation tables, 1..100
    std::int32_t jpegLumaSampling[2] = {};  // Y's horizontal and vertical sampling factors over Cb and Cr's
    std::int32_t tiffCompression = 0;       // the first page's TIFF compression code
};

struct Document {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 8;               // bits per sample: 8 or 16
    ImageMode mode = ImageMode::rgb;
    std::int32_t colourChannels = 3;      // as the mode implies; any number for multichannel
    std::int32_t extraChannels = 0;       // alpha and other extra channels, after the colour ones
    std::vector<bool> targeted;           // one per plane: the user has the channel selected
    double resolution = 72.0;             // pixels per inch
    std::vector<std::uint8_t> exif;       // as the source file gives it (see image_files.h)
    std::vector<std::uint8_t> icc;        // the ICC profile, empty when there is none
    FileFormat sourceFormat = FileFormat::none;
    std::vector<std::uint8_t> pixels;     // height * rowBytes() bytes
    std::shared_ptr<const OtherPages> otherPages;  // null for a file of one page
    Metadata metadata;
    SourceEncoding encoding;

    std::int32_t planes() const { return colourChannels + extraChannels; }
    std::int32_t bytesPerSample() const { return depth == 16 ? 2 : 1; }
    std::size_t rowBytes() const
    {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(planes()) *
               static_cast<std::size_t>(bytesPerSample());
    }
    std::size_t sampleOffset(std::int32_t x, std::int32_t y, std::int32_t channel) const
    {
        const std::size_t index = static_cast<std::size_t>(x) * static_cast<std::size_t>(planes()) +
                                  static_cast<std::size_t>(channel);
        return static_cast<std::size_t>(y) * rowBytes() + index * static_cast<std::size_t>(bytesPerSample());
    }
    std::uint32_t sample(std::int32_t x, std::int32_t y, std::int32_t channel) const
    {
        const std::size_t offset = sampleOffset(x, y, channel);
        if (depth != 16)
            return pixels[offset];
        std::uint16_t value;
        std::memcpy(&value, &pixels[offset], sizeof value);
        return value;
    }
    void setSample(std::int32_t x, std::int32_t y, std::int32_t channel, std::uint32_t value)
    {
        const std::size_t offset = sampleOffset(x, y, channel);
        if (depth != 16) {
            pixels[offset] = static_cast<std::uint8_t>(value);
            return;
        }
        const auto stored = static_cast<std::uint16_t>(value);
        std::memcpy(&pixels[offset], &stored, sizeof stored);
    }
};

// Why a document of this shape cannot exist, or an empty string. colourChannels 0 takes the
// count the mode implies. The byte count is worked out in 64 bits, so no header can overflow it.
inline std::string shapeProblem(ImageMode mode, std::int64_t depth, std::int64_t width, std::int64_t height,
                                std::int64_t colourChannels, std::int64_t extraChannels)
{
    if (mode == ImageMode::bitmap || mode == ImageMode::indexed)
        return std::string(modeName(mode)) + " documents are not supported";
    if (depth != 8 && depth != 16)
        return std::to_string(depth) + "-bit samples are not supported (only 8 and 16 bits)";
    if (width < 1 || height < 1)
        return "the image has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    if (width > maximumSide || height > maximumSide)
        return "the image of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels is larger than " + std::to_string(maximumSide) + " pixels on a side";
    const std::int64_t implied = colourChannelsOf(mode);
    if (implied != 0 && colourChannels != 0 && colourChannels != implied)
        return std::string(modeName(mode)) + " documents have " + std::to_string(implied) +
               " colour channels, not " + std::to_string(colourChannels);
    const std::int64_t colour = implied != 0 ? implied : colourChannels;
    if (colour < 1 || extraChannels < 0 || colour + extraChannels > maximumPlanes)
        return "a document has 1 to " + std::to_string(maximumPlanes) + " channels, not " +
               std::to_string(colour) + " colour and " + std::to_string(extraChannels) + " extra";
    const std::uint64_t bytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
                                static_cast<std::uint64_t>(colour + extraChannels) *
                                static_cast<std::uint64_t>(depth / 8);
    // A 32-bit process cannot address more than half its space in one buffer.
    const std::uint64_t limit = std::min<std::uint64_t>(maximumPixelBytes, static_cast<std::uint64_t>(PTRDIFF_MAX));
    if (bytes > limit)
        return "the image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels with " +
               std::to_string(colour + extraChannels) + " channels of " + std::to_string(depth) + " bits needs " +
               std::to_string(bytes / (1u << 20)) + " MiB, more than the " + std::to_string(limit >> 20) +
               " MiB a document may hold";
    return {};
}

// Gives the document its shape, the default targets (colour channels targeted, extra channels
// not) and zeroed pixels. Metadata is left as it is. False with the problem when the shape is
// refused or the memory cannot be had.
inline bool shapeDocument(Document& document, ImageMode mode, std::int32_t depth, std::int32_t width,
                          std::int32_t height, std::int32_t extraChannels, std::string& problem,
                          std::int32_t colourChannels = 0)
{
    problem = shapeProblem(mode, depth, width, height, colourChannels, extraChannels);
    if (!problem.empty())
        return false;
    document.mode = mode;
    document.depth = depth;
    document.width = width;
    document.height = height;
    document.colourChannels = colourChannelsOf(mode) != 0 ? colourChannelsOf(mode) : colourChannels;
    document.extraChannels = extraChannels;
    document.targeted.assign(static_cast<std::size_t>(document.planes()), false);
    for (std::int32_t channel = 0; channel < document.colourChannels; ++channel)
        document.targeted[static_cast<std::size_t>(channel)] = true;
    try {
        assignZeroedPixels(document.pixels, document.rowBytes() * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        document.pixels.clear();
        problem = "not enough memory for the pixels of a " + std::to_string(width) + " x " +
                  std::to_string(height) + " image";
        return false;
    }
    return true;
}

// Where a document's record does not hold together (shape, targets, pixel count), or empty.
inline std::string documentProblem(const Document& document)
{
    std::string problem = shapeProblem(document.mode, document.depth, document.width, document.height,
                                       document.colourChannels, document.extraChannels);
    if (!problem.empty())
        return problem;
    if (document.pixels.size() != document.rowBytes() * static_cast<std::size_t>(document.height))
        return "the document holds " + std::to_string(document.pixels.size()) + " bytes of pixels, not " +
               std::to_string(document.rowBytes() * static_cast<std::size_t>(document.height));
    if (!document.targeted.empty() && document.targeted.size() != static_cast<std::size_t>(document.planes()))
        return "the document has " + std::to_string(document.targeted.size()) + " target flags for " +
               std::to_string(document.planes()) + " channels";
    return {};
}

} // namespace maridex::editor
