// The image file tests' helpers: scratch folders, pattern documents, EXIF and ICC fixtures, and
// direct libtiff and libpng access.
#include "tests/support/image_test_support.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <random>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace maridex::editor::test_support {
namespace {

// Appends the low `size` bytes of the value, at most 8. With size 2, 0x0102 goes out as 01 02 in
// big-endian order and as 02 01 in little-endian.
void put(std::vector<std::uint8_t>& out, std::size_t size, std::uint64_t value, bool bigEndian)
{
    for (std::size_t index = 0; index < size; ++index) {
        const std::size_t shift = 8 * (bigEndian ? size - 1 - index : index);
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFFu));
    }
}

// The reverse of put: takes the most significant byte first, wherever the byte order places it. It
// checks no bounds, so callers make sure that at + size lies inside the bytes.
std::uint64_t get(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size, bool bigEndian)
{
    std::uint64_t value = 0;
    for (std::size_t index = 0; index < size; ++index)
        value = (value << 8) | bytes[at + (bigEndian ? index : size - 1 - index)];
    return value;
}

// The offset of a directory and the byte order, following the Exif or GPS pointer when asked.
std::optional<std::size_t> findDirectory(std::span<const std::uint8_t> tiff, Directory directory, bool& bigEndian)
{
    // The header takes eight bytes: the doubled order mark, a two-byte number that is not checked
    // here, and the offset of the first directory.
    if (tiff.size() < 8 || !(tiff[0] == tiff[1] && (tiff[0] == 'I' || tiff[0] == 'M')))
        return std::nullopt;
    bigEndian = tiff[0] == 'M';
    const std::uint64_t first = get(tiff, 4, 4, bigEndian);
    // The offset is returned unchecked; tiffEntryOffset compares it with the block's size before
    // reading there.
    if (directory == Directory::image)
        return first;
    // The thumbnail's directory is the second in the chain, and its offset follows the last entry
    // of the first. With the first at 8 and three entries, end is 8 + 2 + 36 = 46.
    if (directory == Directory::thumbnail) {
        if (first + 2 > tiff.size())
            return std::nullopt;
        // Both offsets are inside the block, so they fit a size_t.
        const std::uint64_t end = first + 2 + get(tiff, static_cast<std::size_t>(first), 2, bigEndian) * 12;
        if (end + 4 > tiff.size())
            return std::nullopt;
        const std::uint64_t next = get(tiff, static_cast<std::size_t>(end), 4, bigEndian);
        // A zero offset ends the chain, so there is no thumbnail directory.
        return next == 0 ? std::nullopt : std::optional<std::size_t>(next);
    }
    // The tags in the image directory that point to the Exif and the GPS directory.
    const std::uint16_t pointer = directory == Directory::exif ? 34665 : 34853;
    // This comes back into findDirectory through tiffEntryOffset, but with Directory::image, which
    // returns above, so the recursion goes one level deep.
    const auto value = tiffValue(tiff, Directory::image, pointer);
    if (!value || value->size() != 4)
        return std::nullopt;
    return static_cast<std::size_t>(get(*value, 0, 4, bigEndian));
}

// Drops the six bytes that precede the TIFF structure in a JPEG's Exif segment. The result is a
// view into the same memory, which lets tiffEntryOffset get the prefix length by subtracting
// pointers.
std::span<const std::uint8_t> withoutPrefix(std::span<const std::uint8_t> block)
{
    if (block.size() >= 6 && std::memcmp(block.data(), "Exif\0\0", 6) == 0)
        return block.subspan(6);
    return block;
}

} // namespace

Document patternDocument(ImageMode mode, std::int32_t depth, std::int32_t width, std::int32_t height,
                         std::int32_t extraChannels, bool smooth, std::uint32_t seed)
{
    Document document;
    std::string problem;
    // A mode for which colourChannelsOf gives 0 has no fixed number of colour channels, so two are
    // asked for.
    const std::int32_t colour = colourChannelsOf(mode) == 0 ? 2 : 0;
    // For a refused shape the document goes back without samples being set here, and the reason is
    // dropped.
    if (!shapeDocument(document, mode, depth, width, height, extraChannels, problem, colour))
        return document;
    // The standard fixes the numbers of mt19937, and they are reduced by a plain remainder, so a
    // seed gives the same picture with every standard library.
    std::mt19937 random(seed);
    const std::uint32_t top = depth == 16 ? 32768 : 255;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            for (std::int32_t channel = 0; channel < document.planes(); ++channel) {
                std::uint32_t value;
                if (smooth) {
                    // Even planes rise from left to right and odd ones from top to bottom, so
                    // swapped neighbouring planes show up in a comparison.
                    const std::uint32_t along = static_cast<std::uint32_t>(channel % 2 == 0 ? x : y);
                    const std::uint32_t span = static_cast<std::uint32_t>(channel % 2 == 0 ? width : height);
                    // At x = 50 of width 100, plane 2 gets 40 + 80 + 20 = 140, which the next line
                    // turns into 17990 at 16 bits.
                    value = 40 + (along * 160) / span + static_cast<std::uint32_t>(channel) * 10;
                    value = value * top / 255;
                } else {
                    value = static_cast<std::uint32_t>(random() % (top + 1));
                }
                document.setSample(x, y, channel, value);
            }
    return document;
}

