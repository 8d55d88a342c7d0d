// TIFF files through libtiff: 8 and 16-bit grey, RGB, CMYK and CIE Lab with any extra samples.
// Reading takes strips or tiles with contiguous or separate planes and whatever compression libtiff
// decodes; writing makes contiguous strips, uncompressed or with LZW, Deflate or ZSTD and a
// horizontal predictor. The EXIF data, ICC profile, resolution, XMP packet, IPTC data and image
// resource blocks travel with the pixels.
//
// Samples are decoded as the file holds them and then brought to the document's form in place:
// min-is-white grey inverted, CIELAB a and b moved from signed to offset form (flipping the top
// bit converts exactly; ICC Lab files already hold the offset form), associated alpha divided
// out of grey and RGB, 8-bit palettes expanded to RGB, and 16-bit samples scaled to 0..32768.
// Writing undoes the same steps for CIELAB and the 16-bit range.
#include "editor/image_formats.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <tiffio.h>

namespace maridex::editor::detail {
namespace {

// A tile's size comes from the file and may far exceed the image it covers, so the pixel limit
// does not bound the tile buffer. decodeSamples refuses a tile above this size before allocating.
constexpr std::uint64_t largestTileBytes = std::uint64_t{256} << 20;
// Uncompressed size aimed at for each strip written. writePage divides it by the row size, so
// 12000-byte rows give 262144 / 12000 = 21 rows in a strip.
constexpr std::size_t stripBytesWanted = 256 * 1024;
constexpr std::uint16_t tagOrientation = 274;

// Handed to libtiff by address as the error handler's user data, so it has to stay in place and
// outlive the TIFF handle. TiffFile ensures both by holding it as a member and not being copyable.
struct TiffMessages {
    std::string name;   // as libtiff knows the file; dropped from the front of its messages
    std::string error;
};

// Keeps only the first error, since later ones are often just consequences of it. Callers that go
// on after a failure must clear `error` themselves, as readTiff does for each further page. The
// nonzero result tells libtiff the message is dealt with, so its global handler does not print it
// as well.
int collectTiffError(TIFF*, void* user, const char*, const char* format, va_list arguments)
{
    auto* messages = static_cast<TiffMessages*>(user);
    if (messages != nullptr && messages->error.empty()) {
        // vsnprintf cuts a longer message at 511 characters and still ends it with a zero.
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        messages->error = text;
        // Searching backwards from position 0 can match only at the very start, so a file name
        // further inside the message stays.
        const std::string opening = messages->name + ": ";
        if (messages->error.rfind(opening, 0) == 0)
            messages->error.erase(0, opening.size());
    }
    return 1;
}

// Returning nonzero also keeps warnings from libtiff's global handler, which would otherwise print
// them.
int ignoreTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// libtiff on a duplicate of a descriptor, with its messages caught for this file alone.
struct TiffFile {
    TiffMessages messages;
    TIFFOpenOptions* options = nullptr;
    TIFF* tiff = nullptr;

    TiffFile() = default;
    // A copy would close the same TIFF twice, and libtiff would still write its errors into the
    // first object's `messages`.
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;
    // Covers the paths that leave without calling close(), which sets `tiff` to null so that
    // nothing is closed twice. TIFFClose can still report errors, and `messages` is alive then
    // because members are destroyed only after this body.
    ~TiffFile()
    {
        if (tiff != nullptr)
            TIFFClose(tiff);
        if (options != nullptr)
            TIFFOpenOptionsFree(options);
    }

    // On success libtiff owns the duplicate and TIFFClose closes it, while the caller's descriptor
    // stays open. The two share one file position, though, so reading or writing through libtiff
    // moves the caller's position too. `name` is used only in messages; it opens nothing.
    bool open(int descriptor, const char* name, const char* mode, std::string& problem)
    {
        messages.name = name;
        options = TIFFOpenOptionsAlloc();
        if (options == nullptr) {
            problem = "cannot set up libtiff";
            return false;
        }
        TIFFOpenOptionsSetErrorHandlerExtR(options, collectTiffError, &messages);
        TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreTiffWarning, nullptr);
        // libtiff sizes some of its buffers from numbers in the file. This makes it refuse one
        // huge allocation instead of attempting it.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(maximumPixelBytes));
#ifdef _WIN32
        // libtiff's Windows build takes a file handle where other systems take a descriptor.
        const HANDLE original = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
        HANDLE copy = nullptr;
        const LARGE_INTEGER start{};
        if (original == INVALID_HANDLE_VALUE ||
            !DuplicateHandle(GetCurrentProcess(), original, GetCurrentProcess(), &copy, 0, FALSE,
                             DUPLICATE_SAME_ACCESS)) {
            problem = "cannot open the file a second time";
            return false;
        }
        if (!SetFilePointerEx(copy, start, nullptr, FILE_BEGIN)) {
            CloseHandle(copy);
            problem = "cannot go to the start of the file";
            return false;
        }
        // The handle passes through an int because that is libtiff's parameter type. Windows
        // handles carry only 32 significant bits even in 64-bit programs, so nothing is lost.
        tiff = TIFFFdOpenExt(static_cast<int>(reinterpret_cast<intptr_t>(copy)), name, mode, options);
        if (tiff == nullptr) {
            CloseHandle(copy);
            problem = said("libtiff cannot open it");
            return false;
        }
        return true;
#else
        const int copy = ::dup(descriptor);
        // A failed dup skips the lseek, so errno belongs to whichever call failed. The text is
        // taken before close, which could overwrite errno. The rewind is needed because the
        // duplicate starts wherever the caller's descriptor stood.
        if (copy < 0 || ::lseek(copy, 0, SEEK_SET) != 0) {
            problem = std::strerror(errno);
            if (copy >= 0)
                ::close(copy);
            return false;
        }
        tiff = TIFFFdOpenExt(copy, name, mode, options);
        // When opening fails libtiff leaves the descriptor to its caller, so it has to be closed
        // here or it would leak.
        if (tiff == nullptr) {
            ::close(copy);
            problem = said("libtiff cannot open it");
            return false;
        }
        return true;
#endif
    }

