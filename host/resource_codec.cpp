// The resource encoding's writer and its checked reader. Both go through one pair of routines for
// the byte order, so the encoding is the same on every machine.

#include "host/resource_codec.h"

#include <utility>

namespace maridex {

namespace {

// The encoding's unit: counts, keys, ids and lengths are each one word, and property data is
// padded to a multiple of it.
constexpr std::size_t wordBytes = 4;
// Key, id and length, 12 bytes, stand before the data of every property. The reader also takes
// this as the smallest size a property can have.
constexpr std::size_t propertyHeaderBytes = 3 * wordBytes;

void appendWord(std::vector<std::uint8_t>& bytes, std::uint32_t word)
{
    bytes.push_back(static_cast<std::uint8_t>(word & 0xFFu));
    bytes.push_back(static_cast<std::uint8_t>((word >> 8) & 0xFFu));
    bytes.push_back(static_cast<std::uint8_t>((word >> 16) & 0xFFu));
    bytes.push_back(static_cast<std::uint8_t>((word >> 24) & 0xFFu));
}

// Overwrites a word that is already in the buffer, so `offset + 3` must lie inside it. The list
// functions use it for counts and lengths that are known only once the list has ended.
void patchWord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t word)
{
    bytes[offset] = static_cast<std::uint8_t>(word & 0xFFu);
    bytes[offset + 1] = static_cast<std::uint8_t>((word >> 8) & 0xFFu);
    bytes[offset + 2] = static_cast<std::uint8_t>((word >> 16) & 0xFFu);
    bytes[offset + 3] = static_cast<std::uint8_t>((word >> 24) & 0xFFu);
}

// Needs four readable bytes at `bytes`; callers check the size first. Each byte is widened before
// the shift, because a byte promoted to int would overflow when its top bit is shifted into the
// sign.
std::uint32_t wordAt(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

template <class Size>
Size paddingFor(Size length)
{
    // The outer remainder turns a full word of padding into none: length 5 gives (4 - 1) % 4 = 3,
    // length 8 gives (4 - 0) % 4 = 0.
    return (Size{wordBytes} - length % Size{wordBytes}) % Size{wordBytes};
}

// Counts a property in the list that directly holds it: the innermost open one, or the resource's
// own list when none is open.
void countProperty(ResourceWriter& writer)
{
    if (writer.nested.empty())
        ++writer.topCount;
    else
        ++writer.nested.back().count;
}

// Every property passes through here exactly once, which keeps the counts in step with the bytes.
// The caller must then append exactly `length` bytes and their padding, or patch the length later
// as endList does.
void appendHeader(ResourceWriter& writer, MxFourCC key, std::int32_t id, std::uint32_t length)
{
    countProperty(writer);
    appendWord(writer.bytes, key);
    appendWord(writer.bytes, static_cast<std::uint32_t>(id));
    appendWord(writer.bytes, length);
}

void appendPadding(ResourceWriter& writer)
{
    // Padding the whole buffer also pads the data, since the buffer starts with a 4-byte count and
    // grows by whole words between properties. The data therefore begins at a multiple of 4.
    writer.bytes.resize(writer.bytes.size() + paddingFor(writer.bytes.size()), 0);
}

void appendProperty(ResourceWriter& writer, MxFourCC key, std::int32_t id, const std::uint8_t* data, std::size_t length)
{
    appendHeader(writer, key, id, static_cast<std::uint32_t>(length));
    writer.bytes.insert(writer.bytes.end(), data, data + length);
    appendPadding(writer);
}

}  // namespace

void addText(ResourceWriter& writer, MxFourCC key, std::string_view text, std::int32_t id)
{
    appendProperty(writer, key, id, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void addValue(ResourceWriter& writer, MxFourCC key, std::uint32_t value, std::int32_t id)
{
    appendHeader(writer, key, id, static_cast<std::uint32_t>(wordBytes));
    appendWord(writer.bytes, value);
}

void addFourCC(ResourceWriter& writer, MxFourCC key, MxFourCC code, std::int32_t id)
{
    addValue(writer, key, code, id);
}

void addValues(ResourceWriter& writer, MxFourCC key, std::span<const std::uint32_t> values, std::int32_t id)
{
    appendHeader(writer, key, id, static_cast<std::uint32_t>(values.size() * wordBytes));
    for (std::uint32_t value : values)
        appendWord(writer.bytes, value);
}

void addBytes(ResourceWriter& writer, MxFourCC key, std::span<const std::uint8_t> data, std::int32_t id)
{
    appendProperty(writer, key, id, data.data(), data.size());
}

// Opens the list with two placeholders, the property's length and the list's count, and remembers
// where both stand. In a fresh writer the header fills bytes 4 to 15, so the length stands at 12
// and the count at 16.
void beginList(ResourceWriter& writer, MxFourCC key, std::int32_t id)
{
    // Must come before the push: the new property belongs to the enclosing list's count, not to
    // its own.
    appendHeader(writer, key, id, 0);
    const std::size_t lengthOffset = writer.bytes.size() - wordBytes;
    writer.nested.push_back({writer.bytes.size(), lengthOffset, 0});
    appendWord(writer.bytes, 0);
}

void endList(ResourceWriter& writer)
{
    if (writer.nested.empty())
        return;
    const ResourceWriter::OpenList list = writer.nested.back();
    writer.nested.pop_back();
    patchWord(writer.bytes, list.countOffset, list.count);
    // The length covers the count word as well as the properties. With the count at 16 and one
    // 4-byte value inside, the buffer ends at 36 and the length is 4 + 12 + 4 = 20.
    patchWord(writer.bytes, list.lengthOffset, static_cast<std::uint32_t>(writer.bytes.size() - list.countOffset));
}

std::vector<std::uint8_t> finishResource(ResourceWriter& writer)
{
    // Open lists are ended innermost first, so each length is measured up to the same end of the
    // buffer.
    while (!writer.nested.empty())
        endList(writer);
    patchWord(writer.bytes, 0, writer.topCount);
    std::vector<std::uint8_t> bytes = std::move(writer.bytes);
    // A moved-from vector has no promised content; the reset restores the four count bytes that
    // the next resource is patched into.
    writer = ResourceWriter{};
    return bytes;
}

std::string fourCCText(MxFourCC code)
{
    std::string text;
    // Goes from the highest byte to the lowest, so a code reads in its written order although its
    // bytes are stored lowest first.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned c = (code >> shift) & 0xFFu;
        // The backslash is escaped too, so an escape cannot be confused with literal characters:
        // 0x41420043 becomes AB\x00C, and a backslash becomes \x5C.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            text += static_cast<char>(c);
        } else {
            static const char digits[] = "0123456789ABCDEF";
            text += "\\x";
            text += digits[c >> 4];
            text += digits[c & 0xF];
        }
    }
    return text;
}

std::string quotedFourCC(MxFourCC code)
{
    return '\'' + fourCCText(code) + '\'';
}

// Walks the list with `offset`, which never passes `size`, so each `size - offset` below cannot
// wrap. The results view `bytes`, which must outlive them.
bool readPropertyList(std::span<const std::uint8_t> bytes, std::vector<ResourceProperty>& properties,
                      std::string& error)
{
    properties.clear();
    const std::uint64_t size = bytes.size();
    if (size < wordBytes) {
        error = "list of " + std::to_string(size) + " bytes has no count";
        return false;
    }
    const std::uint64_t count = wordAt(bytes.data());
    std::uint64_t offset = wordBytes;
    // Every property needs at least its header: a count that cannot fit is refused before any
    // memory is set aside for it.
    if (count > (size - offset) / propertyHeaderBytes) {
        error = "list claims " + std::to_string(count) + " properties but holds only " +
                std::to_string(size - offset) + " bytes";
        return false;
    }
    std::vector<ResourceProperty> found;
    // The check above bounds this: 28 bytes leave room for (28 - 4) / 12 = 2 headers, so a count
    // of 3 never gets here.
    found.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t index = 0; index < count; ++index) {
        // The count check assumed empty properties; data read since may have used up the room. In
        // 28 bytes with a count of 2, a first property with 12 bytes of data leaves nothing for
        // the second header.
        if (size - offset < propertyHeaderBytes) {
            error = "property " + std::to_string(index + 1) + " of " + std::to_string(count) + " is cut short";
            return false;
        }
        const std::uint8_t* header = bytes.data() + offset;
        ResourceProperty property{wordAt(header), static_cast<std::int32_t>(wordAt(header + 4)), {}};
        const std::uint64_t length = wordAt(header + 8);
        offset += propertyHeaderBytes;
        // Compared with what remains instead of adding to `offset` first, so a huge length is
        // refused before a view is made from it.
        if (length > size - offset) {
            error = "property " + quotedFourCC(property.key) + " claims " + std::to_string(length) +
                    " bytes but only " + std::to_string(size - offset) + " remain";
            return false;
        }
        property.data = bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
        offset += length;
        // The padding after the last property may be left out; it carries nothing.
        const std::uint64_t padding = paddingFor(length);
        // Steps over the padding but at most to the end. A missing pad is thus accepted here, and
        // if more properties are due, the header check refuses the list.
        offset += padding < size - offset ? padding : size - offset;
        found.push_back(property);
    }
    if (offset != size) {
        error = std::to_string(size - offset) + " bytes left over after the last property";
        return false;
    }
    // Handed over only after the whole list has passed; a failure part way leaves the caller's
    // vector empty, as cleared at the start.
    properties = std::move(found);
    return true;
}

