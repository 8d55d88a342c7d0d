// Locating the TIFF header, walking IFD0 and the EXIF directory, and the message log.
//
// Positions inside the structure are offsets from `base` held in 64 bits; an access of `length`
// bytes at `offset` is allowed only when size - offset >= length, so no sum can wrap and no
// pointer is formed outside the block.

#include "exif/exif_parser.h"

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace maridex {

namespace {

// Parses a block of bytes into two linked lists of tag records. createExifParser hands the block
// to parseBlock, which settles base, size and byte order, then lets parseDirectory walk IFD0 and,
// through its pointer entry, the EXIF directory. An entry that passes the filter goes to
// keepEntry, which copies the value into a record of its own. The helpers share the ExifParser: a
// range must be checked before read16, read32 or copyValue touches it, and warn and fail write to
// its logs. A failed parse still yields a parser, with errorCount above zero.
struct TypeShape {
    std::uint32_t unitBytes;
    std::uint32_t unitsPerValue;
};

// Indexed by type number; 0 and anything above 12 are invalid.
constexpr TypeShape typeShapes[] = {
    {0, 0}, {1, 1}, {1, 1}, {2, 1}, {4, 1}, {4, 2}, {1, 1}, {1, 1}, {2, 1}, {4, 1}, {4, 2}, {4, 1}, {8, 1},
};

// Guards the index into typeShapes, whose 13 elements cover 0 to 12.
bool validType(std::uint16_t type)
{
    return type >= exifTypeByte && type <= exifTypeDouble;
}

constexpr std::uint8_t littleHeader[4] = {'I', 'I', 0x2A, 0x00};
constexpr std::uint8_t bigHeader[4] = {'M', 'M', 0x00, 0x2A};
constexpr std::uint8_t exifPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};

bool isTiffHeader(const std::uint8_t* bytes)
{
    return std::memcmp(bytes, littleHeader, 4) == 0 || std::memcmp(bytes, bigHeader, 4) == 0;
}

void logTo(char (&slots)[exifLogSlots][exifMessageBytes], std::int32_t& count, const char* format, va_list arguments)
{
    // The count keeps growing and picks the slot: the eleventh message arrives with count 10 and
    // overwrites slot 0. vsnprintf cuts a longer text to 99 characters and a NUL.
    std::vsnprintf(slots[count % exifLogSlots], exifMessageBytes, format, arguments);
    ++count;
}

#if defined(__GNUC__)
// The attribute lets the compiler check the arguments against the format. A warning leaves
// errorCount alone, so the parse still counts as successful.
__attribute__((format(printf, 2, 3)))
#endif
void warn(ExifParser& parser, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    logTo(parser.warnings, parser.warningCount, format, arguments);
    va_end(arguments);
}

#if defined(__GNUC__)
// One message in this log makes readCameraFacts drop the whole parse, so it is used for damage to
// the structure, not to a single tag.
__attribute__((format(printf, 2, 3)))
#endif
void fail(ExifParser& parser, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    logTo(parser.errors, parser.errorCount, format, arguments);
    va_end(arguments);
}

std::uint64_t usableSize(const ExifParser& parser)
{
    return parser.size > 0 ? static_cast<std::uint64_t>(parser.size) : 0;
}

// The bounds check before every read of the structure; a failed one is logged with the
// addresses of the access and of the block.
bool inside(ExifParser& parser, std::uint64_t offset, std::uint64_t length)
{
    const std::uint64_t size = usableSize(parser);
    // With size 100, 2 bytes at offset 98 pass and 2 bytes at 99 do not. The first test keeps the
    // subtraction from wrapping.
    if (offset <= size && size - offset >= length)
        return true;
    const auto base = static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(parser.base));
    warn(parser, "Accessing non valid memory %llx - %llx (%llx - %llx)", base + offset, base + offset + length, base,
         base + size);
    return false;
}