    // Closes the file; false with libtiff's complaint if it had one.
    bool close(std::string& problem)
    {
        // TIFFClose returns nothing, so a failure while flushing the last data shows only through
        // the error handler. An error collected at any earlier time and not cleared makes the
        // result false as well.
        TIFFClose(tiff);
        tiff = nullptr;
        if (messages.error.empty())
            return true;
        problem = messages.error;
        return false;
    }

    // libtiff's own first message when there is one, else the caller's general wording.
    std::string said(const char* otherwise) const { return messages.error.empty() ? otherwise : messages.error; }
};

// Samples lie in a plain byte buffer, so memcpy is used in place of a cast pointer, which could
// break alignment and aliasing rules. The value is in the machine's byte order, because libtiff
// has already swapped the decoded samples.
std::uint16_t loadSample(const std::uint8_t* at)
{
    std::uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void storeSample(std::uint8_t* at, std::uint16_t value) { std::memcpy(at, &value, sizeof value); }

// How the file's samples are laid out, as far as decoding needs it.
struct TiffLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t samples = 1;       // per pixel, in the file
    std::uint16_t sampleBytes = 1;
    // False for a one-sample file even when it declares separate planes, because the two layouts
    // are then the same.
    bool separatePlanes = false;
};

// Decodes every strip or tile into `target`, which holds the file's samples interleaved.
bool decodeSamples(TiffFile& file, const TiffLayout& layout, std::uint8_t* target, std::string& problem)
{
    TIFF* tiff = file.tiff;
    // Two pixel sizes are in play: `pixelBytes` is the step in the interleaved target and
    // `chunkPixelBytes` the step inside a decoded strip or tile. For 16-bit RGB the first is 6;
    // the second is 6 with contiguous planes and 2 with separate ones.
    const std::size_t pixelBytes = std::size_t{layout.samples} * layout.sampleBytes;
    const std::size_t targetRowBytes = std::size_t{layout.width} * pixelBytes;
    const std::uint16_t filePlanes = layout.separatePlanes ? layout.samples : 1;
    const std::size_t chunkPixelBytes = layout.separatePlanes ? layout.sampleBytes : pixelBytes;
    // Returns false so that a caller can report and leave in one statement. The count of the strip
    // or tile is named only if libtiff itself said nothing.
    const auto damaged = [&](const char* what, std::uint64_t index) {
        problem = "the image data is damaged or truncated (" +
                  file.said((std::string(what) + " " + std::to_string(index) + " is short").c_str()) + ")";
        return false;
    };
    // Spreads one decoded row of a plane over the interleaved target.
    const auto scatter = [&](std::uint8_t* destination, const std::uint8_t* source, std::size_t pixels,
                             std::uint16_t plane) {
        if (!layout.separatePlanes) {
            std::memcpy(destination, source, pixels * pixelBytes);
            return;
        }
        // Each sample goes to its plane's place in the pixel. With 16-bit RGB, plane 1 and x = 2,
        // the two bytes at source offset 4 land at destination offset 2 * 6 + 2 = 14. The other
        // planes' samples are left alone, so the planes can be filled one after another.
        for (std::size_t x = 0; x < pixels; ++x)
            std::memcpy(destination + x * pixelBytes + std::size_t{plane} * layout.sampleBytes,
                        source + x * layout.sampleBytes, layout.sampleBytes);
    };

    if (TIFFIsTiled(tiff)) {
        std::uint32_t tileWidth = 0;
        std::uint32_t tileHeight = 0;
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
        // libtiff's own tile size must equal this one, since the rows below are found by stepping
        // `tileRowBytes` through the buffer. A different size would mean another layout inside the
        // tile. The zero checks also matter for the loops, which could not advance by a tile side
        // of 0.
        const std::uint64_t tileBytes = std::uint64_t{tileWidth} * tileHeight * chunkPixelBytes;
        if (tileWidth == 0 || tileHeight == 0 || tileBytes > largestTileBytes ||
            static_cast<std::uint64_t>(TIFFTileSize64(tiff)) != tileBytes) {
            problem = "tiles of " + std::to_string(tileWidth) + " x " + std::to_string(tileHeight) +
                      " pixels are not supported";
            return false;
        }
        std::vector<std::uint8_t> tile(static_cast<std::size_t>(tileBytes));
        const std::size_t tileRowBytes = std::size_t{tileWidth} * chunkPixelBytes;
        for (std::uint16_t plane = 0; plane < filePlanes; ++plane) {
            // The positions are 64-bit so that adding a tile's side near the top of the 32-bit
            // range cannot wrap round and restart the loop.
            for (std::uint64_t top = 0; top < layout.height; top += tileHeight) {
                for (std::uint64_t left = 0; left < layout.width; left += tileWidth) {
                    const std::uint32_t index = TIFFComputeTile(tiff, static_cast<std::uint32_t>(left),
                                                                static_cast<std::uint32_t>(top), 0, plane);
                    // Anything but a full tile counts as damage, including the -1 libtiff returns
                    // on failure. The buffer is reused, so after a short read it could still hold
                    // parts of the previous tile.
                    if (TIFFReadEncodedTile(tiff, index, tile.data(), static_cast<tmsize_t>(tileBytes)) !=
                        static_cast<tmsize_t>(tileBytes))
                        return damaged("tile", index);
                    // Tiles at the right and bottom edges are stored at full size, padded beyond
                    // the image. Only the part inside is copied: with a width of 1000 and tiles of
                    // 256, the tile at left = 768 gives 232 columns.
                    const std::uint64_t rows = std::min<std::uint64_t>(tileHeight, layout.height - top);
                    const std::uint64_t columns = std::min<std::uint64_t>(tileWidth, layout.width - left);
                    for (std::uint64_t row = 0; row < rows; ++row)
                        scatter(target + (top + row) * targetRowBytes + left * pixelBytes,
                                tile.data() + row * tileRowBytes, static_cast<std::size_t>(columns), plane);
                }
            }
        }
        return true;
    }

    // Without the tag libtiff reports the largest 32-bit number, meaning one strip for the whole
    // image. Cutting it to the height keeps the strip buffer to the image's size, and replacing 0
    // keeps the loop below moving.
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (rowsPerStrip == 0 || rowsPerStrip > layout.height)
        rowsPerStrip = layout.height;
    const std::size_t chunkRowBytes = std::size_t{layout.width} * chunkPixelBytes;
    // Needed only for separate planes, whose samples must be spread out. Contiguous strips already
    // have the target's layout and are decoded straight into it.
    std::vector<std::uint8_t> strip;
    if (layout.separatePlanes)
        strip.resize(chunkRowBytes * rowsPerStrip);
    for (std::uint16_t plane = 0; plane < filePlanes; ++plane) {
        for (std::uint64_t top = 0; top < layout.height; top += rowsPerStrip) {
            // The last strip may be shorter: 100 rows in strips of 30 leave 10 for the fourth.
            // Asking for exactly these bytes keeps libtiff from writing past the end of the
            // target.
            const std::uint64_t rows = std::min<std::uint64_t>(rowsPerStrip, layout.height - top);
            const std::uint32_t index = TIFFComputeStrip(tiff, static_cast<std::uint32_t>(top), plane);
            const auto wanted = static_cast<tmsize_t>(rows * chunkRowBytes);
            std::uint8_t* into = layout.separatePlanes ? strip.data() : target + top * targetRowBytes;
            if (TIFFReadEncodedStrip(tiff, index, into, wanted) != wanted)
                return damaged("strip", index);
            if (layout.separatePlanes)
                for (std::uint64_t row = 0; row < rows; ++row)
                    scatter(target + (top + row) * targetRowBytes, strip.data() + row * chunkRowBytes, layout.width,
                            plane);
        }
    }
    return true;
}

// Colour divided by associated (premultiplied) alpha, in the file's range.
void divideOutAlpha(Document& document, std::int32_t alphaChannel)
{
    // The arithmetic uses the file's full range, so this has to run before readPage scales 16-bit
    // samples to 0..32768.
    const std::uint64_t top = document.depth == 16 ? 65535 : 255;
    const std::size_t sampleBytes = static_cast<std::size_t>(document.bytesPerSample());
    const std::size_t pixelBytes = static_cast<std::size_t>(document.planes()) * sampleBytes;
    const auto load = [&](const std::uint8_t* at) -> std::uint64_t { return sampleBytes == 2 ? loadSample(at) : *at; };
    for (std::size_t pixel = 0; pixel < document.pixels.size(); pixel += pixelBytes) {
        std::uint8_t* samples = &document.pixels[pixel];
        const std::uint64_t alpha = load(samples + static_cast<std::size_t>(alphaChannel) * sampleBytes);
        for (std::int32_t channel = 0; channel < document.colourChannels; ++channel) {
            std::uint8_t* at = samples + static_cast<std::size_t>(channel) * sampleBytes;
            // Half of alpha is added to round to the nearest value: 64 under alpha 128 becomes (64
            // * 255 + 64) / 128 = 128. Colour larger than its alpha is limited to the top value,
            // so 100 under alpha 50 gives 255 and not 510. Alpha 0 has no colour to recover and
            // gives 0. Alpha itself is not changed.
            const std::uint64_t value = alpha == 0 ? 0 : std::min(top, (load(at) * top + alpha / 2) / alpha);
            if (sampleBytes == 2)
                storeSample(at, static_cast<std::uint16_t>(value));
            else
                *at = static_cast<std::uint8_t>(value);
        }
    }
}

// Expands 8-bit palette indices to RGB. Some old writers put 8-bit values in the 16-bit colour map;
// a map with no entry above 255 is taken that way.
void expandPalette(Document& document, const std::vector<std::uint8_t>& indices, const std::uint16_t* red,
                   const std::uint16_t* green, const std::uint16_t* blue)
{
    // The whole map is judged at once, not entry by entry, because a 16-bit map may well hold some
    // small values. The pointers must give 256 entries each, which an 8-bit palette has.
    bool eightBit = true;
    for (int entry = 0; entry < 256; ++entry)
        if (red[entry] > 255 || green[entry] > 255 || blue[entry] > 255)
            eightBit = false;
    // The 16-bit case rounds to the nearest value: 65535 becomes 255 and 32768 becomes (32768 *
    // 255 + 32767) / 65535 = 128.
    const auto scale = [eightBit](std::uint16_t value) {
        return static_cast<std::uint8_t>(eightBit ? value : (std::uint32_t{value} * 255u + 32767u) / 65535u);
    };
    // The step of 3 relies on the document being RGB with no extra channels; readPage turns away
    // palettes with extra samples. An 8-bit index cannot run past the 256 entries.
    for (std::size_t pixel = 0; pixel < indices.size(); ++pixel) {
        const std::uint8_t index = indices[pixel];
        document.pixels[pixel * 3] = scale(red[index]);
        document.pixels[pixel * 3 + 1] = scale(green[index]);
        document.pixels[pixel * 3 + 2] = scale(blue[index]);
    }
}

// How many decoded bytes one stored byte can become at most, or 0 when the method has no useful
// bound (JPEG, LZMA, ZSTD and the like: the pixel limit holds those).
std::uint64_t largestExpansion(std::uint16_t compression)
{
    // The limits are rounded up so that a valid file is not refused. For LZW, 4096 bytes from 9
    // bits is 4096 * 8 / 9 = 3640.9 per stored byte; for Deflate, 258 bytes from 2 bits is 258 * 8
    // / 2 = 1032.
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64;    // 128 bytes from a 2-byte run
    case COMPRESSION_LZW:
        return 3641;  // 4096 bytes from a 9-bit code
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return 1032;  // 258 bytes from a 2-bit length and distance pair
    default:
        return 0;
    }
}