// The focal length comes in tenths of a millimetre and is stored over 10: 500 reads as 500/10, or
// 50 mm. The f-number is 28/10.
std::vector<std::uint8_t> cameraExif(bool bigEndian, std::uint32_t focalLengthTenths)
{
    return tiffStructure(bigEndian, {
        .ifd0 = {ascii(271, cameraMake), ascii(272, cameraModel), shortValue(274, 1, bigEndian)},  // Orientation
        .exif = {rational(33437, 28, 10, bigEndian),                  // FNumber
                 ascii(36867, cameraDate),                            // DateTimeOriginal
                 rational(37386, focalLengthTenths, 10, bigEndian)},  // FocalLength
        .gps = {Field{0, 1, 4, {2, 3, 0, 0}}},                        // GPSVersionID
    });
}

// Writes the size into both the image and the Exif directory, the width as a 32-bit and the height
// as a 16-bit number, so a reader has to cope with both types.
std::vector<std::uint8_t> sizedExif(bool bigEndian, std::uint32_t width, std::uint32_t height,
                                    const std::vector<std::uint8_t>& thumbnail)
{
    // The height has to fit 16 bits; 70000 would be stored as 4464.
    const auto shortHeight = static_cast<std::uint16_t>(height);
    TiffDirectories directories{
        .ifd0 = {longValue(256, width, bigEndian), shortValue(257, shortHeight, bigEndian), ascii(271, cameraMake)},
        .exif = {longValue(40962, width, bigEndian), shortValue(40963, shortHeight, bigEndian)},
    };
    // The second directory is filled in just when there is a thumbnail. It gives the compression,
    // where the JPEG data lie and how long they are.
    if (!thumbnail.empty())
        directories.ifd1 = {shortValue(259, 6, bigEndian),  // Compression: JPEG
                            dataPointer(513, thumbnail),     // JPEGInterchangeFormat
                            longValue(514, static_cast<std::uint32_t>(thumbnail.size()), bigEndian)};
    return tiffStructure(bigEndian, directories);
}

// Tells 16-bit from 32-bit numbers by the length of the value, not by its type, so two single
// bytes would be read as one number too.
std::optional<std::uint32_t> tiffNumber(std::span<const std::uint8_t> block, Directory directory, std::uint16_t tag)
{
    const auto value = tiffValue(block, directory, tag);
    const std::span<const std::uint8_t> tiff = withoutPrefix(block);
    // A value that was found proves that the block has a header, so reading tiff[0] further down
    // is in range.
    if (!value || (value->size() != 2 && value->size() != 4))
        return std::nullopt;
    return static_cast<std::uint32_t>(get(*value, 0, value->size(), tiff[0] == 'M'));
}

// Finds the 12-byte entry of a tag. The offset counts from the start of the block as passed, Exif
// prefix included, so a test can use it directly to change bytes in that block.
std::optional<std::size_t> tiffEntryOffset(std::span<const std::uint8_t> block, Directory directory,
                                           std::uint16_t tag)
{
    const std::span<const std::uint8_t> tiff = withoutPrefix(block);
    bool bigEndian = false;
    const auto at = findDirectory(tiff, directory, bigEndian);
    if (!at || *at + 2 > tiff.size())
        return std::nullopt;
    const std::size_t count = static_cast<std::size_t>(get(tiff, *at, 2, bigEndian));
    // The whole entry table must lie inside the block, which spares the loop a check per entry.
    if (*at + 2 + count * 12 > tiff.size())
        return std::nullopt;
    for (std::size_t index = 0; index < count; ++index) {
        const std::size_t entry = *at + 2 + index * 12;
        // The first entry with the tag wins if there are duplicates. The prefix length, 0 or 6, is
        // added on return.
        if (get(tiff, entry, 2, bigEndian) == tag)
            return entry + (tiff.data() - block.data());
    }
    return std::nullopt;
}

