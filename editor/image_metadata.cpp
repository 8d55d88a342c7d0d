// The metadata that travels between the image formats besides EXIF and ICC: XMP, IPTC and image
// resource blocks, comments and PNG texts, and the sizes they state, which follow the pixels.
#include "editor/image_formats.h"

#include <cstring>
#include <string_view>

namespace maridex::editor::detail {
namespace {

constexpr std::uint16_t resourceIptc = 0x0404;
constexpr std::uint16_t resourceThumbnailOld = 0x0409;
constexpr std::uint16_t resourceThumbnail = 0x040C;
// The explicit length of 14 takes in the closing null byte, which belongs to the heading; a view
// built from the literal alone would stop at 13 characters.
constexpr std::string_view photoshopHeading{"Photoshop 3.0\0", 14};

// Does no bounds check: the caller makes sure that four bytes are there.
std::uint32_t loadBig32(const std::uint8_t* at)
{
    // Each byte is widened to unsigned first. Left as int, a leading byte of 0x80 or more would be
    // shifted into the sign bit.
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

void appendBig32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A classic TIFF structure's numbers in its byte order; every access checked against the size.
struct TiffView {
    // Borrowed, not owned: store() is const but writes straight into the caller's buffer.
    std::uint8_t* data;
    std::size_t size;
    bool big;

    // Compares with what is left after `offset` instead of adding, so that a huge offset from the
    // file cannot wrap around. With size 100, offset 90 and count 12, 12 <= 10 fails. load() and
    // store() don't test for themselves; callers ask here first.
    bool has(std::size_t offset, std::size_t count) const { return offset <= size && count <= size - offset; }
    // `bytes` is at most 4. The bytes 01 02 give 0x0102 in big order and 0x0201 in little.
    std::uint32_t load(std::size_t offset, int bytes) const
    {
        std::uint32_t value = 0;
        for (int index = 0; index < bytes; ++index) {
            const std::uint32_t byte = data[offset + static_cast<std::size_t>(index)];
            value |= big ? byte << (8 * (bytes - 1 - index)) : byte << (8 * index);
        }
        return value;
    }
    void store(std::size_t offset, int bytes, std::uint32_t value) const
    {
        for (int index = 0; index < bytes; ++index) {
            const int shift = big ? 8 * (bytes - 1 - index) : 8 * index;
            data[offset + static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(value >> shift);
        }
    }
};

// Sets the entries of one directory whose tags `sizes` names; returns the directory's end (where
// the next directory's offset is), or 0 when it does not fit.
std::size_t setSizes(const TiffView& view, std::size_t directory, const std::uint16_t (&tags)[2],
                     const std::uint32_t (&values)[2], std::uint32_t* exifDirectory)
{
    if (!view.has(directory, 2))
        return 0;
    const std::size_t count = view.load(directory, 2);
    // An entry takes 12 bytes: tag 2, type 2, count 4, value 4. A directory at 8 with 3 entries
    // ends at 8 + 2 + 36 = 46.
    const std::size_t end = directory + 2 + count * 12;
    // The extra 4 bytes are the next directory's offset. Checking them here is what lets
    // describeSize write at the returned end without a check of its own.
    if (!view.has(directory + 2, count * 12 + 4))
        return 0;
    for (std::size_t index = 0; index < count; ++index) {
        const std::size_t entry = directory + 2 + index * 12;
        const std::uint32_t tag = view.load(entry, 2);
        const std::uint32_t type = view.load(entry + 2, 2);
        const std::uint32_t number = view.load(entry + 4, 4);
        // 0x8769 points to the Exif directory; types 4 and 13 are the 32-bit LONG and IFD. The
        // offset is handed back unchecked, and the setSizes call that follows it does the
        // checking.
        if (exifDirectory != nullptr && tag == 0x8769 && number == 1 && (type == 4 || type == 13))
            *exifDirectory = view.load(entry + 8, 4);
        for (int which = 0; which < 2; ++which) {
            if (tag != tags[which] || number != 1)
                continue;
            // The entry keeps its type, so the structure never changes length. A SHORT (type 3)
            // sits in the first two bytes of the value field in either byte order; a size above
            // 65535 doesn't fit one and leaves the entry as it was.
            if (type == 4)
                view.store(entry + 8, 4, values[which]);
            else if (type == 3 && values[which] <= 0xFFFF)
                view.store(entry + 8, 2, values[which]);
        }
    }
    // At least 2 even for a directory at offset 0, so 0 is free to mean failure.
    return end;
}

// Replaces the number after each `name="`, `name='` or `<name>` in an XMP packet.
void replaceXmpNumber(std::string& packet, std::string_view name, std::uint32_t value)
{
    const std::string number = std::to_string(value);
    std::size_t at = 0;
    while ((at = packet.find(name, at)) != std::string::npos) {
        std::size_t cursor = at + name.size();
        // A closing tag has '/' before the name, so it goes to the attribute branch, finds no '='
        // and is passed over.
        const bool element = at > 0 && packet[at - 1] == '<';
        if (element) {
            if (cursor >= packet.size() || packet[cursor] != '>') {
                at = cursor;
                continue;
            }
            ++cursor;
        } else {
            while (cursor < packet.size() && (packet[cursor] == ' ' || packet[cursor] == '\t' || packet[cursor] == '\n' || packet[cursor] == '\r'))
                ++cursor;
            if (cursor >= packet.size() || packet[cursor] != '=') {
                at = cursor;
                continue;
            }
            ++cursor;
            while (cursor < packet.size() && (packet[cursor] == ' ' || packet[cursor] == '\t' || packet[cursor] == '\n' || packet[cursor] == '\r'))
                ++cursor;
            if (cursor >= packet.size() || (packet[cursor] != '"' && packet[cursor] != '\'')) {
                at = cursor;
                continue;
            }
            ++cursor;
        }
        std::size_t digits = cursor;
        while (digits < packet.size() && packet[digits] >= '0' && packet[digits] <= '9')
            ++digits;
        // A value that doesn't start with a digit is left alone. With 800,
        // `tiff:ImageWidth="4000"` becomes `tiff:ImageWidth="800"`, and the search goes on behind
        // the new number, since the packet may have changed length.
        if (digits > cursor)
            packet.replace(cursor, digits - cursor, number);
        at = cursor + number.size();
    }
}

} // namespace

// Edits in place. Anything without a TIFF header (byte order, 42, offset of the first directory)
// is left untouched, an empty structure included.
void describeSize(std::vector<std::uint8_t>& structure, std::int32_t width, std::int32_t height)
{
    if (structure.size() < 8)
        return;
    const bool big = structure[0] == 'M' && structure[1] == 'M';
    if (!big && !(structure[0] == 'I' && structure[1] == 'I'))
        return;
    const TiffView view{structure.data(), structure.size(), big};
    if (view.load(2, 2) != 42)
        return;
    const std::uint32_t values[2] = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    std::uint32_t exifDirectory = 0;
    const std::size_t end = setSizes(view, view.load(4, 4), {0x0100, 0x0101}, values, &exifDirectory);
    if (end == 0)
        return;
    // The next directory is the thumbnail's, which shows the picture as it was.
    view.store(end, 4, 0);
    // The result is ignored: if the Exif directory doesn't fit, the sizes set in the first
    // directory still stand.
    if (exifDirectory != 0)
        setSizes(view, exifDirectory, {0xA002, 0xA003}, values, nullptr);
}

// Works on a copy, so the document keeps its own block. An empty result tells writePng to write no
// EXIF.
std::vector<std::uint8_t> describedExif(const Document& document)
{
    const std::span<const std::uint8_t> structure = exifTiffStructure(document.exif);
    std::vector<std::uint8_t> result(structure.begin(), structure.end());
    describeSize(result, document.width, document.height);
    return result;
}

std::vector<std::uint8_t> describedXmp(const Document& document)
{
    const std::vector<std::uint8_t>& xmp = document.metadata.xmp;
    if (xmp.empty())
        return {};
    std::string packet(xmp.begin(), xmp.end());
    const auto width = static_cast<std::uint32_t>(document.width);
    const auto height = static_cast<std::uint32_t>(document.height);
    replaceXmpNumber(packet, "tiff:ImageWidth", width);
    replaceXmpNumber(packet, "tiff:ImageLength", height);
    replaceXmpNumber(packet, "exif:PixelXDimension", width);
    replaceXmpNumber(packet, "exif:PixelYDimension", height);
    return {packet.begin(), packet.end()};
}

// Appends to what `metadata` already holds, so several calls add up. Stops at the first damaged
// block but keeps those before it; true means at least one whole block was read, even if it was a
// dropped thumbnail.
bool readImageResources(std::span<const std::uint8_t> blocks, Metadata& metadata)
{
    std::size_t at = 0;
    bool read = false;
    // 12 bytes is the smallest block: signature 4, id 2, empty name 2, length 4.
    while (at + 12 <= blocks.size() && std::memcmp(blocks.data() + at, "8BIM", 4) == 0) {
        const std::size_t start = at;
        const std::uint16_t id = static_cast<std::uint16_t>((blocks[at + 4] << 8) | blocks[at + 5]);
        std::size_t name = blocks[at + 6];
        // An empty name gives 1, so 2 bytes with its length byte; a name of 3 stays 3, so 4 bytes;
        // a name of 4 gives 5, so 6 bytes.
        name += (name + 1) % 2;  // the name's length byte and text, padded to even
        at += 6 + 1 + name;
        // A long name can reach past the 12 bytes checked above.
        if (at + 4 > blocks.size())
            break;
        const std::size_t length = loadBig32(blocks.data() + at);
        at += 4;
        if (length > blocks.size() - at)
            break;
        // The last block may lack its padding byte, so `next` can lie one past the end. The copy
        // below is therefore clamped, and the padding put back, to keep the next block on an even
        // offset.
        const std::size_t next = at + length + (length % 2);
        if (id == resourceIptc)
            metadata.iptc.insert(metadata.iptc.end(), blocks.begin() + static_cast<std::ptrdiff_t>(at),
                                 blocks.begin() + static_cast<std::ptrdiff_t>(at + length));
        else if (id != resourceThumbnail && id != resourceThumbnailOld)
            metadata.photoshop.insert(metadata.photoshop.end(), blocks.begin() + static_cast<std::ptrdiff_t>(start),
                                      blocks.begin() + static_cast<std::ptrdiff_t>(std::min(next, blocks.size())));
        if (metadata.photoshop.size() % 2 != 0)
            metadata.photoshop.push_back(0);
        read = true;
        at = next;
    }
    return read;
}

// False both for a different heading and for one with no whole block after it.
bool readPhotoshopSegment(std::span<const std::uint8_t> payload, Metadata& metadata)
{
    if (payload.size() < photoshopHeading.size() ||
        std::memcmp(payload.data(), photoshopHeading.data(), photoshopHeading.size()) != 0)
        return false;
    return readImageResources(payload.subspan(photoshopHeading.size()), metadata);
}

std::vector<std::uint8_t> imageResources(const Metadata& metadata)
{
    std::vector<std::uint8_t> blocks = metadata.photoshop;
    // Counts whole datasets only, so padding or stray bytes after them are not written back.
    const std::size_t iptc = iptcLength(metadata.iptc);
    if (iptc > 0) {
        // Signature, the id of resourceIptc, and an empty name padded to two bytes.
        const std::uint8_t heading[] = {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0};
        blocks.insert(blocks.end(), std::begin(heading), std::end(heading));
        appendBig32(blocks, static_cast<std::uint32_t>(iptc));
        blocks.insert(blocks.end(), metadata.iptc.begin(), metadata.iptc.begin() + static_cast<std::ptrdiff_t>(iptc));
        // The padding is not counted in the length written above.
        if (iptc % 2 != 0)
            blocks.push_back(0);
    }
    return blocks;
}

std::vector<std::uint8_t> photoshopSegment(const Metadata& metadata)
{
    std::vector<std::uint8_t> blocks = imageResources(metadata);
    // No blocks, no segment: a bare heading is never returned.
    if (blocks.empty())
        return {};
    blocks.insert(blocks.begin(), photoshopHeading.begin(), photoshopHeading.end());
    return blocks;
}

// Returns the length of the leading run of whole datasets. Each has the marker 0x1C, two bytes
// naming it, and a 2-byte length: 1C 02 05 00 03 and three bytes of text make 8, and a zero byte
// after them ends the run.
std::size_t iptcLength(std::span<const std::uint8_t> records)
{
    std::size_t at = 0;
    while (at + 5 <= records.size() && records[at] == 0x1C) {
        std::size_t length = (std::size_t{records[at + 3]} << 8) | records[at + 4];
        std::size_t header = 5;
        if ((length & 0x8000u) != 0) {
            // An extended dataset: the length's own size, then the length.
            const std::size_t bytes = length & 0x7FFFu;
            // A length field of 0x8004 means that 4 length bytes follow, for a header of 9. More
            // than 4 ends the run, which keeps the length within 32 bits.
            if (bytes > 4 || at + 5 + bytes > records.size())
                break;
            length = 0;
            for (std::size_t index = 0; index < bytes; ++index)
                length = (length << 8) | records[at + 5 + index];
            header += bytes;
        }
        // The checks above put the whole header inside the records, so the subtraction cannot
        // wrap.
        if (length > records.size() - at - header)
            break;
        at += header + length;
    }
    return at;
}

} // namespace maridex::editor::detail