// Whether every strip or tile lies inside the file and all of them together can hold `decoded`
// bytes; checked before anything is allocated for the image.
bool holdsTheImage(TIFF* tiff, std::uint16_t compression, std::uint64_t fileBytes, std::uint64_t decoded,
                   const TiffLayout& layout, std::string& problem)
{
    const bool tiled = TIFFIsTiled(tiff) != 0;
    const std::uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    std::uint64_t stored = 0;
    for (std::uint32_t index = 0; index < count; ++index) {
        int failed = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, index, &failed);
        const std::uint64_t bytes = failed == 0 ? TIFFGetStrileByteCountWithErr(tiff, index, &failed) : 0;
        // The offset is compared first so that the subtraction cannot go below zero. Adding offset
        // and length instead could overflow with values from a damaged file and pass the test.
        if (failed != 0 || offset > fileBytes || bytes > fileBytes - offset) {
            problem = std::string(tiled ? "tile " : "strip ") + std::to_string(index) +
                      " lies outside the file (damaged or truncated)";
            return false;
        }
        stored += bytes;
    }
    const std::uint64_t ratio = largestExpansion(compression);
    // The division rounds up. 3000000 decoded bytes under LZW need at least (3000000 + 3640) /
    // 3641 = 824 stored bytes; 823 could not produce them. This is only a lower bound, and a file
    // that passes may still fail to decode.
    if (ratio != 0 && stored < (decoded + ratio - 1) / ratio) {
        problem = tooSmallProblem(fileBytes, layout.width, layout.height);
        return false;
    }
    return true;
}