// Returns the raw bytes of a value, still in the block's byte order; tiffNumber and tiffRational
// decode them.
std::optional<std::vector<std::uint8_t>> tiffValue(std::span<const std::uint8_t> block, Directory directory,
                                                   std::uint16_t tag)
{
    const std::span<const std::uint8_t> tiff = withoutPrefix(block);
    const auto found = tiffEntryOffset(block, directory, tag);
    if (!found)
        return std::nullopt;
    const bool bigEndian = tiff[0] == 'M';
    // Takes the prefix length off again, since the reads below index the block without its prefix.
    const std::size_t entry = *found - static_cast<std::size_t>(tiff.data() - block.data());
    // Bytes per element by TIFF type number: 3, a SHORT, takes 2 and 5, a RATIONAL, takes 8. There
    // is no type 0.
    static constexpr std::size_t sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    const std::size_t type = static_cast<std::size_t>(get(tiff, entry + 2, 2, bigEndian));
    // The product is 64 bits wide, so a 32-bit count times 8 cannot overflow. An unknown type
    // gives 0 and is turned down below.
    const std::uint64_t bytes = get(tiff, entry + 4, 4, bigEndian) * (type < std::size(sizes) ? sizes[type] : 0);
    if (bytes == 0 || bytes > tiff.size())
        return std::nullopt;
    // Up to four bytes sit in the entry itself, at its byte 8; for a longer value those four bytes
    // hold its offset. A single SHORT is read in place, a RATIONAL through the offset.
    const std::size_t from = bytes <= 4 ? entry + 8 : static_cast<std::size_t>(get(tiff, entry + 8, 4, bigEndian));
    if (from + bytes > tiff.size())
        return std::nullopt;
    return std::vector<std::uint8_t>(tiff.begin() + static_cast<std::ptrdiff_t>(from),
                                     tiff.begin() + static_cast<std::ptrdiff_t>(from + bytes));
}

// Gives numerator and denominator undivided, so a test can compare the exact pair, such as 28 and
// 10, and a zero denominator does no harm.
std::optional<std::pair<std::uint32_t, std::uint32_t>> tiffRational(std::span<const std::uint8_t> block,
                                                                    Directory directory, std::uint16_t tag)
{
    const auto value = tiffValue(block, directory, tag);
    const std::span<const std::uint8_t> tiff = withoutPrefix(block);
    // Eight bytes mean exactly one rational; an array of them gives nothing.
    if (!value || value->size() != 8 || tiff.empty())
        return std::nullopt;
    const bool bigEndian = tiff[0] == 'M';
    return std::pair{static_cast<std::uint32_t>(get(*value, 0, 4, bigEndian)),
                     static_cast<std::uint32_t>(get(*value, 4, 4, bigEndian))};
}

// Builds a 128-byte header, a tag count of zero and filler. `size` must be at least 132 for the
// length in the header to match, and colourSpace needs four characters, padded with spaces as in
// "RGB ".
std::vector<std::uint8_t> iccProfile(const char* colourSpace, std::size_t size)
{
    std::vector<std::uint8_t> profile;
    put(profile, 4, size, true);
    put(profile, 4, 0, true);                 // preferred module
    put(profile, 4, 0x02100000, true);        // version 2.1
    // A CMYK profile is marked as a printer's, others as a monitor's.
    const char* deviceClass = std::strcmp(colourSpace, "CMYK") == 0 ? "prtr" : "mntr";
    profile.insert(profile.end(), deviceClass, deviceClass + 4);
    profile.insert(profile.end(), colourSpace, colourSpace + 4);
    profile.insert(profile.end(), {'X', 'Y', 'Z', ' '});
    // The fields so far take 24 bytes; the zeros up to 36 bring the signature to the offset where
    // readers look for it. The resizes to 64 and 128 place the next fields in the same way.
    profile.resize(36, 0);
    profile.insert(profile.end(), {'a', 'c', 's', 'p'});
    profile.resize(64, 0);
    put(profile, 4, 0, true);                 // rendering intent
    // Fixed-point numbers with 16 fraction bits: 0xF6D6 is 63190 / 65536 = 0.9642, followed by 1.0
    // and 0.8249.
    put(profile, 4, 0x0000F6D6, true);        // D50 illuminant
    put(profile, 4, 0x00010000, true);
    put(profile, 4, 0x0000D32D, true);
    profile.resize(128, 0);
    put(profile, 4, 0, true);                 // no tags
    // The filler depends on the position, byte 132 being 927 mod 256 = 159, so a profile that is
    // cut or shifted on its way does not compare equal.
    for (std::size_t index = profile.size(); index < size; ++index)
        profile.push_back(static_cast<std::uint8_t>(index * 7 + 3));
    return profile;
}