bool readPropertyList(std::span<const std::uint8_t> bytes, std::vector<ResourceProperty>& properties)
{
    std::string error;
    return readPropertyList(bytes, properties, error);
}

// `property` must not be an element of `properties`: the read clears that vector first, and the
// key is still needed for the error.
bool readNestedList(const ResourceProperty& property, std::vector<ResourceProperty>& properties, std::string& error)
{
    if (readPropertyList(property.data, properties, error))
        return true;
    // Each level puts its key in front, so an error from deep inside reads as a path from the
    // outermost list inwards.
    error = "in " + quotedFourCC(property.key) + ": " + error;
    return false;
}

bool readNestedList(const ResourceProperty& property, std::vector<ResourceProperty>& properties)
{
    return readPropertyList(property.data, properties);
}

// To go through repeated keys, pass the position after the last match as `start`; a start past the
// end gives null. The pointer refers into the caller's list and lasts only as long as that does.
const ResourceProperty* findProperty(std::span<const ResourceProperty> properties, MxFourCC key, std::size_t start)
{
    for (std::size_t index = start; index < properties.size(); ++index) {
        if (properties[index].key == key)
            return &properties[index];
    }
    return nullptr;
}

bool readValue(const ResourceProperty& property, std::uint32_t& value, std::string& error)
{
    if (property.data.size() != wordBytes) {
        error = "property " + quotedFourCC(property.key) + " has " + std::to_string(property.data.size()) +
                " bytes instead of 4";
        return false;
    }
    // Reached only with exactly four bytes; on failure `value` keeps what it held.
    value = wordAt(property.data.data());
    return true;
}

bool readValue(const ResourceProperty& property, std::uint32_t& value)
{
    std::string error;
    return readValue(property, value, error);
}

bool readFourCC(const ResourceProperty& property, MxFourCC& code)
{
    return readValue(property, code);
}

// The text is a view into the property's bytes, with no terminator after it; `text` is left as it
// was on failure.
bool readText(const ResourceProperty& property, std::string_view& text, std::string& error)
{
    const std::string_view bytes(reinterpret_cast<const char*>(property.data.data()), property.data.size());
    if (bytes.find('\0') != std::string_view::npos) {
        error = "text of property " + quotedFourCC(property.key) + " holds a zero byte";
        return false;
    }
    text = bytes;
    return true;
}

bool readText(const ResourceProperty& property, std::string_view& text)
{
    std::string error;
    return readText(property, text, error);
}

// Empty data is a valid list of no values. A length such as 6 is refused and leaves `values`
// empty.
bool readValues(const ResourceProperty& property, std::vector<std::uint32_t>& values)
{
    values.clear();
    if (property.data.size() % wordBytes != 0)
        return false;
    for (std::size_t offset = 0; offset < property.data.size(); offset += wordBytes)
        values.push_back(wordAt(property.data.data() + offset));
    return true;
}

}  // namespace maridex
