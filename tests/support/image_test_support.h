// Helpers for the image file tests: documents filled with known samples, EXIF blocks and ICC
// profiles made here, and direct libtiff and libpng access for writing fixtures the editor's
// writers cannot make and for looking at files as they were written.
#pragma once

#include "editor/files/document.h"
#include "editor/files/image_files.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/tiff_blocks.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace maridex::editor::test_support {

// The helpers every test shares (tests/support/) answer to this name too.
using namespace maridex::test_support;

// A document of the shape with reproducible samples: noise over the whole range (0..255 or
// 0..32768), or smooth gradients that lossy compression keeps close.
Document patternDocument(ImageMode mode, std::int32_t depth, std::int32_t width, std::int32_t height,
                         std::int32_t extraChannels, bool smooth = false, std::uint32_t seed = 1);

// A classic TIFF structure as cameras write it: IFD0 with Make, Model and Orientation, an Exif
// directory with FocalLength 850/10 (or the tenths given), FNumber 28/10 and DateTimeOriginal, and
// a GPS directory.
std::vector<std::uint8_t> cameraExif(bool bigEndian, std::uint32_t focalLengthTenths = 850);

inline const char* const cameraMake = "Orvik Optics";
inline const char* const cameraModel = "Test Body 7";
inline const char* const cameraDate = "2024:05:06 07:08:09";

// A classic TIFF structure that states an image size: IFD0 with Make, ImageWidth (LONG) and
// ImageLength (SHORT), an Exif directory with PixelXDimension (LONG) and PixelYDimension (SHORT),
// and, unless `thumbnail` is empty, IFD1 pointing at those bytes as a JPEG thumbnail.
std::vector<std::uint8_t> sizedExif(bool bigEndian, std::uint32_t width, std::uint32_t height,
                                    const std::vector<std::uint8_t>& thumbnail);

// thumbnail: IFD1, the directory after IFD0.
enum class Directory { image, exif, gps, thumbnail };

// The raw value bytes of a tag in a classic TIFF structure (after an optional "Exif\0\0"), or
// nothing; every offset is checked.
std::optional<std::vector<std::uint8_t>> tiffValue(std::span<const std::uint8_t> block, Directory directory,
                                                   std::uint16_t tag);

// A one-count SHORT or LONG tag's value in a classic TIFF structure.
std::optional<std::uint32_t> tiffNumber(std::span<const std::uint8_t> block, Directory directory, std::uint16_t tag);

// Where the 12-byte entry of a tag lies in a classic TIFF structure (after an optional "Exif\0\0").
std::optional<std::size_t> tiffEntryOffset(std::span<const std::uint8_t> block, Directory directory,
                                           std::uint16_t tag);

// A rational value's numerator and denominator from raw bytes in the structure's byte order.
std::optional<std::pair<std::uint32_t, std::uint32_t>> tiffRational(std::span<const std::uint8_t> block,
                                                                    Directory directory, std::uint16_t tag);

// An ICC profile with a valid header for the colour space ("RGB ", "GRAY", "CMYK", "Lab "), no
// tags and `size` bytes in all.
std::vector<std::uint8_t> iccProfile(const char* colourSpace, std::size_t size);

// A TIFF written straight through libtiff from interleaved samples as the file holds them
// (16-bit in native order), in any layout libtiff can write.
struct RawTiff {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bitsPerSample = 8;
    std::uint16_t samplesPerPixel = 1;
    std::uint16_t photometric = 1;        // PHOTOMETRIC_MINISBLACK
    std::uint16_t planarConfig = 1;       // PLANARCONFIG_CONTIG
    std::uint16_t compression = 1;        // COMPRESSION_NONE
    std::uint16_t sampleFormat = 1;       // SAMPLEFORMAT_UINT
    bool tiled = false;
    std::uint32_t tileSide = 16;
    std::uint32_t rowsPerStrip = 5;
    std::vector<std::uint16_t> extraSamples;
    std::vector<std::uint16_t> colourMap;  // red, green, blue entries one after the other
    std::vector<std::uint8_t> xmp;         // tag 700
    std::vector<std::uint8_t> iptc;        // tag 33723, padded to whole LONGs as it is written
    std::vector<std::uint8_t> resources;   // tag 34377
};

// The XMP, IPTC and image resource tags of a TIFF's first directory as libtiff reads them.
struct RawTiffMetadata {
    std::vector<std::uint8_t> xmp;
    std::vector<std::uint8_t> iptc;
    std::vector<std::uint8_t> resources;
};

bool readRawTiffMetadata(const std::string& path, RawTiffMetadata& metadata);

bool writeRawTiff(const std::string& path, const RawTiff& layout, const std::vector<std::uint8_t>& samples);

// A contiguous TIFF's samples as the file holds them, with its layout; false when libtiff cannot.
bool readRawTiff(const std::string& path, RawTiff& layout, std::vector<std::uint8_t>& samples);

struct RawPngText {
    std::string key;
    std::string text;
    bool international = false;  // iTXt, else tEXt
};

// A PNG written straight through libpng from rows as the file holds them: packed below 8 bits,
// big-endian at 16.
struct RawPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 8;
    int colourType = 0;                     // PNG_COLOR_TYPE_GRAY
    bool interlaced = false;
    std::vector<std::uint8_t> palette;      // red, green, blue for each entry
    std::vector<std::uint8_t> transparency; // alpha per palette entry, or the transparent grey value
    std::vector<RawPngText> texts;
};

bool writeRawPng(const std::string& path, const RawPng& layout, const std::vector<std::uint8_t>& rows);

// A 16-bit grey PNG's samples as the file holds them.
bool readRawGreyPng16(const std::string& path, std::vector<std::uint16_t>& samples);

// A PNG's text chunks, in the order libpng gives them.
bool readRawPngTexts(const std::string& path, std::vector<RawPngText>& texts);

// JPEG files straight through libjpeg: CMYK written with or without the Adobe segment, and any
// file decoded as stored (no inversion), with its Adobe flag and the number of APP2 segments.
bool writeRawCmykJpeg(const std::string& path, std::uint32_t width, std::uint32_t height,
                      const std::vector<std::uint8_t>& samples, bool adobeSegment);

// A marker segment: its code (0xE0 + n for APPn, 0xFE for COM) and payload.
struct JpegSegment {
    int marker = 0;
    std::vector<std::uint8_t> data;
    bool operator==(const JpegSegment&) const = default;
};

// An RGB JPEG written through libjpeg at a quality and with the luminance's sampling factors
// (2 x 2 is 4:2:0, 2 x 1 is 4:2:2, 1 x 1 is 4:4:4), with these segments after the JFIF one.
struct RawRgbJpeg {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int quality = 75;
    int lumaSampling[2] = {2, 2};
    std::vector<JpegSegment> segments;
};

bool writeRawRgbJpeg(const std::string& path, const RawRgbJpeg& layout, const std::vector<std::uint8_t>& samples);

struct RawJpeg {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int components = 0;
    bool adobeSegment = false;
    int app2Segments = 0;
    std::vector<std::uint8_t> samples;
    std::vector<JpegSegment> segments;      // APP1, APP13 and COM, in file order
    int lumaSampling[2] = {0, 0};
    std::vector<std::uint16_t> lumaTable;   // the first component's quantisation table
};

bool readRawJpeg(const std::string& path, RawJpeg& image);

} // namespace maridex::editor::test_support