// Writes a TIFF through libtiff with the layout's tags as given. From 8 bits up the samples come
// interleaved by pixel, also when the file is to hold separate planes; below 8 bits they are rows
// already packed.
bool writeRawTiff(const std::string& path, const RawTiff& layout, const std::vector<std::uint8_t>& samples)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr)
        return false;
    // libtiff wants the tags that shape the image before the first strip or tile is written.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, layout.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samplesPerPixel);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.planarConfig);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, layout.sampleFormat);
    if (!layout.extraSamples.empty())
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(layout.extraSamples.size()),
                     layout.extraSamples.data());
    if (!layout.colourMap.empty()) {
        // The map holds the reds, then the greens, then the blues. libtiff takes 2^bitsPerSample
        // entries from each of the three pointers, so 8 bits need 768 numbers.
        const std::size_t entries = layout.colourMap.size() / 3;
        TIFFSetField(tiff, TIFFTAG_COLORMAP, layout.colourMap.data(), layout.colourMap.data() + entries,
                     layout.colourMap.data() + 2 * entries);
    }
    if (!layout.xmp.empty())
        TIFFSetField(tiff, TIFFTAG_XMLPACKET, static_cast<std::uint32_t>(layout.xmp.size()), layout.xmp.data());
    if (!layout.iptc.empty()) {
        // Bytes or 32-bit numbers, as this libtiff declares the tag.
        std::vector<std::uint8_t> iptc = layout.iptc;
        // The tag may be declared as 32-bit numbers, so the data are padded to a multiple of four:
        // 10 bytes become 12, counted as 3 numbers or as 12 bytes.
        iptc.resize((iptc.size() + 3) / 4 * 4, 0);
        const TIFFField* field = TIFFFieldWithTag(tiff, TIFFTAG_RICHTIFFIPTC);
        const std::uint32_t count = static_cast<std::uint32_t>(
            field != nullptr && TIFFFieldDataType(field) == TIFF_LONG ? iptc.size() / 4 : iptc.size());
        TIFFSetField(tiff, TIFFTAG_RICHTIFFIPTC, count, iptc.data());
    }
    if (!layout.resources.empty())
        TIFFSetField(tiff, TIFFTAG_PHOTOSHOP, static_cast<std::uint32_t>(layout.resources.size()),
                     layout.resources.data());
    // These two settings belong to the JPEG codec and exist once the compression tag has been set
    // above. The colour mode lets RGB samples be passed even if the file stores YCbCr.
    if (layout.compression == COMPRESSION_JPEG) {
        TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 95);
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    const std::size_t sampleBytes = layout.bitsPerSample <= 8 ? 1 : layout.bitsPerSample / 8;
    const bool separate = layout.planarConfig == PLANARCONFIG_SEPARATE;
    // With separate planes a chunk holds one sample per pixel and the set of chunks is written
    // once per plane; otherwise a single pass carries the samples of a pixel together.
    const std::size_t planes = separate ? layout.samplesPerPixel : 1;
    const std::size_t chunkSamples = separate ? 1 : layout.samplesPerPixel;
    const std::size_t pixelBytes = layout.samplesPerPixel * sampleBytes;
    // One chunk (strip or tile) of one plane, padded with zeros outside the image.
    const auto chunk = [&](std::size_t left, std::size_t top, std::size_t width, std::size_t height, std::size_t plane) {
        // The buffer has the chunk's full size because libtiff writes whole tiles. With width 100
        // and tiles of 64, the second tile gets 36 columns and the rest stays zero.
        std::vector<std::uint8_t> bytes(width * height * chunkSamples * sampleBytes, 0);
        for (std::size_t row = 0; row < height && top + row < layout.height; ++row)
            for (std::size_t column = 0; column < width && left + column < layout.width; ++column)
                for (std::size_t sample = 0; sample < chunkSamples; ++sample)
                    std::memcpy(&bytes[((row * width + column) * chunkSamples + sample) * sampleBytes],
                                &samples[((top + row) * layout.width + left + column) * pixelBytes +
                                         (separate ? plane : sample) * sampleBytes],
                                sampleBytes);
        return bytes;
    };
    // After the first failure the && skips further writes, and the file is still closed below.
    bool written = true;
    if (layout.bitsPerSample < 8) {
        // Bit-packed rows are passed as they come.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.height);
        // libtiff takes a buffer that is not const and may change it, so it gets a copy.
        std::vector<std::uint8_t> copy = samples;
        written = TIFFWriteEncodedStrip(tiff, 0, copy.data(), static_cast<tmsize_t>(copy.size())) >= 0;
    } else if (layout.tiled) {
        // The TIFF format asks for tile sides that are multiples of 16.
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, layout.tileSide);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, layout.tileSide);
        for (std::size_t plane = 0; plane < planes; ++plane)
            for (std::uint32_t top = 0; top < layout.height; top += layout.tileSide)
                for (std::uint32_t left = 0; left < layout.width; left += layout.tileSide) {
                    std::vector<std::uint8_t> bytes = chunk(left, top, layout.tileSide, layout.tileSide, plane);
                    written = written && TIFFWriteTile(tiff, bytes.data(), left, top, 0,
                                                       static_cast<std::uint16_t>(plane)) >= 0;
                }
    } else {
        // rowsPerStrip has to be above zero, or the loop over the strips would not advance.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.rowsPerStrip);
        for (std::size_t plane = 0; plane < planes; ++plane)
            for (std::uint32_t top = 0; top < layout.height; top += layout.rowsPerStrip) {
                // The last strip may be shorter: 10 rows in strips of 4 make 4, 4 and 2.
                const std::size_t rows = std::min<std::size_t>(layout.rowsPerStrip, layout.height - top);
                std::vector<std::uint8_t> bytes = chunk(0, top, layout.width, rows, plane);
                // Strips are numbered through plane after plane: with 3 strips per plane, the
                // second strip of plane 1 is number 4.
                const std::uint32_t strip = TIFFComputeStrip(tiff, top, static_cast<std::uint16_t>(plane));
                written = written &&
                          TIFFWriteEncodedStrip(tiff, strip, bytes.data(), static_cast<tmsize_t>(bytes.size())) >= 0;
            }
    }
    // TIFFClose returns nothing, so the directory is written explicitly to learn whether that
    // worked.
    written = written && TIFFWriteDirectory(tiff) != 0;
    TIFFClose(tiff);
    return written;
}

