// The TIFF/EXIF directory parser: finds the TIFF header in a block of bytes (a bare TIFF
// structure, a JPEG stream, or a TIFF structure after a prefix), walks IFD0 and the EXIF
// sub-directory, and keeps the tags the caller asks for with their values in the machine's byte
// order. What went wrong is kept in a small log of the ten most recent warnings and errors.
//
// Every read of the block is checked first: nothing is read outside it, whatever it holds. All
// offsets are relative to `base`, the first byte of the TIFF header.
#pragma once

#include <cstdint>

namespace maridex {

// Byte orders of the file and of the machine.
inline constexpr std::int32_t exifOrderUndetermined = 0;
inline constexpr std::int32_t exifOrderLittle = 1;   // "II"
inline constexpr std::int32_t exifOrderBig = 2;      // "MM"

// TIFF field types.
inline constexpr std::uint16_t exifTypeByte = 1;
inline constexpr std::uint16_t exifTypeAscii = 2;
inline constexpr std::uint16_t exifTypeShort = 3;
inline constexpr std::uint16_t exifTypeLong = 4;
inline constexpr std::uint16_t exifTypeRational = 5;
inline constexpr std::uint16_t exifTypeSignedByte = 6;
inline constexpr std::uint16_t exifTypeUndefined = 7;
inline constexpr std::uint16_t exifTypeSignedShort = 8;
inline constexpr std::uint16_t exifTypeSignedLong = 9;
inline constexpr std::uint16_t exifTypeSignedRational = 10;
inline constexpr std::uint16_t exifTypeFloat = 11;
inline constexpr std::uint16_t exifTypeDouble = 12;

// Tags with a role in the parser and its caller.
inline constexpr std::uint16_t exifTagMake = 271;
inline constexpr std::uint16_t exifTagModel = 272;
inline constexpr std::uint16_t exifTagExifIfdPointer = 34665;
inline constexpr std::uint16_t exifTagFocalLength = 37386;

inline constexpr int exifLogSlots = 10;
inline constexpr int exifMessageBytes = 100;

// One kept directory entry, allocated in one piece with its value bytes.
struct ExifTag {
    ExifTag* next;               // next record of the same list, or null
    std::uint16_t tag;
    std::uint16_t type;          // 1 to 12
    std::uint32_t valueOffset;   // from base when the value lay outside the entry, else 0
    std::uint32_t count;         // values, as the entry gives it
    std::uint32_t byteLength;    // count * unit bytes * units per value
    std::uint8_t* value;         // byteLength bytes right after the record, units in machine order
};

struct ExifParser {
    std::int32_t fileOrder;      // 0 until the header is read
    std::int32_t machineOrder;
    const std::uint8_t* base;    // the TIFF header inside the block
    std::int32_t size;           // bytes from base to the end of the usable part of the block
    ExifTag* mainTags;           // kept tags of IFD0, the last entry of the file first
    ExifTag* exifTags;           // kept tags of the EXIF directory, likewise
    std::int32_t warningCount;
    std::int32_t errorCount;
    char warnings[exifLogSlots][exifMessageBytes];   // slot count % 10 holds the newest
    char errors[exifLogSlots][exifMessageBytes];
};

// Parses the block, which is only read during the call. Returns a parser also when parsing failed
// (judge by errorCount); null only when the parser itself cannot be allocated.
//
// `filters` holds two tag filters, element 0 for IFD0 and element 1 for the EXIF directory. A
// null filter keeps every tag of its directory; otherwise a list of tag numbers ended by 0 keeps
// exactly those. A null `filters` keeps every tag of both.
ExifParser* createExifParser(const void* block, std::int32_t blockSize, const std::uint16_t* const* filters);

// Frees every record of both lists, then the parser. Null is ignored.
void freeExifParser(ExifParser* parser);

// The value as a NUL-terminated text, or null unless the type is ASCII and the last counted byte
// is NUL. Valid until the parser is freed.
const char* tagText(const ExifTag* record);

// Value number `index` as a double; false when index >= count or the type is ASCII, UNDEFINED or
// invalid. Rationals divide without a test for a zero denominator.
bool tagNumber(const ExifTag* record, std::uint32_t index, double* out);

// The newest warning or error text, or null when none was logged.
const char* lastExifWarning(const ExifParser* parser);
const char* lastExifError(const ExifParser* parser);

}  // namespace maridex