// The ICC profile and resolution of the current directory; with `exif`, also the file's EXIF data.
bool readMetadata(int descriptor, TIFF* tiff, bool exif, Document& document)
{
    // The profile's memory belongs to libtiff and goes away with the directory, so the bytes are
    // copied into the document.
    std::uint32_t profileLength = 0;
    void* profile = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &profileLength, &profile) != 0 && profile != nullptr)
        document.icc.assign(static_cast<const std::uint8_t*>(profile),
                            static_cast<const std::uint8_t*>(profile) + profileLength);
    float resolution = 0.0f;
    std::uint16_t unit = RESUNIT_INCH;
    // Only the horizontal resolution is looked at. A missing, zero, negative or non-finite value,
    // or a unit that is neither inch nor centimetre, leaves the document's resolution as it was.
    // 100 per centimetre becomes 254 per inch.
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &resolution) != 0 && std::isfinite(resolution) && resolution > 0.0f) {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
        if (unit == RESUNIT_INCH)
            document.resolution = resolution;
        else if (unit == RESUNIT_CENTIMETER)
            document.resolution = static_cast<double>(resolution) * 2.54;
    }
    // The rest is parsed from the whole file, not from libtiff's current directory, so it is done
    // once, for the first page.
    if (!exif)
        return true;
#ifdef _WIN32
    struct _stati64 status {};
    if (::_fstati64(descriptor, &status) != 0)
        return false;
#else
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return false;
#endif
    // Reads through the descriptor, hence no memory pointer; writeTiff builds the opposite kind,
    // memory with descriptor -1. The other metadata is parsed whether or not EXIF data was found.
    const ByteSource file{nullptr, descriptor, static_cast<std::uint64_t>(status.st_size)};
    TiffExif found;
    if (parseTiffExif(file, found))
        document.exif = buildExifBlock(found);
    parseTiffMetadata(file, document.metadata);
    return true;
}