// Reads the samples of files with interleaved strips. For tiles or separate planes it returns
// false, with the tags it looked up already in the layout.
bool readRawTiff(const std::string& path, RawTiff& layout, std::vector<std::uint8_t>& samples)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr)
        return false;
    // Starting afresh keeps values of an earlier file from standing in for tags that this one
    // lacks.
    layout = RawTiff{};
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height);
    // The Defaulted calls supply the TIFF default for a tag left out of the file, such as 1 sample
    // per pixel.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samplesPerPixel);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &layout.planarConfig);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &layout.compression);
    std::uint16_t extraCount = 0;
    std::uint16_t* extraTypes = nullptr;
    // The array belongs to libtiff, so it is copied before the file is closed.
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) != 0)
        layout.extraSamples.assign(extraTypes, extraTypes + extraCount);
    // A row is rounded up to whole bytes: 10 pixels of one bit take 2.
    const auto rowBytes = static_cast<std::size_t>(TIFFScanlineSize64(tiff));
    samples.assign(rowBytes * layout.height, 0);
    bool read = layout.planarConfig == PLANARCONFIG_CONTIG && !TIFFIsTiled(tiff);
    // Stops at the first row that fails; the rows after it stay zero.
    for (std::uint32_t row = 0; read && row < layout.height; ++row)
        read = TIFFReadScanline(tiff, &samples[row * rowBytes], row, 0) >= 0;
    TIFFClose(tiff);
    return read;
}

// True means that the file could be opened; a block it does not have stays empty.
bool readRawTiffMetadata(const std::string& path, RawTiffMetadata& metadata)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr)
        return false;
    metadata = RawTiffMetadata{};
    std::uint32_t count = 0;
    void* data = nullptr;
    // Copies from wherever `data` points at the time of the call, so it has to follow the
    // TIFFGetField that set it. The memory is libtiff's and goes with TIFFClose.
    const auto bytes = [&](std::size_t size) {
        const auto* from = static_cast<const std::uint8_t*>(data);
        return std::vector<std::uint8_t>(from, from + size);
    };
    if (TIFFGetField(tiff, TIFFTAG_XMLPACKET, &count, &data) != 0)
        metadata.xmp = bytes(count);
    if (TIFFGetField(tiff, TIFFTAG_RICHTIFFIPTC, &count, &data) != 0) {
        // Stored as LONGs or as bytes; libtiff gives the count in its own type's units.
        const TIFFField* field = TIFFFieldWithTag(tiff, TIFFTAG_RICHTIFFIPTC);
        const int unit = field != nullptr && TIFFFieldDataType(field) == TIFF_LONG ? 4 : 1;
        // The zeros that writeRawTiff adds as padding come back too: 10 bytes written are 12 here.
        metadata.iptc = bytes(std::size_t{count} * static_cast<std::size_t>(unit));
    }
    if (TIFFGetField(tiff, TIFFTAG_PHOTOSHOP, &count, &data) != 0)
        metadata.resources = bytes(count);
    TIFFClose(tiff);
    return true;
}

