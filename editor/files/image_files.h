// Reading and writing the image files that the editor opens and saves: JPEG, PNG and TIFF.
//
// Reading picks the format from the file's first bytes, writing from the name's extension
// (.jpg/.jpeg, .png, .tif/.tiff) unless WriteOptions::format names one. Failures return false with one line of text that names the
// file and the problem; the document is changed only by a read that succeeds. A write goes to a
// temporary file beside the target, which is renamed over the target only when complete: a failed
// write leaves the target as it was and no temporary file behind.
//
// What each format holds:
// - JPEG: 8-bit grey, RGB and CMYK, no extra channels. CMYK is read inverted when the file has an
//   Adobe marker and as stored otherwise, and written inverted with an Adobe marker. EXIF (APP1),
//   ICC profile (APP2, over as many segments as it needs), the JFIF density, which CMYK files,
//   having no JFIF segment, do not carry, XMP (APP1, with its extended segments; a packet too
//   large for one segment is split into a main packet and extended segments, extended_xmp.h),
//   IPTC and the other image resource blocks (APP13, over as many segments as they need) and
//   comments (COM).
//   Written by default at the quality estimated from the source JPEG's quantisation tables and
//   with its chroma subsampling.
// - PNG: 8 and 16-bit grey and RGB with at most one alpha channel; palettes and grey below 8 bits
//   are expanded on reading, transparency chunks become alpha. eXIf, iCCP, pHYs, the XMP packet
//   (iTXt "XML:com.adobe.xmp") and the other text chunks; JPEG comments become "Comment" texts
//   and those texts JPEG comments.
// - TIFF: 8 and 16-bit grey, RGB, CMYK and CIE Lab with any number of extra samples. Reading takes
//   strips or tiles, contiguous or separate planes and any compression libtiff decodes (none, LZW,
//   Deflate, PackBits and JPEG among them); 8-bit palettes are expanded to RGB and associated alpha
//   is divided out. Writing makes contiguous strips, uncompressed or with LZW, Deflate or ZSTD and
//   a predictor (by default the source TIFF's compression, else LZW), BigTIFF above 2 GiB of
//   pixels. EXIF, ICC profile, resolution, XMP (tag 700), IPTC (tag 33723) and the image resource
//   blocks (tag 34377). The pages after the first of a
//   multi-page file are read into Document::otherPages (each with its profile and resolution)
//   and written after the document, unchanged.
//
// Refused, with the reason: bitmap, indexed, HSL, HSB, multichannel and duotone documents on
// writing, and formats that cannot hold a document (16 bits or extra channels in JPEG, CMYK or Lab
// in JPEG and PNG, more than one extra channel in PNG); on reading, samples other than 8 or 16-bit
// unsigned integers, palettes other than 8-bit, YCbCr without JPEG compression, reduced-size
// previews in the first directory (raw camera files), damaged and truncated files, and images
// above 2000000 pixels on a side, 4 GiB of pixels or the reader's pixel limit (a gigapixel unless
// raised), which are refused before anything is allocated for them. So is a file too small for
// the image its header declares: a TIFF whose strips or tiles lie outside the file or hold less
// than their compression can expand to, a PNG larger than its size allows at deflate's greatest
// ratio, a Huffman-coded JPEG with fewer bits than it has blocks. A PNG's rows are stored as they
// are decoded, so that data that ends early has taken memory only for what it held.
//
// Document::exif holds the EXIF data as the source gives it: for JPEG the APP1 payload (starting
// "Exif\0\0", then the TIFF structure), for PNG the eXIf payload (a TIFF structure), for TIFF a
// small TIFF structure built from the file: IFD0's descriptive tags (make, model, orientation,
// date, software, artist, copyright, description) and its Exif and GPS sub-directories. Each
// writer takes either form. TIFF files carry the descriptive tags, the Exif and GPS directories;
// maker notes and the interoperability directory hold offsets that do not survive a move, so
// they are left out of TIFF files. Every writer states the document's own size in the EXIF data
// (IFD0's image size, the Exif directory's pixel dimensions) and in the XMP packet's TIFF and EXIF
// size properties, and leaves out the EXIF thumbnail, which shows the picture as it was read.
// Other metadata is carried byte for byte; what the output format cannot hold is named by
// metadataNote.
#pragma once