// Reads the current directory into the document; the first page also takes the file's EXIF data.
bool readPage(TiffFile& file, const ReadSource& source, bool first, Document& document, std::string& problem)
{
    const int descriptor = source.descriptor;
    TIFF* tiff = file.tiff;

    TiffLayout layout;
    std::uint16_t bits = 1;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t photometric = 0;
    std::uint16_t planarConfig = PLANARCONFIG_CONTIG;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint32_t subfileType = 0;
    // The size has no default and must be there. The fields read with TIFFGetFieldDefaulted get
    // the standard's default when the tag is absent, and an absent subfile type leaves 0, an
    // ordinary full image.
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width) == 0 ||
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height) == 0) {
        problem = "the file does not give the image size";
        return false;
    }
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planarConfig);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tiff, TIFFTAG_SUBFILETYPE, &subfileType);
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) == 0) {
        problem = "the file does not say how its samples are to be read (no photometric interpretation)";
        return false;
    }
    if ((subfileType & FILETYPE_REDUCEDIMAGE) != 0) {
        problem = first ? "the first image in the file is a reduced-size preview (raw camera files are not supported)"
                        : "it is a reduced-size preview";
        return false;
    }
    // The a and b samples of CIELAB are signed by nature, so some files declare signed integers.
    // They are accepted for Lab alone and brought to offset form further down.
    const bool lab = photometric == PHOTOMETRIC_CIELAB || photometric == PHOTOMETRIC_ICCLAB;
    if (sampleFormat == SAMPLEFORMAT_IEEEFP) {
        problem = std::to_string(bits) + "-bit floating-point samples are not supported";
        return false;
    }
    if (sampleFormat != SAMPLEFORMAT_UINT && !(lab && sampleFormat == SAMPLEFORMAT_INT)) {
        problem = "signed or complex samples are not supported";
        return false;
    }
    // Tested before the general depth check so that a 1- or 4-bit palette file gets the message
    // about palettes, and a 16-bit one is refused too.
    if (photometric == PHOTOMETRIC_PALETTE && bits != 8) {
        problem = std::to_string(bits) + "-bit palette images are not supported (only 8 bits)";
        return false;
    }
    if (bits != 8 && bits != 16) {
        problem = std::to_string(bits) + "-bit samples are not supported (only 8 and 16 bits)";
        return false;
    }
    if (TIFFIsCODECConfigured(compression) == 0) {
        problem = "TIFF compression method " + std::to_string(compression) + " is not supported";
        return false;
    }

    // What the document becomes and how many colour samples the file holds are kept apart because
    // a palette image has one index per pixel but turns into three-channel RGB. Grey and palette
    // images keep the 1 set here.
    ImageMode mode = ImageMode::grey;
    std::int32_t colourInFile = 1;
    switch (photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
        break;
    case PHOTOMETRIC_PALETTE:
        mode = ImageMode::rgb;
        break;
    case PHOTOMETRIC_RGB:
        mode = ImageMode::rgb;
        colourInFile = 3;
        break;
    case PHOTOMETRIC_SEPARATED: {
        std::uint16_t inkSet = INKSET_CMYK;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkSet);
        if (inkSet != INKSET_CMYK) {
            problem = "separations other than CMYK are not supported";
            return false;
        }
        mode = ImageMode::cmyk;
        colourInFile = 4;
        break;
    }
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
        mode = ImageMode::lab;
        colourInFile = 3;
        break;
    // The order of the tests matters: the colour mode is a setting of the JPEG codec, unknown to
    // libtiff under other compressions. It also has to be set before sizes are asked for, because
    // libtiff then counts full RGB samples, as decodeSamples expects. Each call of readPage sets
    // it again for its directory.
    case PHOTOMETRIC_YCBCR:
        // libtiff converts YCbCr to RGB only inside its JPEG codec.
        if (compression != COMPRESSION_JPEG || bits != 8 ||
            TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) == 0) {
            problem = "YCbCr images are supported only with JPEG compression";
            return false;
        }
        mode = ImageMode::rgb;
        colourInFile = 3;
        break;
    default:
        problem = "photometric interpretation " + std::to_string(photometric) + " is not supported";
        return false;
    }
    // Signed, so that too few samples show as a negative number. An RGB file with 5 samples per
    // pixel has 2 extra ones.
    const std::int32_t extra = layout.samples - colourInFile;
    if (extra < 0) {
        problem = "the file has " + std::to_string(layout.samples) + " samples per pixel, too few for " +
                  modeName(mode);
        return false;
    }
    if (photometric == PHOTOMETRIC_PALETTE && extra > 0) {
        problem = "palette images with extra samples are not supported";
        return false;
    }
    layout.sampleBytes = static_cast<std::uint16_t>(bits / 8);
    // A single plane is treated as contiguous, which lets decodeSamples decode straight into the
    // target.
    layout.separatePlanes = planarConfig == PLANARCONFIG_SEPARATE && layout.samples > 1;
    problem = shapeProblem(mode, bits, layout.width, layout.height, 0, extra);
    if (!problem.empty())
        return false;
    // Counts the samples as the file holds them. For a palette that is one byte per pixel,
    // although the document will hold three.
    const std::uint64_t decoded =
        std::uint64_t{layout.width} * layout.height * layout.samples * layout.sampleBytes;
    if (!holdsTheImage(tiff, compression, source.size, decoded, layout, problem) ||
        !shapeForReading(document, mode, bits, layout.width, layout.height, extra, source.options, problem))
        return false;
    // Only the first page's compression is kept. compressionFor uses it when saving with the
    // source's compression, and writeTiff then applies that one choice to every page.
    if (first)
        document.encoding.tiffCompression = compression;
    // A header-only read ends here with shape and metadata but no samples. readTiff uses it to
    // learn a further page's size before decoding it.
    if (!source.options.pixels) {
        readMetadata(descriptor, tiff, first, document);
        return true;
    }

    // Indices are decoded into a buffer of their own, since the document's pixels are three times
    // as large and are filled from it afterwards. For other images this stays empty, which is how
    // the target is chosen below.
    std::vector<std::uint8_t> indices;
    if (photometric == PHOTOMETRIC_PALETTE)
        indices.resize(std::size_t{layout.width} * layout.height);
    if (!decodeSamples(file, layout, indices.empty() ? document.pixels.data() : indices.data(), problem))
        return false;

    if (photometric == PHOTOMETRIC_PALETTE) {
        std::uint16_t* red = nullptr;
        std::uint16_t* green = nullptr;
        std::uint16_t* blue = nullptr;
        if (TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) == 0 || red == nullptr || green == nullptr ||
            blue == nullptr) {
            problem = "the palette image has no colour map";
            return false;
        }
        expandPalette(document, indices, red, green, blue);
    }

    const std::size_t sampleBytes = layout.sampleBytes;
    const std::size_t planes = static_cast<std::size_t>(document.planes());
    // Changes one channel in every pixel and leaves the others. Channel 1 of 16-bit RGB is at byte
    // offsets 2, 8, 14 and so on. `change` works on a wider integer and its result is cut back to
    // the sample size.
    const auto eachSample = [&](std::int32_t channel, auto change) {
        for (std::size_t at = static_cast<std::size_t>(channel) * sampleBytes; at < document.pixels.size();
             at += planes * sampleBytes) {
            if (sampleBytes == 2)
                storeSample(&document.pixels[at], static_cast<std::uint16_t>(change(loadSample(&document.pixels[at]))));
            else
                document.pixels[at] = static_cast<std::uint8_t>(change(document.pixels[at]));
        }
    };
    const std::uint32_t topBit = sampleBytes == 2 ? 0x8000u : 0x80u;
    const std::uint32_t topValue = sampleBytes == 2 ? 0xFFFFu : 0xFFu;
    // Only the grey channel is inverted, so 0 becomes 255 in 8 bits; extra samples do not follow
    // the min-is-white rule.
    if (photometric == PHOTOMETRIC_MINISWHITE)
        eachSample(0, [topValue](std::uint32_t value) { return topValue - value; });
    // In 8 bits, -128 is stored as 0x80 and becomes 0, 0 becomes 128, and 127 becomes 255. ICC Lab
    // is left out because flipping it would shift values that are already right.
    if (photometric == PHOTOMETRIC_CIELAB)
        for (std::int32_t channel = 1; channel <= 2; ++channel)
            eachSample(channel, [topBit](std::uint32_t value) { return value ^ topBit; });

    // Only the first extra sample is considered, and it sits right after the colour, so its
    // channel number equals the number of colour channels. CMYK and Lab are not divided.
    std::uint16_t extraCount = 0;
    std::uint16_t* extraTypes = nullptr;
    if (extra > 0 && (mode == ImageMode::grey || mode == ImageMode::rgb) &&
        TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) != 0 && extraCount > 0 &&
        extraTypes != nullptr && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA)
        divideOutAlpha(document, document.colourChannels);

    // Has to be the last change to the pixels: the inversion, the bit flip and the alpha division
    // above all count on the full 0..65535 range. It covers the extra channels too.
    if (document.depth == 16)
        for (std::size_t at = 0; at + 1 < document.pixels.size(); at += 2)
            storeSample(&document.pixels[at], fileSampleToDocument(loadSample(&document.pixels[at])));

    readMetadata(descriptor, tiff, first, document);
    return true;
}

} // namespace