namespace {

// libpng requires that its error handler does not return. The jump lands at the setjmp of the
// encode or decode function that is running; the message is dropped.
[[noreturn]] void failRawPng(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quietRawPng(png_structp, png_const_charp) {}

// Does the part of writing that libpng may break off. The caller keeps ownership of the structures
// and the file, so it can release them whether this returns true or false.
bool encodeRawPng(png_structp png, png_infop info, std::FILE* file, const RawPng* layout, std::uint8_t* rows)
{
    // Has to come before the first libpng call here, since an error jumps back to this point and
    // returns false.
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, layout->width, layout->height, layout->bitDepth, layout->colourType,
                 layout->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Takes whole triples; one or two bytes left over at the end are ignored.
    for (std::size_t at = 0; at + 2 < layout->palette.size(); at += 3)
        palette.push_back(png_color{layout->palette[at], layout->palette[at + 1], layout->palette[at + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!layout->transparency.empty()) {
        png_color_16 grey{};
        grey.gray = layout->transparency[0];
        std::vector<png_byte> alpha(layout->transparency.begin(), layout->transparency.end());
        // A palette image takes one alpha per palette entry, counted from entry 0. Otherwise the
        // first number is passed as the grey level that counts as transparent.
        if (layout->colourType == PNG_COLOR_TYPE_PALETTE)
            png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
        else
            png_set_tRNS(png, info, nullptr, 0, &grey);
    }
    std::vector<png_text> texts(layout->texts.size());
    for (std::size_t index = 0; index < texts.size(); ++index) {
        const RawPngText& text = layout->texts[index];
        // An international text goes into an iTXt chunk and has its length in a field of its own.
        // The pointers borrow the layout's strings, which png_set_text copies.
        texts[index].compression = text.international ? PNG_ITXT_COMPRESSION_NONE : PNG_TEXT_COMPRESSION_NONE;
        texts[index].key = const_cast<char*>(text.key.c_str());
        texts[index].text = const_cast<char*>(text.text.c_str());
        if (text.international)
            texts[index].itxt_length = text.text.size();
        else
            texts[index].text_length = text.text.size();
    }
    if (!texts.empty())
        png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    // Writes the chunks that come before the pixels, so palette, transparency and texts must be
    // set by now.
    png_write_info(png, info);
    // Rows are packed and rounded up to whole bytes, so five 2-bit grey pixels take 2. The
    // caller's rows must have this stride, with 16-bit samples in big-endian order.
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> pointers;
    for (std::uint32_t row = 0; row < layout->height; ++row)
        pointers.push_back(rows + row * rowBytes);
    // Takes the whole picture at once because interlacing goes over the rows in several passes.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    return true;
}

bool decodeRawPngTexts(png_structp png, png_infop info, std::FILE* file, std::vector<RawPngText>* texts)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_init_io(png, file);
    // Reads to the end of the file, so texts stored after the pixels are found as well.
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_textp chunks = nullptr;
    int count = 0;
    png_get_text(png, info, &chunks, &count);
    for (int index = 0; index < count; ++index) {
        const png_text& chunk = chunks[index];
        // Both forms of iTXt, plain and compressed, count as international; tEXt and zTXt do not.
        // The kind also decides which length field holds the size.
        const bool international = chunk.compression == PNG_ITXT_COMPRESSION_NONE ||
                                   chunk.compression == PNG_ITXT_COMPRESSION_zTXt;
        texts->push_back({chunk.key, std::string(chunk.text, international ? chunk.itxt_length : chunk.text_length),
                          international});
    }
    return true;
}

bool decodeRawPng(png_structp png, png_infop info, std::FILE* file, std::vector<std::uint8_t>* bytes)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_init_io(png, file);
    png_read_info(png, info);
    // Accepts 16-bit grey without alpha and turns down the rest before the buffer is allocated.
    if (png_get_bit_depth(png, info) != 16 || png_get_color_type(png, info) != PNG_COLOR_TYPE_GRAY)
        return false;
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    bytes->assign(rowBytes * png_get_image_height(png, info), 0);
    for (std::size_t row = 0; row < png_get_image_height(png, info); ++row)
        png_read_row(png, bytes->data() + row * rowBytes, nullptr);
    return true;
}

} // namespace

bool writeRawPng(const std::string& path, const RawPng& layout, const std::vector<std::uint8_t>& rows)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failRawPng, quietRawPng);
    png_infop info = png_create_info_struct(png);
    // libpng takes row pointers that are not const, so the caller's rows are copied.
    std::vector<std::uint8_t> copy = rows;
    const bool written = encodeRawPng(png, info, file, &layout, copy.data());
    png_destroy_write_struct(&png, &info);
    // fclose stands first so that the file is closed even after a failed encoding. Its result
    // counts because the last buffered bytes may fail to reach the disk there.
    return std::fclose(file) == 0 && written;
}

