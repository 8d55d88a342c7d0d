// Reading and writing the image files that the editor opens and saves: JPEG, PNG and TIFF.
//
// Reading picks the format from the file's first bytes, writing from the name's extension
// (.jpg/.jpeg, .png, .tif/.tiff). Failures return false with one line of text that names the
// file and the problem; the document is changed only by a read that succeeds. A write goes to a
// temporary file beside the target, which is renamed over the target only when complete: a failed
// write leaves the target as it was and no temporary file behind.
//
// What each format holds:
// - JPEG: 8-bit grey, RGB and CMYK, no extra channels. CMYK is read inverted when the file has an
//   Adobe marker and as stored otherwise, and written inverted with an Adobe marker. EXIF (APP1),
//   ICC profile (APP2, over as many segments as it needs) and the JFIF density.
// - PNG: 8 and 16-bit grey and RGB with at most one alpha channel; palettes and grey below 8 bits
//   are expanded on reading, transparency chunks become alpha. eXIf, iCCP and pHYs.
// - TIFF: 8 and 16-bit grey, RGB, CMYK and CIE Lab with any number of extra samples; strips or
//   tiles, contiguous or separate planes, uncompressed, LZW, Deflate, PackBits or JPEG on reading;
//   contiguous strips with LZW or Deflate and a predictor on writing. 8-bit palettes are expanded
//   to RGB, associated alpha is divided out. EXIF, ICC profile and resolution.
//
// Document::exif holds the EXIF data as the source gives it: for JPEG the APP1 payload (starting
// "Exif\0\0", then the TIFF structure), for PNG the eXIf payload (a TIFF structure), for TIFF a
// small TIFF structure built from the file: IFD0's descriptive tags (make, model, orientation,
// date, software, artist, copyright, description) and its Exif and GPS sub-directories. Each
// writer takes either form. TIFF files carry the descriptive tags, the Exif and GPS directories;
// maker notes and the interoperability directory hold offsets that do not survive a move, so
// they are left out of TIFF files.
#pragma once

#include "editor/document.h"

#include <cstdint>
#include <string>

namespace maridex::editor {

enum class TiffCompression : std::int32_t { lzw = 0, deflate = 1 };

struct WriteOptions {
    std::int32_t jpegQuality = 92;  // 1..100
    TiffCompression tiffCompression = TiffCompression::lzw;
};

// The format a file name's extension asks for; FileFormat::none for anything else.
FileFormat formatFromExtension(const std::string& path);

const char* formatName(FileFormat format);

bool readImageFile(const std::string& path, Document& document, std::string& error);

// The checks that writeImageFile makes before it touches the disk: whether the extension names a
// format and the format can hold the document with these options.
bool checkWritable(const std::string& path, const Document& document, std::string& error,
                   const WriteOptions& options = {});

bool writeImageFile(const std::string& path, const Document& document, std::string& error,
                    const WriteOptions& options = {});

} // namespace maridex::editor