// The first page fills `document`, and its failure fails the read. Further pages are optional: one
// that cannot be read is counted and passed over. `file` closes itself on every way out.
bool readTiff(const ReadSource& source, const std::string& path, Document& document, std::string& problem)
{
    TiffFile file;
    // The `m` in the mode turns off memory mapping, so libtiff reads through the descriptor and a
    // file cut short while in use gives a read error, not a memory fault.
    if (!file.open(source.descriptor, path.c_str(), "rm", problem) || !readPage(file, source, true, document, problem))
        return false;
    if (!source.options.pixels)
        return true;
    const tdir_t count = TIFFNumberOfDirectories(file.tiff);
    if (count <= 1)
        return true;
    // The further pages share the pixel limit with the first; each is looked at before it is read.
    auto others = std::make_shared<OtherPages>();
    // The same source with pixels switched off, for the first of the two passes over each further
    // page.
    ReadSource header = source;
    header.options.pixels = false;
    const std::uint64_t limit = source.options.maximumPixels;
    std::uint64_t used = std::uint64_t(document.width) * static_cast<std::uint64_t>(document.height);
    for (tdir_t index = 1; index < count; ++index) {
        // The handler keeps the first error it gets, so without this a later page would be
        // reported with an earlier page's message.
        file.messages.error.clear();
        Document page;
        std::string reason;
        if (TIFFSetDirectory(file.tiff, index) == 0) {
            reason = file.said("the directory cannot be read");
        } else if (readPage(file, header, false, page, reason)) {
            const std::uint64_t pixels = std::uint64_t(page.width) * static_cast<std::uint64_t>(page.height);
            // Comparing with what remains avoids an overflowing sum. With a limit of 100 million
            // and a first page of 60 million, a page of 50 million is refused, but a later one of
            // 30 million still fits, as only accepted pages add to `used`.
            if (pixels > limit - used) {
                reason = "the pages together are larger than the limit of " + std::to_string(limit) +
                         " pixels; --max-pixels raises it";
            } else if (readPage(file, source, false, page, reason)) {
                used += pixels;
                others->pages.push_back(std::move(page));
                continue;
            }
        }
        // All failures are counted but only the first is described. Directories count from 0 and
        // the message from 1, so index 1 is reported as page 2.
        if (others->unreadable++ == 0)
            others->unreadableProblem = "page " + std::to_string(index + 1) + ": " + reason;
    }
    // Set even when no further page could be read, so that the count of unreadable pages still
    // reaches the caller.
    document.otherPages = std::move(others);
    return true;
}

namespace {

// The compression a page is written with: the option's, or for `source` the source TIFF's when it
// is one of those the option offers, else LZW.
std::uint16_t compressionFor(const Document& document, const WriteOptions& options)
{
    // Every explicit choice returns at once; only `source` falls through to the second switch.
    // There both Deflate codes are written as the Adobe one, and a method that is not offered for
    // writing, such as JPEG, turns into LZW.
    switch (options.tiffCompression) {
    case TiffCompression::none: return COMPRESSION_NONE;
    case TiffCompression::lzw: return COMPRESSION_LZW;
    case TiffCompression::deflate: return COMPRESSION_ADOBE_DEFLATE;
    case TiffCompression::zstd: return COMPRESSION_ZSTD;
    case TiffCompression::source: break;
    }
    switch (document.encoding.tiffCompression) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_ZSTD:
        return static_cast<std::uint16_t>(document.encoding.tiffCompression);
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return COMPRESSION_ADOBE_DEFLATE;
    default:
        return COMPRESSION_LZW;
    }
}