bool readRawPngTexts(const std::string& path, std::vector<RawPngText>& texts)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failRawPng, quietRawPng);
    png_infop info = png_create_info_struct(png);
    // Cleared before reading, so texts from an earlier file do not remain if this one fails.
    texts.clear();
    const bool read = decodeRawPngTexts(png, info, file, &texts);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return read;
}

// Turns the rows from decodeRawPng into numbers. If decoding breaks off midway, samples still has
// the picture's full size, with zeros for what was not read, so the return value has to be
// checked.
bool readRawGreyPng16(const std::string& path, std::vector<std::uint16_t>& samples)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failRawPng, quietRawPng);
    png_infop info = png_create_info_struct(png);
    std::vector<std::uint8_t> bytes;
    const bool read = decodeRawPng(png, info, file, &bytes);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    samples.clear();
    // PNG stores 16-bit samples in big-endian order: 12 34 becomes 0x1234, whatever the machine's
    // own order.
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2)
        samples.push_back(static_cast<std::uint16_t>(get(bytes, at, 2, true)));
    return read;
}

namespace {

// libjpeg keeps a pointer to `manager`. It must stay the first member, because failRawJpeg casts
// that pointer back to the whole struct to reach `jump`.
struct RawJpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's own handler, which would end the process, and so the test run, on a bad file.
[[noreturn]] void failRawJpeg(j_common_ptr common) { std::longjmp(reinterpret_cast<RawJpegErrors*>(common->err)->jump, 1); }

bool encodeRawJpeg(jpeg_compress_struct* info, RawJpegErrors* errors, std::FILE* file, std::uint32_t width,
                   std::uint32_t height, std::uint8_t* samples, bool adobeSegment)
{
    // Must run before the libjpeg calls below, as failRawJpeg jumps to the place stored here.
    if (setjmp(errors->jump) != 0)
        return false;
    jpeg_stdio_dest(info, file);
    info->image_width = width;
    info->image_height = height;
    info->input_components = 4;
    info->in_color_space = JCS_CMYK;
    // Picks its defaults from in_color_space, so that must be set first. It also resets the other
    // parameters, so the quality and the Adobe marker are set after it.
    jpeg_set_defaults(info);
    jpeg_set_quality(info, 95, TRUE);
    info->write_Adobe_marker = adobeSegment ? TRUE : FALSE;
    jpeg_start_compress(info, TRUE);
    while (info->next_scanline < height) {
        // libjpeg advances next_scanline with every row written. At width 100, row 2 starts at
        // byte 800.
        JSAMPROW row = samples + std::size_t{info->next_scanline} * width * 4;
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    return true;
}

// Like encodeRawJpeg, for three channels, with the luma sampling and extra segments taken from the
// layout.
bool encodeRawRgbJpeg(jpeg_compress_struct* info, RawJpegErrors* errors, std::FILE* file, const RawRgbJpeg* layout,
                      std::uint8_t* samples)
{
    if (setjmp(errors->jump) != 0)
        return false;
    jpeg_stdio_dest(info, file);
    info->image_width = layout->width;
    info->image_height = layout->height;
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, layout->quality, TRUE);
    // From RGB input the defaults choose YCbCr, with component 0 as luma and chroma at 1 x 1.
    // Factors of 2 and 2 thus halve the chroma both ways, and 1 and 1 keep it whole.
    info->comp_info[0].h_samp_factor = layout->lumaSampling[0];
    info->comp_info[0].v_samp_factor = layout->lumaSampling[1];
    jpeg_start_compress(info, TRUE);
    // Extra segments are allowed between starting the compression and the first row, not later.
    for (const JpegSegment& segment : layout->segments)
        jpeg_write_marker(info, segment.marker, segment.data.data(), static_cast<unsigned int>(segment.data.size()));
    while (info->next_scanline < layout->height) {
        JSAMPROW row = samples + std::size_t{info->next_scanline} * layout->width * 3;
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    return true;
}

// Collects the header facts and the samples of a JPEG into `image`, which must come in freshly
// reset because segments and the APP2 count are added to what is there.
bool decodeRawJpeg(jpeg_decompress_struct* info, RawJpegErrors* errors, std::FILE* file, RawJpeg* image)
{
    if (setjmp(errors->jump) != 0)
        return false;
    jpeg_stdio_src(info, file);
    // Has to be asked for before the header is read, or libjpeg skips these segments. The limit of
    // 0xFFFF keeps them whole.
    for (const int marker : {JPEG_APP0 + 1, JPEG_APP0 + 2, JPEG_APP0 + 13, JPEG_COM})
        jpeg_save_markers(info, marker, 0xFFFF);
    jpeg_read_header(info, TRUE);
    image->lumaSampling[0] = info->comp_info[0].h_samp_factor;
    image->lumaSampling[1] = info->comp_info[0].v_samp_factor;
    // 64 divisors in natural order, not zigzag. A table that is not defined by the end of the
    // header leaves lumaTable empty.
    if (const JQUANT_TBL* table = info->quant_tbl_ptrs[info->comp_info[0].quant_tbl_no]; table != nullptr)
        image->lumaTable.assign(table->quantval, table->quantval + DCTSIZE2);
    // APP2 segments are left out of the list; the loop further down counts them instead.
    for (jpeg_saved_marker_ptr marker = info->marker_list; marker != nullptr; marker = marker->next)
        if (marker->marker != JPEG_APP0 + 2)
            image->segments.push_back({marker->marker, {marker->data, marker->data + marker->data_length}});
    // libjpeg can turn YCCK into CMYK but not into RGB. The four channels come out with the levels
    // the file stores, with no inversion for Adobe files.
    if (info->jpeg_color_space == JCS_YCCK || info->jpeg_color_space == JCS_CMYK)
        info->out_color_space = JCS_CMYK;
    jpeg_start_decompress(info);
    // The output size and the number of components are settled once decompression has started, so
    // they are read after that call.
    image->width = info->output_width;
    image->height = info->output_height;
    image->components = info->output_components;
    image->adobeSegment = info->saw_Adobe_marker != 0;
    for (jpeg_saved_marker_ptr marker = info->marker_list; marker != nullptr; marker = marker->next)
        image->app2Segments += marker->marker == JPEG_APP0 + 2 ? 1 : 0;
    image->samples.assign(std::size_t{image->width} * image->height * static_cast<std::size_t>(image->components), 0);
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = image->samples.data() + std::size_t{info->output_scanline} * image->width *
                                                   static_cast<std::size_t>(image->components);
        jpeg_read_scanlines(info, &row, 1);
    }
    jpeg_finish_decompress(info);
    return true;
}

} // namespace