#include "editor/files/document.h"
#include "platform/atomic_file.h"

#include <cstdint>
#include <string>

namespace maridex::editor {

// `source`: as the source file was compressed when it was a TIFF file in one of these, else LZW.
enum class TiffCompression : std::int32_t { source, none, lzw, deflate, zstd };

// `source`: the source JPEG's, else 4:4:4 at quality 90 and above and 4:2:0 below.
enum class JpegSubsampling : std::int32_t { source, s444, s422, s420 };

// The JPEG quality of a document that does not come from a JPEG file.
inline constexpr std::int32_t defaultJpegQuality = 92;

struct WriteOptions {
    std::int32_t jpegQuality = 0;  // 1..100; 0: the source JPEG's estimated quality, else defaultJpegQuality
    JpegSubsampling jpegSubsampling = JpegSubsampling::source;
    std::int32_t pngCompression = -1;  // zlib level 0..9; -1 zlib's default
    TiffCompression tiffCompression = TiffCompression::source;
    FileFormat format = FileFormat::none;  // none: the format the extension names
};

// The format a file name's extension asks for; FileFormat::none for anything else.
FileFormat formatFromExtension(const std::string& path);

// The format a document is written in: the options' when they name one, else the extension's.
FileFormat outputFormat(const std::string& path, const WriteOptions& options);

const char* formatName(FileFormat format);

// A file name for the output in `format` of an input of that name: with the format's extension
// (.jpg, .png, .tif) in place of its own unless it names the format already; unchanged for
// FileFormat::none.
std::string nameForFormat(const std::string& name, FileFormat format);

// The most pixels that a document read from a file may have unless the user allows more.
inline constexpr std::uint64_t defaultMaximumPixels = 1000000000;

struct ReadOptions {
    std::uint64_t maximumPixels = defaultMaximumPixels;
    // False: only the shape and the metadata are read, no pixel is decoded or allocated, the
    // pixel limit does not apply, and the document's pixels are left empty.
    bool pixels = true;
};

bool readImageFile(const std::string& path, Document& document, std::string& error,
                   const ReadOptions& options = {});

// The checks that writeImageFile makes before it touches the disk: whether the extension names a
// format and the format can hold the document with these options.
bool checkWritable(const std::string& path, const Document& document, std::string& error,
                   const WriteOptions& options = {});

bool writeImageFile(const std::string& path, const Document& document, std::string& error,
                    const WriteOptions& options = {});

// The same write in steps, so that an output's folder is known to take the file before the work
// that makes its content. prepareOutput creates the temporary beside `path`; writePreparedImage
// writes the document into it (in the format of the path's extension) and finishOutput puts it in
// place. A step that fails removes the temporary; so does the record when it goes unfinished.
bool prepareOutput(const std::string& path, platform::AtomicFile& output, std::string& error);
bool writePreparedImage(platform::AtomicFile& output, const Document& document, std::string& error,
                        const WriteOptions& options = {});
bool finishOutput(platform::AtomicFile& output, std::string& error);

// What happens to the pages after the first of a multi-page file (`input`) when the document is
// saved as `output`: a TIFF file takes them after the document, unchanged; other formats hold one
// page. One line for standard error; empty for a document of one page.
std::string pagesNote(const std::string& input, const Document& document, const std::string& output);

// What of the document's metadata a file in `format` cannot hold and is left out when it is
// written, in one line for standard error; empty when everything is carried.
std::string metadataNote(const std::string& input, const Document& document, FileFormat format);

} // namespace maridex::editor