// The metadata of the first page: the XMP packet, IPTC data and image resource blocks.
void setMetadataTags(TIFF* tiff, const Document& document)
{
    const Metadata& metadata = document.metadata;
    // The vector may end with this statement because libtiff copies the bytes when the tag is set.
    // The same holds for the other tags below.
    if (const std::vector<std::uint8_t> xmp = describedXmp(document); !xmp.empty())
        TIFFSetField(tiff, TIFFTAG_XMLPACKET, static_cast<std::uint32_t>(xmp.size()), xmp.data());
    if (const std::size_t length = iptcLength(metadata.iptc); length > 0) {
        std::vector<std::uint8_t> iptc(metadata.iptc.begin(), metadata.iptc.begin() + static_cast<std::ptrdiff_t>(length));
        // Padded with zeros to a multiple of 4, as the tag may have to be given in 32-bit units:
        // 10 bytes become 12, or 3 words. The count passed to libtiff is in words or bytes to
        // match the type.
        iptc.resize((iptc.size() + 3) / 4 * 4, 0);
        // Some libtiff versions take this tag as bytes, older ones as 32-bit numbers that they
        // swap for a file of the other byte order; swapped first, the bytes reach the file as
        // they are.
        const TIFFField* field = TIFFFieldWithTag(tiff, TIFFTAG_RICHTIFFIPTC);
        if (field != nullptr && TIFFFieldDataType(field) == TIFF_LONG) {
            std::vector<std::uint32_t> words(iptc.size() / 4);
            std::memcpy(words.data(), iptc.data(), iptc.size());
            if (TIFFIsByteSwapped(tiff))
                TIFFSwabArrayOfLong(words.data(), static_cast<tmsize_t>(words.size()));
            TIFFSetField(tiff, TIFFTAG_RICHTIFFIPTC, static_cast<std::uint32_t>(words.size()), words.data());
        } else {
            TIFFSetField(tiff, TIFFTAG_RICHTIFFIPTC, static_cast<std::uint32_t>(iptc.size()), iptc.data());
        }
    }
    if (const std::vector<std::uint8_t> blocks = imageResources(metadata); !blocks.empty())
        TIFFSetField(tiff, tiffTagImageResources, static_cast<std::uint32_t>(blocks.size()), blocks.data());
}

} // namespace

// An empty string means the document can be written. writeTiff uses this to choose which further
// pages go along.
std::string tiffWriteProblem(const Document& document, const WriteOptions& options)
{
    if (document.mode != ImageMode::grey && document.mode != ImageMode::rgb && document.mode != ImageMode::cmyk &&
        document.mode != ImageMode::lab)
        return std::string(modeName(document.mode)) + " documents cannot be saved as TIFF";
    // Which codecs exist depends on how libtiff was built, ZSTD above all, so this asks at run
    // time. The temporary string behind c_str() lives until the whole expression has been joined.
    if (const std::uint16_t compression = compressionFor(document, options); TIFFIsCODECConfigured(compression) == 0)
        return std::string("this build's libtiff cannot write ") +
               (compression == COMPRESSION_ZSTD ? "ZSTD" : std::to_string(compression).c_str()) + " compression";
    return {};
}