bool writeRawCmykJpeg(const std::string& path, std::uint32_t width, std::uint32_t height,
                      const std::vector<std::uint8_t>& samples, bool adobeSegment)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    jpeg_compress_struct info{};
    RawJpegErrors errors{};
    // The error manager must be in place before jpeg_create_compress, which may already report an
    // error through it.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = failRawJpeg;
    jpeg_create_compress(&info);
    std::vector<std::uint8_t> copy = samples;
    const bool written = encodeRawJpeg(&info, &errors, file, width, height, copy.data(), adobeSegment);
    jpeg_destroy_compress(&info);
    // Closes the file in either case, and a failed final flush makes the result false.
    return std::fclose(file) == 0 && written;
}

bool writeRawRgbJpeg(const std::string& path, const RawRgbJpeg& layout, const std::vector<std::uint8_t>& samples)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    jpeg_compress_struct info{};
    RawJpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = failRawJpeg;
    jpeg_create_compress(&info);
    // libjpeg's row type is not const, so the caller's samples are copied.
    std::vector<std::uint8_t> copy = samples;
    const bool written = encodeRawRgbJpeg(&info, &errors, file, &layout, copy.data());
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0 && written;
}

// Sets up the error handling and the decoder for decodeRawJpeg and releases both struct and file
// afterwards. On false the image may hold the part that was read before the error.
bool readRawJpeg(const std::string& path, RawJpeg& image)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    jpeg_decompress_struct info{};
    RawJpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = failRawJpeg;
    jpeg_create_decompress(&info);
    image = RawJpeg{};
    const bool read = decodeRawJpeg(&info, &errors, file, &image);
    // Also frees the saved segments and tables, which is why decodeRawJpeg copies them into the
    // image.
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return read;
}

} // namespace maridex::editor::test_support
