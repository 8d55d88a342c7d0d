// What the image file formats share inside the editor's file code: the readers and writers of each
// format, which image_files.cpp calls, and the TIFF-structure tools that carry EXIF data.
//
// Readers and writers return false with a problem that does not name the file; image_files.cpp
// adds the name. A reader gets the open file's descriptor, a writer the descriptor of the empty
// temporary file; each works through a duplicate that it closes itself.
#pragma once

#include "editor/document.h"
#include "editor/image_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace maridex::editor::detail {

// A stdio stream on a duplicate of a descriptor, at the start of the file; closed with the record.
struct Stream {
    std::FILE* file = nullptr;

    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream();

    bool open(int descriptor, const char* mode, std::string& problem);
    // Flushes and closes; false with the problem when written data did not reach the file.
    bool close(std::string& problem);
};

// What a reader is given: the open file, its size and what the caller asked for.
struct ReadSource {
    int descriptor = -1;
    std::uint64_t size = 0;
    ReadOptions options;
};

bool readJpeg(const ReadSource& source, Document& document, std::string& problem);
bool readPng(const ReadSource& source, Document& document, std::string& problem);
bool readTiff(const ReadSource& source, const std::string& path, Document& document, std::string& problem);

// Gives the document its shape as shapeDocument does, after the checks every reader makes: the
// shape, and the pixel limit when the options ask for pixels. The pixels are allocated only when
// the options ask for them and `allocate` is set; otherwise they are left empty.
bool shapeForReading(Document& document, ImageMode mode, std::int32_t depth, std::int64_t width,
                     std::int64_t height, std::int32_t extraChannels, const ReadOptions& options,
                     std::string& problem, bool allocate = true);

// The refusal of a file of `fileBytes` that cannot hold the image its header declares.
std::string tooSmallProblem(std::uint64_t fileBytes, std::int64_t width, std::int64_t height);

// Why the format cannot hold the document, or empty.
std::string jpegWriteProblem(const Document& document, const WriteOptions& options);
std::string pngWriteProblem(const Document& document, const WriteOptions& options);
std::string tiffWriteProblem(const Document& document, const WriteOptions& options);

bool writeJpeg(int descriptor, const Document& document, const WriteOptions& options, std::string& problem);
bool writePng(int descriptor, const Document& document, const WriteOptions& options, std::string& problem);
bool writeTiff(int descriptor, const Document& document, const WriteOptions& options, std::string& problem);

// The TIFF structure inside an EXIF block: after the "Exif\0\0" of a JPEG payload, or the whole
// block; empty when the block holds no TIFF header.
std::span<const std::uint8_t> exifTiffStructure(const std::vector<std::uint8_t>& exif);

// The block as a JPEG APP1 payload: "Exif\0\0" and the TIFF structure; empty when there is none.
std::vector<std::uint8_t> exifJpegPayload(const std::vector<std::uint8_t>& exif);

// Bytes at offsets in a memory block or, when data is null, in a file; every read is checked
// against the size.
struct ByteSource {
    const std::uint8_t* data = nullptr;
    int descriptor = -1;
    std::uint64_t size = 0;

    bool read(std::uint64_t offset, std::uint64_t count, std::uint8_t* out) const;
};

// One directory entry, its value bytes in the byte order of the structure it came from.
struct TiffEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint64_t count = 0;
    std::vector<std::uint8_t> value;
};

// The EXIF data that travels with a TIFF file: IFD0's descriptive tags and the Exif and GPS
// sub-directories, all in one byte order.
struct TiffExif {
    bool bigEndian = false;
    std::vector<TiffEntry> imageTags;
    std::vector<TiffEntry> exifTags;
    std::vector<TiffEntry> gpsTags;

    bool empty() const { return imageTags.empty() && exifTags.empty() && gpsTags.empty(); }
};

inline constexpr std::uint16_t tiffTypeAscii = 2;
inline constexpr std::uint16_t tiffTypeShort = 3;

// Picks the EXIF data out of a TIFF structure (classic or BigTIFF). Entries that are damaged,
// too large or point outside the source are left out; false only when there is no TIFF header.
bool parseTiffExif(const ByteSource& source, TiffExif& exif);

// A self-contained classic TIFF structure with the data: header, IFD0 and the sub-directories.
// Empty when there is nothing to hold.
std::vector<std::uint8_t> buildExifBlock(const TiffExif& exif);

// Appends the Exif and GPS directories to a TIFF file that libtiff has written and closed, and
// points IFD0's placeholder entries for them at the new directories. The file must have been
// written in the data's byte order.
bool appendExifDirectories(int descriptor, const TiffExif& exif, std::string& problem);

// An ASCII entry's text up to its first NUL.
std::string entryText(const TiffEntry& entry);

// The EXIF block's TIFF structure as the document is written: the image's size in IFD0 and the
// Exif directory, and no thumbnail directory, whose picture is unlinked and cleared (cut off when
// it ends the structure).
std::vector<std::uint8_t> describedExif(const Document& document);
void describeSize(std::vector<std::uint8_t>& structure, std::int32_t width, std::int32_t height);

// The XMP packet with the image's size in the TIFF and EXIF properties that it states. A number
// that grows takes its room from the packet's padding where it has some.
std::vector<std::uint8_t> describedXmp(const Document& document);

// Image resource blocks ("8BIM"): IPTC into Metadata::iptc, the others but thumbnails into
// Metadata::resources. False when there is no block.
bool readImageResources(std::span<const std::uint8_t> blocks, Metadata& metadata);
// The blocks of the document's IPTC data and other resources; empty when there are none.
std::vector<std::uint8_t> imageResources(const Metadata& metadata);

// JPEG APP13 payloads: the heading, then a part of the image resource blocks. A resource stream
// that needs more than one segment is split between blocks where it can be.
inline constexpr std::size_t resourceSegmentHeadingSize = 14;
bool isResourceSegment(std::span<const std::uint8_t> payload);
std::vector<std::vector<std::uint8_t>> resourceSegments(const Metadata& metadata);

// The length of the whole IPTC-IIM datasets at the start of `records` (what follows is padding).
std::size_t iptcLength(std::span<const std::uint8_t> records);

// The XMP packet, IPTC data and image resources of a TIFF structure's first directory (tags 700,
// 33723 and 34377), as raw bytes; damaged or oversized entries are left out.
void parseTiffMetadata(const ByteSource& source, Metadata& metadata);

inline constexpr std::uint16_t tiffTagXmp = 700;
inline constexpr std::uint16_t tiffTagIptc = 33723;
inline constexpr std::uint16_t tiffTagImageResources = 34377;

inline constexpr std::size_t largestJpegSegmentPayload = 65533;
inline constexpr char xmpJpegName[] = "http://ns.adobe.com/xap/1.0/";  // with its NUL: 29 bytes
inline constexpr char extendedXmpJpegName[] = "http://ns.adobe.com/xmp/extension/";
inline constexpr std::size_t largestJpegXmp = largestJpegSegmentPayload - sizeof xmpJpegName;
inline constexpr char xmpPngKey[] = "XML:com.adobe.xmp";
inline constexpr char commentPngKey[] = "Comment";

// Whether a PNG file takes the text: a key of 1 to 79 bytes, and no NUL in a text.
bool pngTakesText(const std::string& key, const std::string& text);

} // namespace maridex::editor::detail