namespace {

// Writes one page as a directory of its own: the first with the EXIF data and the other metadata,
// pages of a multi-page file numbered.
bool writePage(TiffFile& file, const Document& document, std::uint16_t compression, const TiffExif* exif,
               std::uint16_t page, std::uint16_t pages, std::string& problem)
{
    // libtiff needs this order: the tags that describe the image, then the rows from top to
    // bottom, then TIFFWriteDirectory, which ends the page and leaves the handle ready for the
    // next.
    TIFF* tiff = file.tiff;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    if (document.mode == ImageMode::rgb)
        photometric = PHOTOMETRIC_RGB;
    else if (document.mode == ImageMode::cmyk)
        photometric = PHOTOMETRIC_SEPARATED;
    else if (document.mode == ImageMode::lab)
        photometric = PHOTOMETRIC_CIELAB;
    const std::size_t rowBytes = document.rowBytes();
    // A row longer than the wanted size gets a strip of its own, and a small image ends up as one
    // strip. The inner max avoids dividing by 0; clamp needs a height of at least 1.
    const auto rowsPerStrip = static_cast<std::uint32_t>(
        std::clamp<std::size_t>(stripBytesWanted / std::max<std::size_t>(rowBytes, 1), 1,
                                static_cast<std::size_t>(document.height)));
    if (pages > 1) {
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        // Page numbers count from 0 and are followed by the total.
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, page, pages);
    }
    // TIFFSetField takes variable arguments, so the compiler does not convert them. The casts here
    // and below give libtiff the types it reads for each tag; another width could be misread.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(document.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(document.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(document.depth));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(document.planes()));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
    if (document.mode == ImageMode::cmyk)
        TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
    if (document.extraChannels > 0) {
        // The first extra channel is declared as alpha that is not multiplied into the colour, the
        // form readPage leaves it in. Reading the file back therefore does not divide by it a
        // second time.
        std::vector<std::uint16_t> types(static_cast<std::size_t>(document.extraChannels), EXTRASAMPLE_UNSPECIFIED);
        types[0] = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(types.size()), types.data());
    }
    // Must come before the predictor, a tag libtiff knows only once a codec that supports it has
    // been chosen.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    if (compression != COMPRESSION_NONE)
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    // A missing or unusable resolution is written as 72 per inch.
    const double resolution = std::isfinite(document.resolution) && document.resolution > 0.0 ? document.resolution : 72.0;
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, resolution);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, resolution);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (!document.icc.empty())
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(document.icc.size()), document.icc.data());
    if (exif != nullptr) {
        for (const TiffEntry& entry : exif->imageTags) {
            // Orientation is the one kept tag that is not text, whatever type the source gave it.
            if (entry.tag != tagOrientation && entry.type == tiffTypeAscii && !entryText(entry).empty())
                TIFFSetField(tiff, entry.tag, entryText(entry).c_str());
            else if (entry.tag == tagOrientation && entry.type == tiffTypeShort && entry.count == 1) {
                // The value's bytes are still in the order of the EXIF data they came from:
                // orientation 6 is 00 06 in big-endian data and 06 00 in little-endian.
                const int orientation = exif->bigEndian ? (entry.value[0] << 8) | entry.value[1]
                                                        : (entry.value[1] << 8) | entry.value[0];
                // libtiff refuses the file for a value outside 1..8; such a value says nothing.
                if (orientation >= ORIENTATION_TOPLEFT && orientation <= ORIENTATION_LEFTBOT)
                    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
            }
        }
        // Placeholders that appendExifDirectories points at the directories it appends.
        if (!exif->exifTags.empty())
            TIFFSetField(tiff, TIFFTAG_EXIFIFD, std::uint64_t{0});
        if (!exif->gpsTags.empty())
            TIFFSetField(tiff, TIFFTAG_GPSIFD, std::uint64_t{0});
        setMetadataTags(tiff, document);
    }

    // Rows go through a copy because the document is const and the samples need converting, and
    // also because libtiff's horizontal predictor may change the buffer it is given.
    std::vector<std::uint8_t> row(rowBytes);
    const bool lab = document.mode == ImageMode::lab;
    const std::size_t planes = static_cast<std::size_t>(document.planes());
    for (std::int32_t y = 0; y < document.height; ++y) {
        const std::uint8_t* source = document.pixels.data() + static_cast<std::size_t>(y) * rowBytes;
        if (document.depth == 8) {
            std::memcpy(row.data(), source, rowBytes);
            // Visits one pixel at a time and flips a and b only. Flipping the same bit twice
            // restores the value, so this is exactly the step readPage makes.
            if (lab)
                for (std::size_t at = 0; at < rowBytes; at += planes) {
                    row[at + 1] ^= 0x80u;
                    row[at + 2] ^= 0x80u;
                }
        } else {
            for (std::size_t at = 0; at < rowBytes; at += 2) {
                // Scaled to the full range first, since the flipped bit is the top one of the
                // file's 16 bits; the reverse of the order in readPage.
                std::uint16_t value = documentSampleToFile(loadSample(source + at));
                // Byte offset to channel: with 4 planes, offset 10 is sample 5, which is channel 1
                // of the second pixel.
                const std::size_t channel = (at / 2) % planes;
                if (lab && (channel == 1 || channel == 2))
                    value ^= 0x8000u;
                storeSample(&row[at], value);
            }
        }
        // Rows must come in order, as libtiff compresses them into the current strip and cannot go
        // back within it.
        if (TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) < 0) {
            problem = file.said("cannot write the image data");
            return false;
        }
    }
    // Also writes out the last strip still held in memory, so a full disk may show up only here.
    if (TIFFWriteDirectory(tiff) == 0) {
        problem = file.said("cannot write the TIFF directory");
        return false;
    }
    return true;
}

} // namespace

bool writeTiff(int descriptor, const Document& document, const WriteOptions& options, std::string& problem)
{
    // Stays empty when there is no EXIF structure to write. It outlives the pages because its
    // image tags go into the first one and its directories are appended at the very end.
    TiffExif exif;
    const std::vector<std::uint8_t> structure = describedExif(document);
    if (!structure.empty())
        parseTiffExif(ByteSource{structure.data(), -1, structure.size()}, exif);

    // The other pages of the file the document came from follow it unchanged.
    std::vector<const Document*> pages{&document};
    if (document.otherPages != nullptr)
        for (const Document& page : document.otherPages->pages)
            if (documentProblem(page).empty() && tiffWriteProblem(page, options).empty())
                pages.push_back(&page);
    // TIFF stores page numbers and their total in 16 bits, so 65535 pages is the most that can be
    // numbered. The narrowing of the count further down relies on this.
    if (pages.size() > 0xFFFF)
        pages.resize(0xFFFF);
    std::uint64_t pixelBytes = 0;
    for (const Document* page : pages)
        pixelBytes += page->pixels.size();

    // Classic TIFF ends at 4 GiB; large documents go to BigTIFF before compression could fail them.
    const bool bigTiff = pixelBytes > (std::uint64_t{2} << 30);
    // Gives `wl`, `wb`, `wl8` or `wb8`: for a classic file the third character is already the
    // ending zero. The file takes the byte order of the EXIF data.
    const char mode[4] = {'w', exif.bigEndian ? 'b' : 'l', bigTiff ? '8' : '\0', '\0'};
    TiffFile file;
    if (!file.open(descriptor, "temporary file", mode, problem))
        return false;
    const auto count = static_cast<std::uint16_t>(pages.size());
    // Chosen once, from the main document, and used for all pages.
    const std::uint16_t compression = compressionFor(document, options);
    // Only the first page gets the EXIF pointer, which in writePage also decides whether the XMP,
    // IPTC and resource tags are written.
    for (std::uint16_t page = 0; page < count; ++page)
        if (!writePage(file, *pages[page], compression, page == 0 ? &exif : nullptr, page, count, problem))
            return false;
    // libtiff has to finish with the file before the EXIF directories are appended, or its late
    // writes could collide with them. It worked on a duplicate, so `descriptor` is still open for
    // the next step.
    if (!file.close(problem))
        return false;
    return appendExifDirectories(descriptor, exif, problem);
}

} // namespace maridex::editor::detail
