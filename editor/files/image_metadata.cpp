// The metadata that travels between the image formats besides EXIF and ICC: XMP, IPTC and the
// other image resource blocks, comments and PNG texts; the sizes that the EXIF data and the XMP
// packet state, which follow the pixels; and the note on what an output format cannot hold.
//
// Everything here is carried as the source file holds it, byte for byte, except the few numbers
// that say how large the picture is and the EXIF thumbnail, which would show it as it was read.
// Every length read from the data is checked against what is left of it before use.
#include "editor/files/image_formats.h"

#include "editor/files/extended_xmp.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace maridex::editor::detail {
namespace {

// IPTC has a field of its own in the metadata, so readImageResources takes its block apart and
// imageResources builds it again. The two thumbnail blocks are recognised only to be dropped.
constexpr std::uint16_t resourceIptc = 0x0404;
constexpr std::uint16_t resourceThumbnailOld = 0x0409;
constexpr std::uint16_t resourceThumbnail = 0x040C;
// The size is given because the heading ends in a zero byte; a view made from the bare literal
// would stop before it, and isResourceSegment would no longer compare that byte.
constexpr std::string_view resourceSegmentHeading{"Photoshop 3.0\0", resourceSegmentHeadingSize};
constexpr std::size_t resourceBytesPerSegment = largestJpegSegmentPayload - resourceSegmentHeadingSize;

// The size stands under the first two tags in the first directory and under the last two in the
// EXIF directory. A thumbnail states its bytes either as strips or by the 0x0201 pair, so
// clearThumbnail accepts both.
constexpr std::uint16_t tagImageWidth = 0x0100;
constexpr std::uint16_t tagImageLength = 0x0101;
constexpr std::uint16_t tagStripOffsets = 0x0111;
constexpr std::uint16_t tagStripByteCounts = 0x0117;
constexpr std::uint16_t tagThumbnailOffset = 0x0201;
constexpr std::uint16_t tagThumbnailLength = 0x0202;
constexpr std::uint16_t tagExifDirectory = 0x8769;
constexpr std::uint16_t tagPixelXDimension = 0xA002;
constexpr std::uint16_t tagPixelYDimension = 0xA003;

std::uint32_t loadBig32(const std::uint8_t* at)
{
    // The bytes are widened before the shift: a first byte of 0x80 or more, shifted as a plain
    // int, would reach the sign bit.
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

void appendBig32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A classic TIFF structure's numbers in its byte order. Callers check with `has` before each access.
struct TiffView {
    // Not owned: the view is good only until the vector behind it is resized, which is why
    // describeSize resizes last.
    std::uint8_t* data;
    std::size_t size;
    bool big;

    // The offset is compared first, so that the subtraction cannot wrap and a huge count cannot
    // overflow a sum.
    bool has(std::size_t offset, std::size_t count) const { return offset <= size && count <= size - offset; }
    // Reads up to four bytes. The bytes 01 02 give 0x0102 in a big-endian structure and 0x0201 in
    // a little-endian one.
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

// One directory's entry table, or no entries when it does not lie inside the structure whole
// with its next-directory offset.
struct DirectoryView {
    std::size_t entries = 0;  // where the first entry is
    std::size_t count = 0;

    std::size_t end() const { return entries + count * 12; }  // where the next directory's offset is
};

// Callers may use the directory only after true, since its fields are set before the extent of the
// table is checked. With a count of 2 at offset 8, the entries start at 10, the next offset is at
// 34 and the structure must hold 38 bytes.
bool directoryAt(const TiffView& view, std::size_t offset, DirectoryView& directory)
{
    if (offset == 0 || !view.has(offset, 2))
        return false;
    directory.count = view.load(offset, 2);
    directory.entries = offset + 2;
    return view.has(directory.entries, directory.count * 12 + 4);
}

// The value of a one-count SHORT or LONG entry, or false.
bool singleNumber(const TiffView& view, std::size_t entry, std::uint32_t& value)
{
    // An entry is 12 bytes: tag at 0, type at 2, count at 4, value at 8. With any other count the
    // last field may be an offset to the values instead of a value, so only a count of one is
    // accepted.
    const std::uint32_t type = view.load(entry + 2, 2);
    if (view.load(entry + 4, 4) != 1)
        return false;
    // A SHORT fills the first two bytes of the value field in either byte order, so it must be
    // read as two bytes; as four, a big-endian 800 would come out multiplied by 65536. Type 13 is
    // a directory offset, stored like a LONG.
    if (type == 3)
        value = view.load(entry + 8, 2);
    else if (type == 4 || type == 13)
        value = view.load(entry + 8, 4);
    else
        return false;
    return true;
}

// Sets the one-count SHORT or LONG entries of the directory that carry `tags`. A SHORT entry
// cannot state a size above 65535 and keeps its value.
void setSizes(const TiffView& view, const DirectoryView& directory, std::uint16_t widthTag, std::uint16_t heightTag,
              std::uint32_t width, std::uint32_t height)
{
    for (std::size_t index = 0; index < directory.count; ++index) {
        const std::size_t entry = directory.entries + index * 12;
        const std::uint32_t tag = view.load(entry, 2);
        if (tag != widthTag && tag != heightTag)
            continue;
        const std::uint32_t value = tag == widthTag ? width : height;
        // Read only to learn whether the entry has a form that can be overwritten in place; the
        // old number itself is not used.
        std::uint32_t old = 0;
        if (!singleNumber(view, entry, old))
            continue;
        if (view.load(entry + 2, 2) != 3)
            view.store(entry + 8, 4, value);
        else if (value <= 0xFFFF)
            view.store(entry + 8, 2, value);
    }
}

// Clears the picture that the thumbnail directory points at; answers where it starts when it ends
// the structure, so that it can be cut off, else the structure's size.
std::size_t clearThumbnail(const TiffView& view, const DirectoryView& directory)
{
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    bool hasOffset = false;
    bool hasLength = false;
    // When a tag occurs twice the later entry decides, even if it is unusable. A thumbnail in
    // several strips has counts above one, so it yields no single range and is left as it is.
    for (std::size_t index = 0; index < directory.count; ++index) {
        const std::size_t entry = directory.entries + index * 12;
        const std::uint32_t tag = view.load(entry, 2);
        if (tag == tagThumbnailOffset || tag == tagStripOffsets)
            hasOffset = singleNumber(view, entry, offset);
        else if (tag == tagThumbnailLength || tag == tagStripByteCounts)
            hasLength = singleNumber(view, entry, length);
    }
    // An offset below 8 would reach into the structure's header, and a range that leaves the
    // structure would make the memset write outside the buffer.
    if (!hasOffset || !hasLength || offset < 8 || !view.has(offset, length))
        return view.size;
    // Zeroed in place rather than removed, because offsets in a TIFF structure count from its
    // start: taking bytes out of the middle would shift whatever follows. Only a picture at the
    // very end can go without moving anything.
    std::memset(view.data + offset, 0, length);
    return std::size_t{offset} + length == view.size ? offset : view.size;
}

// Replaces the number after each `name="`, `name='` or `<name>` in an XMP packet.
void replaceXmpNumber(std::string& packet, std::string_view name, std::uint32_t value)
{
    const std::string number = std::to_string(value);
    const auto blank = [&](std::size_t at) {
        return at < packet.size() && (packet[at] == ' ' || packet[at] == '\t' || packet[at] == '\n' || packet[at] == '\r');
    };
    std::size_t at = 0;
    // Each pass sets `at` beyond the name it found, and beyond a number it wrote, so the search
    // moves forward and ends even when nothing is replaced.
    while ((at = packet.find(name, at)) != std::string::npos) {
        std::size_t cursor = at + name.size();
        // A closing tag has '/' before the name, so it is tried as an attribute, lacks the '=' and
        // is passed over. An opening tag counts only with '>' directly after the name.
        const bool element = at > 0 && packet[at - 1] == '<';
        if (element) {
            if (cursor >= packet.size() || packet[cursor] != '>') {
                at = cursor;
                continue;
            }
            ++cursor;
        } else {
            while (blank(cursor))
                ++cursor;
            if (cursor >= packet.size() || packet[cursor] != '=') {
                at = cursor;
                continue;
            }
            ++cursor;
            while (blank(cursor))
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
        // Without a digit right after the quote or tag the value stays untouched. With 1024,
        // `tiff:ImageWidth="800"` becomes `tiff:ImageWidth="1024"`, and the packet grows by one
        // byte.
        if (digits > cursor) {
            packet.replace(cursor, digits - cursor, number);
            cursor += number.size();
        }
        at = cursor;
    }
}

// Where the image resource block at `at` ends with its padding (at most the stream's end), or 0
// when no whole block starts there.
std::size_t resourceBlockEnd(std::span<const std::uint8_t> blocks, std::size_t at, std::uint16_t& id,
                             std::size_t& data, std::size_t& length)
{
    // The smallest block is 12 bytes: signature 4, id 2, empty name with its padding 2, data
    // length 4. `at` must not exceed the size, or the subtraction wraps.
    if (blocks.size() - at < 12 || std::memcmp(blocks.data() + at, "8BIM", 4) != 0)
        return 0;
    id = static_cast<std::uint16_t>((blocks[at + 4] << 8) | blocks[at + 5]);
    // The name: a length byte and the text, padded to an even size.
    std::size_t name = std::size_t{blocks[at + 6]} + 1;
    // The length byte counts towards the even size: an empty name takes 2 bytes, one of 3 letters
    // takes 4, one of 4 letters takes 6.
    name += name % 2;
    const std::size_t lengthAt = at + 6 + name;
    if (lengthAt > blocks.size() || blocks.size() - lengthAt < 4)
        return 0;
    length = loadBig32(blocks.data() + lengthAt);
    data = lengthAt + 4;
    // Compared with what is left rather than added to `data`, so a length near the 32-bit limit
    // cannot overflow where sizes are 32 bits wide.
    if (length > blocks.size() - data)
        return 0;
    // The last block of a stream may lack its padding byte, hence the cap. The result is at least
    // 12 for a whole block, which leaves 0 free to mean failure.
    return std::min(data + length + length % 2, blocks.size());
}

std::string counted(std::size_t count, const char* one, const char* many)
{
    return count == 1 ? std::string("1 ") + one : std::to_string(count) + " " + many;
}

} // namespace

// Writes the size into an EXIF block's TIFF structure in place and detaches its thumbnail. A
// structure without a known byte order, the number 42 or a whole first directory is left
// unchanged. The vector can shrink but never grows.
void describeSize(std::vector<std::uint8_t>& structure, std::int32_t width, std::int32_t height)
{
    if (structure.size() < 8)
        return;
    const bool big = structure[0] == 'M' && structure[1] == 'M';
    if (!big && !(structure[0] == 'I' && structure[1] == 'I'))
        return;
    const TiffView view{structure.data(), structure.size(), big};
    // BigTIFF has 43 here and wider offsets and entries, which this view cannot read.
    if (view.load(2, 2) != 42)
        return;
    const auto across = static_cast<std::uint32_t>(width);
    const auto down = static_cast<std::uint32_t>(height);
    DirectoryView first;
    if (!directoryAt(view, view.load(4, 4), first))
        return;
    setSizes(view, first, tagImageWidth, tagImageLength, across, down);
    for (std::size_t index = 0; index < first.count; ++index) {
        const std::size_t entry = first.entries + index * 12;
        std::uint32_t offset = 0;
        DirectoryView exif;
        // The pointer to the EXIF directory has to be a four-byte offset, so a SHORT is refused
        // although singleNumber would take it.
        if (view.load(entry, 2) == tagExifDirectory && view.load(entry + 2, 2) != 3 && singleNumber(view, entry, offset) &&
            directoryAt(view, offset, exif))
            setSizes(view, exif, tagPixelXDimension, tagPixelYDimension, across, down);
    }
    // The next directory is the thumbnail's.
    const std::uint32_t next = view.load(first.end(), 4);
    // Unlinked even when the directory it names turns out to be unreadable, so that no reader
    // follows the chain to a thumbnail. The old offset has to be loaded before this.
    view.store(first.end(), 4, 0);
    DirectoryView thumbnail;
    // A chain that leads back to the first directory would make the main picture's own strips
    // count as the thumbnail and clear them.
    if (next != view.load(4, 4) && directoryAt(view, next, thumbnail))
        structure.resize(clearThumbnail(view, thumbnail));
}

// Works on a copy, so the document keeps its EXIF data as read and can be written again at another
// size.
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
    // Longer numbers are paid for out of the padding, to keep the packet at the length it was read
    // with. If 999 becomes 1000 in four places, four bytes of white space go. Shorter numbers
    // simply leave a shorter packet.
    if (packet.size() > xmp.size()) {
        // The padding is white space before the closing processing instruction.
        const std::size_t close = packet.rfind("<?xpacket end");
        std::size_t growth = packet.size() - xmp.size();
        if (close != std::string::npos) {
            std::size_t start = close;
            // Stops at the first other character, so text is never cut; with too little padding,
            // or no closing instruction, the packet stays longer by the remainder.
            while (start > 0 && growth > 0 && (packet[start - 1] == ' ' || packet[start - 1] == '\n')) {
                --start;
                --growth;
            }
            packet.erase(start, close - start);
        }
    }
    return {packet.begin(), packet.end()};
}

// Sorts the blocks into the metadata by appending, so that several calls add up. Reading stops at
// the first place without a whole block, keeping what came before; true means at least one block
// was found, even if it was a thumbnail.
bool readImageResources(std::span<const std::uint8_t> blocks, Metadata& metadata)
{
    std::size_t at = 0;
    bool read = false;
    std::uint16_t id = 0;
    std::size_t data = 0;
    std::size_t length = 0;
    while (at < blocks.size()) {
        const std::size_t end = resourceBlockEnd(blocks, at, id, data, length);
        if (end == 0)
            break;
        const auto from = [&](std::size_t offset) { return blocks.begin() + static_cast<std::ptrdiff_t>(offset); };
        if (id == resourceIptc) {
            // Only the data, without the block's heading; the records of several IPTC blocks end
            // up joined in one run.
            metadata.iptc.insert(metadata.iptc.end(), from(data), from(data + length));
        } else if (id != resourceThumbnail && id != resourceThumbnailOld) {
            // These keep their heading, name and padding. A last block that lacked its padding
            // gets it here, as the next block appended must start at an even offset.
            metadata.resources.insert(metadata.resources.end(), from(at), from(end));
            if (metadata.resources.size() % 2 != 0)
                metadata.resources.push_back(0);
        }
        read = true;
        at = end;
    }
    return read;
}

// Gives the kept blocks followed by one IPTC block made anew. Only the well-formed start of the
// IPTC data is written, so padding or damaged records behind it do not count in the block's
// length.
std::vector<std::uint8_t> imageResources(const Metadata& metadata)
{
    std::vector<std::uint8_t> blocks = metadata.resources;
    const std::size_t iptc = iptcLength(metadata.iptc);
    if (iptc > 0) {
        const std::uint8_t heading[] = {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0};  // with an empty name
        blocks.insert(blocks.end(), std::begin(heading), std::end(heading));
        appendBig32(blocks, static_cast<std::uint32_t>(iptc));
        blocks.insert(blocks.end(), metadata.iptc.begin(), metadata.iptc.begin() + static_cast<std::ptrdiff_t>(iptc));
        // The padding byte is not part of the length written above: 7 bytes of records state 7 and
        // occupy 8.
        if (iptc % 2 != 0)
            blocks.push_back(0);
    }
    return blocks;
}

bool isResourceSegment(std::span<const std::uint8_t> payload)
{
    return payload.size() >= resourceSegmentHeading.size() &&
           std::memcmp(payload.data(), resourceSegmentHeading.data(), resourceSegmentHeading.size()) == 0;
}

// Cuts the blocks into payloads that each begin with the heading, ready for JPEG segments. No
// blocks give no segments. Joined in order without their headings, the payloads give the block
// stream again.
std::vector<std::vector<std::uint8_t>> resourceSegments(const Metadata& metadata)
{
    const std::vector<std::uint8_t> blocks = imageResources(metadata);
    std::vector<std::vector<std::uint8_t>> segments;
    const auto open = [&] {
        segments.emplace_back(resourceSegmentHeading.begin(), resourceSegmentHeading.end());
        return resourceBytesPerSegment;
    };
    // Bytes still free in the last segment. Zero also stands for no segment yet, so the first
    // block opens one.
    std::size_t room = 0;
    std::size_t at = 0;
    std::uint16_t id = 0;
    std::size_t data = 0;
    std::size_t length = 0;
    while (at < blocks.size()) {
        const std::size_t end = resourceBlockEnd(blocks, at, id, data, length);
        // A tail that does not parse as a block is carried as one piece to the end; its size is
        // above zero, so the loop ends.
        const std::size_t size = (end == 0 ? blocks.size() : end) - at;
        // A block goes whole into a segment of its own when it does not fit beside the others.
        if (size > room && room < resourceBytesPerSegment)
            room = open();
        // A block larger than a whole segment fills one after another, and the next block may
        // share the last of them if it fits.
        for (std::size_t done = 0; done < size;) {
            if (room == 0)
                room = open();
            const std::size_t part = std::min(room, size - done);
            const auto from = blocks.begin() + static_cast<std::ptrdiff_t>(at + done);
            segments.back().insert(segments.back().end(), from, from + static_cast<std::ptrdiff_t>(part));
            done += part;
            room -= part;
        }
        at += size;
    }
    return segments;
}

// How many bytes from the start are whole datasets. It stops at the first byte other than the 0x1C
// marker or at a dataset that runs past the end, and answers 0 for empty data.
std::size_t iptcLength(std::span<const std::uint8_t> records)
{
    std::size_t at = 0;
    while (records.size() - at >= 5 && records[at] == 0x1C) {
        // After the marker come the record and dataset numbers, then a two-byte length. The bytes
        // 1C 02 78 00 05 announce five bytes of data, so the next dataset starts 10 bytes further
        // on.
        std::size_t length = (std::size_t{records[at + 3]} << 8) | records[at + 4];
        std::size_t header = 5;
        if ((length & 0x8000u) != 0) {
            // An extended dataset: the size of its length, then the length.
            const std::size_t bytes = length & 0x7FFFu;
            // More than four length bytes are refused, which keeps the number within 32 bits. With
            // 80 04 in the length field, four length bytes follow and the header is 9 bytes long.
            if (bytes > 4 || records.size() - at - 5 < bytes)
                break;
            length = 0;
            for (std::size_t index = 0; index < bytes; ++index)
                length = (length << 8) | records[at + 5 + index];
            header += bytes;
        }
        if (length > records.size() - at - header)
            break;
        at += header + length;
    }
    return at;
}

// PNG limits a keyword to 1 to 79 bytes and ends it with a zero byte, so a zero inside the key or
// the text would cut it short for a reader.
bool pngTakesText(const std::string& key, const std::string& text)
{
    return !key.empty() && key.size() <= 79 && key.find('\0') == std::string::npos &&
           text.find('\0') == std::string::npos;
}

} // namespace maridex::editor::detail

namespace maridex::editor {

// Gives a sentence for the user, or an empty string when nothing is lost. It changes nothing, and
// it has to agree with what the format's writer leaves out.
std::string metadataNote(const std::string& input, const Document& document, FileFormat format)
{
    using namespace detail;
    const Metadata& metadata = document.metadata;
    if (metadata.empty() || format == FileFormat::none)
        return {};
    std::vector<std::string> left;
    bool plural = false;  // of the last item
    // Measured after the sizes are updated, since a longer number can push the packet over the
    // JPEG limit.
    const std::vector<std::uint8_t> packet = describedXmp(document);
    const std::size_t xmp = packet.size();
    SplitXmp split;
    // A packet over the limit still counts as held if it can be split, but only when the document
    // has no extended XMP already. The split is tried here just for its answer; its parts are not
    // used.
    const bool jpegXmp = format == FileFormat::jpeg && xmp > 0 &&
                         (xmp <= largestJpegXmp ||
                          (metadata.extendedXmp.empty() &&
                           splitXmp({reinterpret_cast<const char*>(packet.data()), xmp}, largestJpegXmp, split)));
    if (format == FileFormat::jpeg && xmp > 0 && !jpegXmp)
        left.push_back("an XMP packet of " + std::to_string(xmp) + " bytes");
    // Extended XMP is held only by a JPEG file whose main packet is held too; without a main
    // packet it is listed as left out.
    if (!metadata.extendedXmp.empty() && !jpegXmp)
        left.push_back("extended XMP");
    if (format == FileFormat::png && iptcLength(metadata.iptc) > 0)
        left.push_back("IPTC data");
    if (format == FileFormat::png && !metadata.resources.empty()) {
        left.push_back("image resource blocks");
        plural = true;
    }
    // JPEG has comment segments but no keys, so a PNG text survives there only under the comment
    // key and within one segment. Formats other than JPEG and PNG hold neither comments nor texts.
    const auto carried = [&](const std::string& key, const std::string& text) {
        switch (format) {
        case FileFormat::jpeg: return key == commentPngKey && text.size() <= largestJpegSegmentPayload;
        case FileFormat::png: return pngTakesText(key, text);
        default: return false;
        }
    };
    std::size_t comments = 0;
    // Empty comments are not counted: losing them loses nothing worth a note.
    for (const std::string& comment : metadata.comments)
        if (!comment.empty() && !carried(commentPngKey, comment))
            ++comments;
    std::size_t texts = 0;
    for (const PngText& text : metadata.texts)
        if (!text.text.empty() && !carried(text.key, text.text))
            ++texts;
    if (comments > 0) {
        left.push_back(counted(comments, "comment", "comments"));
        plural = comments > 1;
    }
    if (texts > 0) {
        left.push_back(counted(texts, "PNG text", "PNG texts"));
        plural = texts > 1;
    }
    if (left.empty())
        return {};
    std::string items;
    // Three items read "a, b and c", two read "a and b".
    for (std::size_t index = 0; index < left.size(); ++index)
        items += (index == 0 ? "" : index + 1 == left.size() ? " and " : ", ") + left[index];
    // `plural` matters only for a single item: "2 comments" needs "they are", while "IPTC data"
    // takes "it is".
    return "'" + input + "' has " + items + " that a " + formatName(format) + " file cannot hold; " +
           (left.size() == 1 && !plural ? "it is" : "they are") + " left out";
}

} // namespace maridex::editor
