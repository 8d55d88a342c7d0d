// EXIF data in TIFF structures: picking the tags that travel with an image out of a TIFF file or an
// EXIF block, building a self-contained EXIF block from them, and appending the Exif and GPS
// directories to a TIFF file that libtiff has written.
//
// Every count, offset and size comes from outside and is checked against its source before use.
// Values are copied as raw bytes and never reinterpreted, so they keep the byte order of the
// structure they came from; every structure made here is written in that same order.
#include "editor/image_formats.h"

#include <algorithm>
#include <cerrno>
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

namespace maridex::editor::detail {
namespace {

// Reads selected tags out of TIFF data held in memory or in an open file, and writes them back as
// directories of a new or an existing TIFF structure. Reading goes from readHeader to
// readDirectory, which returns entries that own their raw value bytes; writing goes through
// serialiseDirectory, which needs to know where in the structure its output will stand. Since
// values stay in their source's byte order, that order travels with them from parseTiffExif to
// buildExifBlock and appendExifDirectories. The platform functions near the middle give both
// directions the same positioned transfers on Windows and elsewhere.
constexpr std::uint16_t tagSubDirectories = 330;
constexpr std::uint16_t tagExifDirectory = 34665;
constexpr std::uint16_t tagGpsDirectory = 34853;
constexpr std::uint16_t tagMakerNote = 37500;
constexpr std::uint16_t tagInteroperabilityDirectory = 40965;

// ImageDescription, Make, Model, Orientation, Software, DateTime, Artist, Copyright.
constexpr std::uint16_t keptImageTags[] = {270, 271, 272, 274, 305, 306, 315, 33432};

// Bounds the entry table before it is allocated: at most 4096 * 20 = 81920 bytes, even in BigTIFF.
constexpr std::uint64_t maximumEntries = 4096;
constexpr std::uint64_t maximumValueBytes = std::uint64_t{1} << 20;
// The limit on all values of one directory together; parseTiffMetadata also uses it as the limit
// for a single value.
constexpr std::uint64_t maximumDirectoryBytes = std::uint64_t{16} << 20;
// The largest offset or count that a classic TIFF's 32-bit fields can hold.
constexpr std::uint64_t classicLimit = 0xFFFFFFFFu;

constexpr std::uint8_t exifPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};

// Bytes per element of a TIFF field type. An unknown type gives 0, which readDirectory takes as a
// reason to skip the entry, and which it must test before dividing by the size.
std::uint64_t typeSize(std::uint16_t type)
{
    switch (type) {
    case 1: case 2: case 6: case 7:
        return 1;
    case 3: case 8:
        return 2;
    case 4: case 9: case 11: case 13:
        return 4;
    case 5: case 10: case 12: case 16: case 17: case 18:
        return 8;
    default:
        return 0;
    }
}

// The 8-byte types exist only in BigTIFF.
bool bigTiffOnlyType(std::uint16_t type) { return type >= 16; }

// Reads an unsigned number of up to 8 bytes, the most significant byte first whichever end it lies
// at. The bytes 01 02 give 258 when big-endian and 513 when little-endian.
std::uint64_t load(const std::uint8_t* bytes, std::size_t size, bool bigEndian)
{
    std::uint64_t value = 0;
    for (std::size_t index = 0; index < size; ++index)
        value = (value << 8) | bytes[bigEndian ? index : size - 1 - index];
    return value;
}

// The inverse of load: it takes the low byte of the value first and places it last for big-endian.
// Bits that do not fit in `size` bytes are dropped, so callers check the range beforehand.
void store(std::uint8_t* bytes, std::size_t size, std::uint64_t value, bool bigEndian)
{
    for (std::size_t index = 0; index < size; ++index) {
        bytes[bigEndian ? size - 1 - index : index] = static_cast<std::uint8_t>(value & 0xFFu);
        value >>= 8;
    }
}

void append(std::vector<std::uint8_t>& out, std::size_t size, std::uint64_t value, bool bigEndian)
{
    const std::size_t at = out.size();
    out.resize(at + size);
    store(&out[at], size, value, bigEndian);
}

// Accepts the classic version 42 only, so a BigTIFF structure does not pass as an EXIF block. The
// size test comes first and keeps the byte tests inside the data.
bool isTiffHeader(const std::uint8_t* bytes, std::size_t size)
{
    return size >= 8 && ((bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42 && bytes[3] == 0) ||
                         (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && bytes[3] == 42));
}

struct Header {
    bool bigEndian = false;
    bool bigTiff = false;
    std::uint64_t firstDirectory = 0;
};

bool readHeader(const ByteSource& source, Header& header)
{
    std::uint8_t bytes[16];
    // Eight bytes make a whole classic header; the 16 of BigTIFF are asked for only once the
    // version calls for them.
    if (!source.read(0, 8, bytes))
        return false;
    if (bytes[0] == 'I' && bytes[1] == 'I')
        header.bigEndian = false;
    else if (bytes[0] == 'M' && bytes[1] == 'M')
        header.bigEndian = true;
    else
        return false;
    const std::uint64_t version = load(bytes + 2, 2, header.bigEndian);
    if (version == 42) {
        header.bigTiff = false;
        header.firstDirectory = load(bytes + 4, 4, header.bigEndian);
        return true;
    }
    // BigTIFF is version 43, followed by its offset size, which must be 8, and a zero field. The
    // order of the conditions matters: the larger read has to succeed before its fields are
    // examined.
    if (version != 43 || !source.read(0, 16, bytes) || load(bytes + 4, 2, header.bigEndian) != 8 ||
        load(bytes + 6, 2, header.bigEndian) != 0)
        return false;
    header.bigTiff = true;
    header.firstDirectory = load(bytes + 8, 8, header.bigEndian);
    return true;
}

// The sizes in which classic TIFF and BigTIFF differ, so that the code below can handle both with
// one path. fieldSize is also the width of an entry's count and of the next-directory offset.
struct Layout {
    std::size_t countSize;
    std::size_t entrySize;
    std::size_t fieldSize;  // the value-or-offset field of an entry
};

Layout layoutOf(bool bigTiff)
{
    // An entry is tag, type, count and field: 2 + 2 + 8 + 8 = 20 bytes in BigTIFF, 2 + 2 + 4 + 4 =
    // 12 in classic TIFF.
    return bigTiff ? Layout{8, 20, 8} : Layout{2, 12, 4};
}

// A directory's entries that `keep` accepts, with their values. Entries whose values cannot be
// had are skipped; a damaged directory gives what could be read of it, possibly nothing.
template <typename Keep>
std::vector<TiffEntry> readDirectory(const ByteSource& source, const Header& header, std::uint64_t offset,
                                     Keep keep, std::uint64_t largestValue = maximumValueBytes)
{
    const Layout layout = layoutOf(header.bigTiff);
    std::vector<TiffEntry> entries;
    std::uint8_t countBytes[8];
    if (!source.read(offset, layout.countSize, countBytes))
        return entries;
    const std::uint64_t count = load(countBytes, layout.countSize, header.bigEndian);
    // Checked before the count sizes an allocation.
    if (count == 0 || count > maximumEntries)
        return entries;
    std::vector<std::uint8_t> table(static_cast<std::size_t>(count) * layout.entrySize);
    // The sum cannot wrap: the read of the count has just shown that these bytes lie within the
    // source.
    if (!source.read(offset + layout.countSize, table.size(), table.data()))
        return entries;
    std::uint64_t total = 0;
    for (std::size_t index = 0; index < count; ++index) {
        const std::uint8_t* raw = &table[index * layout.entrySize];
        TiffEntry entry;
        entry.tag = static_cast<std::uint16_t>(load(raw, 2, header.bigEndian));
        entry.type = static_cast<std::uint16_t>(load(raw + 2, 2, header.bigEndian));
        entry.count = load(raw + 4, layout.fieldSize, header.bigEndian);
        const std::uint8_t* field = raw + 4 + layout.fieldSize;
        const std::uint64_t size = typeSize(entry.type);
        // Dividing the limit avoids the overflow that multiplying an untrusted count could cause.
        // With the usual limit of 1048576 bytes, an 8-byte type may have at most 131072 elements.
        if (!keep(entry.tag) || size == 0 || entry.count == 0 || entry.count > largestValue / size)
            continue;
        const std::uint64_t bytes = entry.count * size;
        // Only this value is passed over; a smaller one later in the directory may still fit in
        // what is left.
        if (total + bytes > maximumDirectoryBytes)
            continue;
        entry.value.resize(static_cast<std::size_t>(bytes));
        // A value that fits in the field is stored there, from its first byte on; otherwise the
        // field holds the value's offset. Two 2-byte elements are inline in classic TIFF, three
        // take 6 bytes and are read from elsewhere, while BigTIFF has room for four.
        if (bytes <= layout.fieldSize)
            std::memcpy(entry.value.data(), field, entry.value.size());
        else if (!source.read(load(field, layout.fieldSize, header.bigEndian), bytes, entry.value.data()))
            continue;
        // Counted only once the value has been read, so a failed entry uses up none of the
        // directory's allowance.
        total += bytes;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The offset a sub-directory entry points at, or 0 when the entry is not a usable pointer.
std::uint64_t pointerValue(const TiffEntry& entry, bool bigEndian)
{
    // The type must match the stored width as well: 4 and 13 are 32-bit offsets, 16 and 18 are
    // 64-bit ones. Zero can stand for "no pointer" because the header occupies that offset.
    if (entry.count != 1)
        return 0;
    if ((entry.type == 4 || entry.type == 13) && entry.value.size() == 4)
        return load(entry.value.data(), 4, bigEndian);
    if ((entry.type == 16 || entry.type == 18) && entry.value.size() == 8)
        return load(entry.value.data(), 8, bigEndian);
    return 0;
}

bool isKeptImageTag(std::uint16_t tag)
{
    return std::find(std::begin(keptImageTags), std::end(keptImageTags), tag) != std::end(keptImageTags);
}

// Tags whose values are offsets into the structure they came from: they cannot be copied.
bool isPointerTag(std::uint16_t tag)
{
    return tag == tagSubDirectories || tag == tagExifDirectory || tag == tagGpsDirectory ||
           tag == tagInteroperabilityDirectory || tag == tagMakerNote;
}

// Sorted by tag as TIFF requires, one entry per tag, and only what the target structure can hold.
std::vector<const TiffEntry*> orderedEntries(const std::vector<TiffEntry>& entries, bool bigTiff)
{
    // The result points into `entries`, so that vector must stay alive and unchanged while the
    // result is in use.
    std::vector<const TiffEntry*> ordered;
    for (const TiffEntry& entry : entries)
        if (bigTiff || (!bigTiffOnlyType(entry.type) && entry.count <= classicLimit))
            ordered.push_back(&entry);
    // Stable sorting keeps entries of one tag in their original order, and unique keeps the first
    // of each run, so the earliest duplicate wins.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TiffEntry* left, const TiffEntry* right) { return left->tag < right->tag; });
    ordered.erase(std::unique(ordered.begin(), ordered.end(),
                              [](const TiffEntry* left, const TiffEntry* right) { return left->tag == right->tag; }),
                  ordered.end());
    return ordered;
}

// One directory laid out at `position` in its structure: the entry table, a zero next-directory
// offset and the values that do not fit in their entries, each at an even offset.
bool serialiseDirectory(const std::vector<TiffEntry>& entries, bool bigEndian, bool bigTiff, std::uint64_t position,
                        std::vector<std::uint8_t>& out)
{
    const Layout layout = layoutOf(bigTiff);
    const std::vector<const TiffEntry*> ordered = orderedEntries(entries, bigTiff);
    // Empty output with a true result means there is nothing to write; false means that the
    // offsets would not fit in a classic TIFF.
    out.clear();
    if (ordered.empty())
        return true;
    // Values begin after the count, the entries and the next-directory offset. Two classic entries
    // put the first value at 2 + 24 + 4 = 30, counted from the start of the directory.
    std::uint64_t dataAt = layout.countSize + ordered.size() * layout.entrySize + layout.fieldSize;
    std::vector<std::uint64_t> valueAt(ordered.size(), 0);
    for (std::size_t index = 0; index < ordered.size(); ++index) {
        // A valueAt of 0 marks an inline value. No outside value can have it, since the table
        // before the values takes at least 18 bytes.
        if (ordered[index]->value.size() <= layout.fieldSize)
            continue;
        valueAt[index] = dataAt;
        dataAt += ordered[index]->value.size();
        // Rounds up to an even offset within the directory: 35 becomes 36. Offsets in the whole
        // structure are even only if `position` is even too, which the callers see to.
        dataAt += dataAt & 1u;
    }
    // By now dataAt is the full size of the directory, so this one test covers every offset
    // written below, before any output is made.
    if (!bigTiff && position + dataAt > classicLimit)
        return false;
    append(out, layout.countSize, ordered.size(), bigEndian);
    for (std::size_t index = 0; index < ordered.size(); ++index) {
        const TiffEntry& entry = *ordered[index];
        append(out, 2, entry.tag, bigEndian);
        append(out, 2, entry.type, bigEndian);
        append(out, layout.fieldSize, entry.count, bigEndian);
        if (entry.value.size() <= layout.fieldSize) {
            out.insert(out.end(), entry.value.begin(), entry.value.end());
            // Fills the rest of the field with zeros after the value in either byte order, because
            // an inline value starts at the field's first byte.
            out.resize(out.size() + layout.fieldSize - entry.value.size(), 0);
        } else {
            // TIFF offsets count from the start of the structure, not of the directory, hence the
            // added position. A directory serialised for one place cannot be moved to another.
            append(out, layout.fieldSize, position + valueAt[index], bigEndian);
        }
    }
    append(out, layout.fieldSize, 0, bigEndian);
    // Must follow the order and the padding of the sizing loop above, or the values would not
    // stand where their entries point.
    for (std::size_t index = 0; index < ordered.size(); ++index) {
        if (valueAt[index] == 0)
            continue;
        out.insert(out.end(), ordered[index]->value.begin(), ordered[index]->value.end());
        if (out.size() & 1u)
            out.push_back(0);
    }
    return true;
}

// Makes a 32-bit offset entry, for classic structures. The offset may be a temporary zero, to be
// overwritten in place once the target's position is known.
TiffEntry pointerEntry(std::uint16_t tag, std::uint64_t offset, bool bigEndian)
{
    TiffEntry entry;
    entry.tag = tag;
    entry.type = 4;
    entry.count = 1;
    entry.value.resize(4);
    store(entry.value.data(), 4, offset, bigEndian);
    return entry;
}

#ifdef _WIN32

// Positioned transfers through the descriptor's handle. Unlike pread and pwrite these move the file
// position, so it is put back afterwards.
long long transferAt(int descriptor, std::uint8_t* data, std::size_t size, std::uint64_t offset, bool writing)
{
    const HANDLE file = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
    if (file == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    LARGE_INTEGER position{};
    // Moving by zero from the current position changes nothing but reports where the file stands.
    const LARGE_INTEGER here{};
    if (!SetFilePointerEx(file, here, &position, FILE_CURRENT)) {
        errno = EIO;
        return -1;
    }
    // The OVERLAPPED structure carries the 64-bit offset as two 32-bit halves, so the transfer
    // starts there and not at the file position.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    // The length parameter has only 32 bits, so one call moves at most 1 GiB. ByteSource::read and
    // writeAll loop until the rest is done.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD moved = 0;
    const BOOL done = writing ? WriteFile(file, data, chunk, &moved, &at) : ReadFile(file, data, chunk, &moved, &at);
    // Taken before the position is restored, because that call can replace the thread's last
    // error.
    const DWORD code = done ? ERROR_SUCCESS : GetLastError();
    SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
    // Reading at the end of the file is no error here: it gives 0 bytes, as pread does.
    if (!done && code != ERROR_HANDLE_EOF) {
        errno = EIO;
        return -1;
    }
    return static_cast<long long>(moved);
}

long long readAt(int descriptor, std::uint8_t* out, std::size_t count, std::uint64_t offset)
{
    return transferAt(descriptor, out, count, offset, false);
}

long long writeAt(int descriptor, const std::uint8_t* data, std::size_t size, std::uint64_t offset)
{
    // The cast only satisfies the shared signature. With `writing` true the buffer goes to
    // WriteFile, which does not change it.
    return transferAt(descriptor, const_cast<std::uint8_t*>(data), size, offset, true);
}

using FileStatus = struct _stati64;
int statusOf(int descriptor, FileStatus& status) { return ::_fstati64(descriptor, &status); }

#else

long long readAt(int descriptor, std::uint8_t* out, std::size_t count, std::uint64_t offset)
{
    return ::pread(descriptor, out, count, static_cast<off_t>(offset));
}

long long writeAt(int descriptor, const std::uint8_t* data, std::size_t size, std::uint64_t offset)
{
    return ::pwrite(descriptor, data, size, static_cast<off_t>(offset));
}

using FileStatus = struct stat;
int statusOf(int descriptor, FileStatus& status) { return ::fstat(descriptor, &status); }

#endif

// Writes the whole range or returns false with errno set, which appendExifDirectories puts into
// its message. Part of the range may have been written by then.
bool writeAll(int descriptor, const std::uint8_t* data, std::size_t size, std::uint64_t offset)
{
    while (size > 0) {
        const long long written = writeAt(descriptor, data, size, offset);
        // A call interrupted by a signal has moved nothing and is repeated as it was.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // Zero bytes written would repeat without end and leaves errno unset, so it is made an
            // input/output error.
            if (written == 0)
                errno = EIO;
            return false;
        }
        // A write may be short; the next one continues where it stopped.
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
    return true;
}

} // namespace

// Gives all the bytes asked for or returns false, in which case `out` may be partly filled. A
// source is either memory, when `data` is set, or an open file.
bool ByteSource::read(std::uint64_t offset, std::uint64_t count, std::uint8_t* out) const
{
    // Written as a subtraction because offset + count could wrap round for values taken from a
    // file. The first test ensures that size - offset does not wrap either.
    if (offset > size || count > size - offset)
        return false;
    if (data != nullptr) {
        std::memcpy(out, data + offset, static_cast<std::size_t>(count));
        return true;
    }
    while (count > 0) {
        const long long got = readAt(descriptor, out, static_cast<std::size_t>(count), offset);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means that the file ends before the recorded size, for instance because it has been
        // shortened since.
        if (got <= 0)
            return false;
        out += got;
        count -= static_cast<std::uint64_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

// Finds the TIFF structure with or without the "Exif" prefix in front. The span refers to the
// caller's vector and is valid only as long as that is; it is empty when there is no classic TIFF
// header.
std::span<const std::uint8_t> exifTiffStructure(const std::vector<std::uint8_t>& exif)
{
    if (exif.size() >= sizeof exifPrefix && std::memcmp(exif.data(), exifPrefix, sizeof exifPrefix) == 0 &&
        isTiffHeader(exif.data() + sizeof exifPrefix, exif.size() - sizeof exifPrefix))
        return {exif.data() + sizeof exifPrefix, exif.size() - sizeof exifPrefix};
    if (isTiffHeader(exif.data(), exif.size()))
        return {exif.data(), exif.size()};
    return {};
}

// Gives the block with its 6-byte prefix: data that has it is returned unchanged, a bare TIFF
// structure gets it put in front, and anything else gives an empty payload.
std::vector<std::uint8_t> exifJpegPayload(const std::vector<std::uint8_t>& exif)
{
    if (exif.size() >= sizeof exifPrefix && std::memcmp(exif.data(), exifPrefix, sizeof exifPrefix) == 0)
        return exif;
    std::vector<std::uint8_t> payload;
    if (!isTiffHeader(exif.data(), exif.size()))
        return payload;
    payload.assign(std::begin(exifPrefix), std::end(exifPrefix));
    payload.insert(payload.end(), exif.begin(), exif.end());
    return payload;
}

// Returns false only for an unusable header. True does not promise any tags: a damaged directory
// leaves its list empty or partial. The result is cleared first, so nothing of an earlier parse
// remains.
bool parseTiffExif(const ByteSource& source, TiffExif& exif)
{
    exif = TiffExif{};
    Header header;
    if (!readHeader(source, header))
        return false;
    exif.bigEndian = header.bigEndian;
    const auto inImage = [](std::uint16_t tag) {
        return isKeptImageTag(tag) || tag == tagExifDirectory || tag == tagGpsDirectory;
    };
    const auto inSubDirectory = [](std::uint16_t tag) { return !isPointerTag(tag); };
    // EXIF data is classic TIFF: the 8-byte types of BigTIFF only ever appear in its pointers.
    const auto bigTiffOnly = [](const TiffEntry& entry) { return bigTiffOnlyType(entry.type); };
    for (TiffEntry& entry : readDirectory(source, header, header.firstDirectory, inImage)) {
        if (entry.tag == tagExifDirectory || entry.tag == tagGpsDirectory) {
            const std::uint64_t offset = pointerValue(entry, header.bigEndian);
            // A pointer that cannot be used costs only its own sub-directory; the image tags and
            // the other one are still read.
            if (offset == 0)
                continue;
            std::vector<TiffEntry> entries = readDirectory(source, header, offset, inSubDirectory);
            std::erase_if(entries, bigTiffOnly);
            (entry.tag == tagExifDirectory ? exif.exifTags : exif.gpsTags) = std::move(entries);
        } else if (!bigTiffOnly(entry)) {
            exif.imageTags.push_back(std::move(entry));
        }
    }
    return true;
}

// Takes XMP, IPTC and image resources from the first directory. Without a readable header
// `metadata` is left as it was; otherwise its resources are replaced, even when the file has none.
void parseTiffMetadata(const ByteSource& source, Metadata& metadata)
{
    Header header;
    if (!readHeader(source, header))
        return;
    const auto wanted = [](std::uint16_t tag) {
        return tag == tiffTagXmp || tag == tiffTagIptc || tag == tiffTagImageResources;
    };
    // Values are taken as the bytes they are, whatever type the writer gave them.
    Metadata resources;
    bool iptcTag = false;
    // These values can be far larger than EXIF tags, so one may take up the directory's whole 16
    // MiB allowance instead of 1 MiB.
    for (TiffEntry& entry : readDirectory(source, header, header.firstDirectory, wanted, maximumDirectoryBytes)) {
        if (entry.tag == tiffTagXmp && metadata.xmp.empty()) {
            metadata.xmp = std::move(entry.value);
        } else if (entry.tag == tiffTagIptc && !iptcTag) {
            metadata.iptc = std::move(entry.value);
            iptcTag = true;
        } else if (entry.tag == tiffTagImageResources) {
            // Collected in a separate object, so that IPTC data from the resources cannot
            // overwrite that of the dedicated tag.
            readImageResources(entry.value, resources);
        }
    }
    metadata.resources = std::move(resources.resources);
    // The dedicated tag takes precedence; the IPTC data of the resources is used only when the
    // loop found no such tag. Deciding after the loop makes the order of the entries irrelevant.
    if (!iptcTag)
        metadata.iptc = std::move(resources.iptc);
}

// Lays out header, image directory, Exif directory and GPS directory one after another. The image
// directory is serialised twice: first with zero pointers to learn its size, then with the real
// offsets. An empty block means there was nothing to store or it did not fit.
std::vector<std::uint8_t> buildExifBlock(const TiffExif& exif)
{
    std::vector<std::uint8_t> block;
    if (exif.empty())
        return block;
    const bool bigEndian = exif.bigEndian;
    std::vector<TiffEntry> image = exif.imageTags;
    // Asks the filter that serialiseDirectory uses, so a pointer is added exactly when its
    // directory will have entries. Testing the raw list could leave a pointer to an empty
    // directory.
    const bool withExif = !orderedEntries(exif.exifTags, false).empty();
    const bool withGps = !orderedEntries(exif.gpsTags, false).empty();
    if (withExif)
        image.push_back(pointerEntry(tagExifDirectory, 0, bigEndian));
    if (withGps)
        image.push_back(pointerEntry(tagGpsDirectory, 0, bigEndian));

    // The pointers live inside their entries, so IFD0 keeps its size when they are filled in.
    std::vector<std::uint8_t> imageBytes;
    std::vector<std::uint8_t> exifBytes;
    std::vector<std::uint8_t> gpsBytes;
    if (!serialiseDirectory(image, bigEndian, false, 8, imageBytes) || imageBytes.empty())
        return block;
    // The image directory follows the 8-byte header. With one inline image tag and the Exif
    // pointer it takes 2 + 24 + 4 = 30 bytes, which puts the Exif directory at 38.
    const std::uint64_t exifAt = 8 + imageBytes.size();
    if (!serialiseDirectory(exif.exifTags, bigEndian, false, exifAt, exifBytes))
        return block;
    // Still even, since a serialised directory has an even length. Without Exif entries it equals
    // exifAt.
    const std::uint64_t gpsAt = exifAt + exifBytes.size();
    if (!serialiseDirectory(exif.gpsTags, bigEndian, false, gpsAt, gpsBytes))
        return block;
    for (TiffEntry& entry : image) {
        if (entry.tag == tagExifDirectory)
            store(entry.value.data(), 4, exifAt, bigEndian);
        else if (entry.tag == tagGpsDirectory)
            store(entry.value.data(), 4, gpsAt, bigEndian);
    }
    if (!serialiseDirectory(image, bigEndian, false, 8, imageBytes))
        return block;

    block.push_back(bigEndian ? 'M' : 'I');
    block.push_back(bigEndian ? 'M' : 'I');
    append(block, 2, 42, bigEndian);
    // The first directory's offset, directly after this header; it must agree with the position 8
    // given to serialiseDirectory above.
    append(block, 4, 8, bigEndian);
    // The order must be the one from which exifAt and gpsAt were computed.
    block.insert(block.end(), imageBytes.begin(), imageBytes.end());
    block.insert(block.end(), exifBytes.begin(), exifBytes.end());
    block.insert(block.end(), gpsBytes.begin(), gpsBytes.end());
    return block;
}

// Needs a descriptor open for reading and writing, and a first directory that already has an entry
// for each sub-directory to be added. Everything is prepared and checked in memory first, so
// failures up to the final writes leave the file unchanged.
bool appendExifDirectories(int descriptor, const TiffExif& exif, std::string& problem)
{
    FileStatus status {};
    if (statusOf(descriptor, status) != 0) {
        problem = std::string("cannot look at the written file: ") + std::strerror(errno);
        return false;
    }
    const ByteSource source{nullptr, descriptor, static_cast<std::uint64_t>(status.st_size)};
    Header header;
    // The values are raw bytes in the order of `exif`, so a file of the other byte order would
    // make them unreadable.
    if (!readHeader(source, header) || header.bigEndian != exif.bigEndian) {
        problem = "the written file does not have the expected TIFF header";
        return false;
    }
    const std::uint64_t fileSize = source.size;
    // Directories start at an even offset: a file of 1001 bytes gets its Exif directory at 1002,
    // after one byte of padding.
    const std::uint64_t exifAt = fileSize + (fileSize & 1u);
    std::vector<std::uint8_t> exifBytes;
    std::vector<std::uint8_t> gpsBytes;
    if (!serialiseDirectory(exif.exifTags, header.bigEndian, header.bigTiff, exifAt, exifBytes) ||
        !serialiseDirectory(exif.gpsTags, header.bigEndian, header.bigTiff, exifAt + exifBytes.size(), gpsBytes)) {
        problem = "the file is too large for a classic TIFF to hold its EXIF data";
        return false;
    }
    const std::uint64_t gpsAt = exifAt + exifBytes.size();
    if (exifBytes.empty() && gpsBytes.empty())
        return true;

    // Point IFD0's placeholders at the new directories.
    const Layout layout = layoutOf(header.bigTiff);
    std::uint8_t countBytes[8];
    if (!source.read(header.firstDirectory, layout.countSize, countBytes)) {
        problem = "the written file has no first directory";
        return false;
    }
    const std::uint64_t count = load(countBytes, layout.countSize, header.bigEndian);
    if (count > maximumEntries) {
        problem = "the written file's first directory is damaged";
        return false;
    }
    std::vector<std::uint8_t> table(static_cast<std::size_t>(count) * layout.entrySize);
    if (!source.read(header.firstDirectory + layout.countSize, table.size(), table.data())) {
        problem = "the written file's first directory is damaged";
        return false;
    }
    // A directory with nothing to write needs no entry and counts as pointed to from the start.
    bool exifPointed = exifBytes.empty();
    bool gpsPointed = gpsBytes.empty();
    for (std::size_t index = 0; index < count; ++index) {
        std::uint8_t* raw = &table[index * layout.entrySize];
        const auto tag = static_cast<std::uint16_t>(load(raw, 2, header.bigEndian));
        std::uint64_t target = 0;
        if (tag == tagExifDirectory && !exifBytes.empty()) {
            target = exifAt;
            exifPointed = true;
        } else if (tag == tagGpsDirectory && !gpsBytes.empty()) {
            target = gpsAt;
            gpsPointed = true;
        } else {
            continue;
        }
        // Type and count are rewritten along with the offset, since the placeholder may have been
        // written with others. The type matches the field's width: 16 for 8 bytes, 4 for 4 bytes.
        store(raw + 2, 2, header.bigTiff ? 16 : 4, header.bigEndian);
        store(raw + 4, layout.fieldSize, 1, header.bigEndian);
        store(raw + 4 + layout.fieldSize, layout.fieldSize, target, header.bigEndian);
    }
    // Without an entry to point at it, an appended directory could not be found by a reader.
    if (!exifPointed || !gpsPointed) {
        problem = "the written file has no place for its EXIF directory";
        return false;
    }

    std::vector<std::uint8_t> appendix(static_cast<std::size_t>(exifAt - fileSize), 0);
    appendix.insert(appendix.end(), exifBytes.begin(), exifBytes.end());
    appendix.insert(appendix.end(), gpsBytes.begin(), gpsBytes.end());
    // The new directories go in before the table that points at them. If the first write fails,
    // the second is not tried and the first directory does not point at missing data.
    if (!writeAll(descriptor, appendix.data(), appendix.size(), fileSize) ||
        !writeAll(descriptor, table.data(), table.size(), header.firstDirectory + layout.countSize)) {
        problem = std::string("cannot write the EXIF data: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// Text up to the first zero byte, or the whole value when it has none, as TIFF text from a
// careless writer may lack its terminator.
std::string entryText(const TiffEntry& entry)
{
    const auto end = std::find(entry.value.begin(), entry.value.end(), std::uint8_t{0});
    return std::string(entry.value.begin(), end);
}

} // namespace maridex::editor::detail