std::uint16_t read16(const ExifParser& parser, std::uint64_t offset)
{
    // Makes no check of its own: the caller has tested the range. Any order other than big is read
    // as little, so fileOrder must be set before.
    const std::uint8_t* p = parser.base + offset;
    if (parser.fileOrder == exifOrderBig)
        return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t read32(const ExifParser& parser, std::uint64_t offset)
{
    const std::uint8_t* p = parser.base + offset;
    if (parser.fileOrder == exifOrderBig)
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

bool filterKeeps(const std::uint16_t* filter, std::uint16_t tag)
{
    if (filter == nullptr)
        return true;
    // Zero ends the list, so a filter cannot ask for tag 0, and one holding only the zero keeps
    // nothing.
    for (; *filter != 0; ++filter)
        if (*filter == tag)
            return true;
    return false;
}

// The record and its value bytes in one allocation; null when memory cannot be had.
ExifTag* newTagRecord(std::uint32_t byteLength)
{
    void* memory = ::operator new(sizeof(ExifTag) + byteLength, std::nothrow);
    if (memory == nullptr)
        return nullptr;
    auto* record = new (memory) ExifTag{};
    // The bytes start right behind the record, so one release frees both and value must not be
    // freed by itself.
    record->value = reinterpret_cast<std::uint8_t*>(record + 1);
    return record;
}

void freeTagRecord(ExifTag* record)
{
    record->~ExifTag();
    ::operator delete(record);
}

// Copies the value, reversing the bytes of every unit when the orders differ.
void copyValue(const ExifParser& parser, ExifTag& record, std::uint64_t offset, std::uint32_t unitBytes)
{
    const std::uint8_t* from = parser.base + offset;
    if (record.byteLength == 0)
        return;
    if (parser.fileOrder == parser.machineOrder || unitBytes == 1) {
        std::memcpy(record.value, from, record.byteLength);
        return;
    }
    // Reverses per unit, not per value: a RATIONAL has 8 bytes in two units of 4, so numerator and
    // denominator are each reversed and keep their places.
    for (std::uint32_t unit = 0; unit < record.byteLength; unit += unitBytes)
        for (std::uint32_t byte = 0; byte < unitBytes; ++byte)
            record.value[unit + byte] = from[unit + unitBytes - 1 - byte];
}

// Keeps one entry when the filter asks for it. False when the entry was left with a warning.
bool keepEntry(ExifParser& parser, std::uint64_t entry, ExifTag*& list)
{
    const std::uint16_t tag = read16(parser, entry);
    const std::uint16_t type = read16(parser, entry + 2);
    const std::uint32_t count = read32(parser, entry + 4);
    if (!validType(type)) {
        warn(parser, "Skipping faulty tag <%x>", tag);
        return false;
    }
    const TypeShape shape = typeShapes[type];
    // 64 bits are enough, as the largest count times 8 stays below 2^35. One RATIONAL gives 1 * 4
    // * 2 = 8 bytes.
    const std::uint64_t length = std::uint64_t{count} * shape.unitBytes * shape.unitsPerValue;
    std::uint64_t at = entry + 8;
    std::uint32_t valueOffset = 0;
    // Up to 4 bytes lie in the entry itself at entry + 8; for a longer value that field holds its
    // offset from base. An ASCII count of 4 is inline, a count of 5 is not.
    if (length > 4) {
        valueOffset = read32(parser, entry + 8);
        at = valueOffset;
    }
    // The block is at most 2 GiB, so a length that passes also fits 32 bits.
    if (!inside(parser, at, length)) {
        warn(parser, "Faulty data address - Skipping tag %x", tag);
        return false;
    }
    ExifTag* record = newTagRecord(static_cast<std::uint32_t>(length));
    if (record == nullptr) {
        warn(parser, "Could not allocate tag record");
        return false;
    }
    record->tag = tag;
    record->type = type;
    record->valueOffset = valueOffset;
    record->count = count;
    record->byteLength = static_cast<std::uint32_t>(length);
    copyValue(parser, *record, at, shape.unitBytes);
    // Prepending makes the list run backwards through the file, which readCameraFacts counts on
    // for duplicate tags.
    record->next = list;
    list = record;
    return true;
}

// Parses the directory at `offset`; index 0 is IFD0, which may lead to the EXIF directory.
bool parseDirectory(ExifParser& parser, std::uint64_t offset, int index, const std::uint16_t* const* filters)
{
    if (!inside(parser, offset, 2)) {
        fail(parser, "Faulty address to beginning of IFD");
        return false;
    }
    const std::uint16_t entries = read16(parser, offset);
    const std::uint64_t first = offset + 2;
    // One check covers all the 12-byte entries, so the field reads in the loop and in keepEntry
    // need none: 3 entries need 36 bytes from first.
    if (!inside(parser, first, std::uint64_t{entries} * 12)) {
        fail(parser, "Faulty address at end of IFD");
        return false;
    }
    const std::uint16_t* filter = filters != nullptr ? filters[index] : nullptr;
    ExifTag*& list = index == 0 ? parser.mainTags : parser.exifTags;
    std::uint32_t exifOffset = 0;
    for (std::uint32_t number = 0; number < entries; ++number) {
        const std::uint64_t entry = first + std::uint64_t{number} * 12;
        const std::uint16_t tag = read16(parser, entry);
        // A wanted entry that cannot be kept is passed over whole, so a pointer entry of that kind
        // is not followed. An entry the filter does not want still reaches the pointer test, so
        // the EXIF directory is found without being listed in the filter.
        if (filterKeeps(filter, tag) && !keepEntry(parser, entry, list))
            continue;
        if (index == 0 && tag == exifTagExifIfdPointer)
            exifOffset = read32(parser, entry + 8);
    }
    // Index 1 never sets exifOffset, which limits the recursion to one level whatever the block
    // holds. The failure has already been logged as an error, so errorCount rises although IFD0
    // returns true.
    if (exifOffset != 0 && !parseDirectory(parser, exifOffset, 1, filters))
        warn(parser, "Problems parsing EXIF directory");
    return true;
}

// Scans the segments after FF D8 for the EXIF APP1; on success base and size describe its TIFF
// part. Only comment and application segments are passed over.
bool findJpegExifSegment(ExifParser& parser)
{
    const std::uint8_t* block = parser.base;
    const std::uint64_t size = usableSize(parser);
    std::uint64_t at = 2;
    // The length checks below keep at within size, so size - at cannot wrap; parseBlock has made
    // sure of the first 4 bytes.
    while (size - at >= 2 && block[at] == 0xFF) {
        const std::uint8_t marker = block[at + 1];
        if (marker != 0xFE && (marker < 0xE0 || marker > 0xEF))
            return false;
        at += 2;
        if (size - at < 2)
            return false;
        const std::uint32_t length = (std::uint32_t{block[at]} << 8) | block[at + 1];
        // The length counts its own 2 bytes, so 2 is the smallest valid value and length - 2 bytes
        // must follow them.
        if (length < 2 || size - at - 2 < length - 2)
            return false;
        if (marker == 0xE1) {
            if (length < 8)
                return false;
            if (std::memcmp(block + at + 2, exifPrefix, sizeof exifPrefix) == 0) {
                // Skips the 2 length bytes and the 6 of the prefix: a segment length of 100 leaves
                // 92 bytes of TIFF data.
                parser.base = block + at + 8;
                parser.size = static_cast<std::int32_t>(length - 8);
                return true;
            }
        }
        at += length;
    }
    return false;
}

// The first position from which a TIFF header and at least 4 bytes follow.
bool scanForHeader(ExifParser& parser)
{
    const std::uint64_t size = usableSize(parser);
    for (std::uint64_t at = 0; size - at >= 4; ++at) {
        const std::uint8_t first = parser.base[at];
        if ((first == 'I' || first == 'M') && isTiffHeader(parser.base + at)) {
            parser.base += at;
            parser.size = static_cast<std::int32_t>(size - at);
            return true;
        }
    }
    return false;
}

void parseBlock(ExifParser& parser, const std::uint16_t* const* filters)
{
    if (usableSize(parser) < 4) {
        fail(parser, "Not enough space for TIFF endian header");
        return;
    }
    if (!isTiffHeader(parser.base)) {
        const bool jpeg = parser.base[0] == 0xFF && parser.base[1] == 0xD8;
        // findJpegExifSegment changes base and size only on success, so after a failure the scan
        // still starts at the first byte of the block.
        if (!(jpeg && findJpegExifSegment(parser)) && !scanForHeader(parser)) {
            fail(parser, "Could not find start of TIFF file");
            return;
        }
    }
    // Needed again: a JPEG segment may leave fewer than 4 bytes or hold no header, since only its
    // prefix was tested.
    if (usableSize(parser) < 4) {
        fail(parser, "Not enough space for TIFF endian header");
        return;
    }
    if (std::memcmp(parser.base, littleHeader, 4) == 0) {
        parser.fileOrder = exifOrderLittle;
    } else if (std::memcmp(parser.base, bigHeader, 4) == 0) {
        parser.fileOrder = exifOrderBig;
    } else {
        fail(parser, "Unknown tiff endian");
        return;
    }
    // Bytes 4 to 7 hold the IFD0 offset, which is read below without a call to inside.
    if (usableSize(parser) < 8) {
        fail(parser, "Not enough space for TIFF IFD0 offset");
        return;
    }
    if (!parseDirectory(parser, read32(parser, 4), 0, filters))
        fail(parser, "Problems parse TIFF main directory");
}

void freeList(ExifTag* record)
{
    while (record != nullptr) {
        // Taken before the record is freed, since next lives in it.
        ExifTag* next = record->next;
        freeTagRecord(record);
        record = next;
    }
}

template <class Value>
Value unitAt(const ExifTag* record, std::uint64_t byte)
{
    Value value;
    std::memcpy(&value, record->value + byte, sizeof value);
    return value;
}

const char* newest(const char (&slots)[exifLogSlots][exifMessageBytes], std::int32_t count)
{
    // Count 11 gives slot 0, the one logTo wrote last.
    return count > 0 ? slots[(count - 1) % exifLogSlots] : nullptr;
}

}  // namespace

ExifParser* createExifParser(const void* block, std::int32_t blockSize, const std::uint16_t* const* filters)
{
    auto* parser = new (std::nothrow) ExifParser{};
    if (parser == nullptr)
        return nullptr;
    parser->fileOrder = exifOrderUndetermined;
    parser->machineOrder = std::endian::native == std::endian::big ? exifOrderBig : exifOrderLittle;
    parser->base = static_cast<const std::uint8_t*>(block);
    // No bytes to read stand for an empty block.
    parser->size = block != nullptr && blockSize > 0 ? blockSize : 0;
    parseBlock(*parser, filters);
    return parser;
}

void freeExifParser(ExifParser* parser)
{
    if (parser == nullptr)
        return;
    freeList(parser->mainTags);
    freeList(parser->exifTags);
    delete parser;
}

const char* tagText(const ExifTag* record)
{
    // The count includes the NUL, so a count of 6 is tested at index 5. A zero count has no last
    // byte and is refused first.
    if (record == nullptr || record->type != exifTypeAscii || record->byteLength < 1 ||
        record->value[record->byteLength - 1] != 0)
        return nullptr;
    return reinterpret_cast<const char*>(record->value);
}

bool tagNumber(const ExifTag* record, std::uint32_t index, double* out)
{
    if (record == nullptr || out == nullptr || index >= record->count)
        return false;
    // Widened before the multiplications below. index < count is bound enough because keepEntry
    // derived byteLength from count and type.
    const std::uint64_t at = index;
    switch (record->type) {
    case exifTypeByte: *out = unitAt<std::uint8_t>(record, at); return true;
    case exifTypeSignedByte: *out = unitAt<std::int8_t>(record, at); return true;
    case exifTypeShort: *out = unitAt<std::uint16_t>(record, at * 2); return true;
    case exifTypeSignedShort: *out = unitAt<std::int16_t>(record, at * 2); return true;
    case exifTypeLong: *out = unitAt<std::uint32_t>(record, at * 4); return true;
    case exifTypeSignedLong: *out = unitAt<std::int32_t>(record, at * 4); return true;
    // Index 1 reads the numerator from bytes 8 to 11 and the denominator from 12 to 15.
    case exifTypeRational:
        *out = static_cast<double>(unitAt<std::uint32_t>(record, at * 8)) /
               static_cast<double>(unitAt<std::uint32_t>(record, at * 8 + 4));
        return true;
    case exifTypeSignedRational:
        *out = static_cast<double>(unitAt<std::int32_t>(record, at * 8)) /
               static_cast<double>(unitAt<std::int32_t>(record, at * 8 + 4));
        return true;
    case exifTypeFloat: *out = unitAt<float>(record, at * 4); return true;
    case exifTypeDouble: *out = unitAt<double>(record, at * 8); return true;
    default: return false;
    }
}

const char* lastExifWarning(const ExifParser* parser)
{
    return parser != nullptr ? newest(parser->warnings, parser->warningCount) : nullptr;
}

const char* lastExifError(const ExifParser* parser)
{
    return parser != nullptr ? newest(parser->errors, parser->errorCount) : nullptr;
}

}  // namespace maridex
