// The resource encoding's writer and its checked reader. Both go through one pair of routines for
// the byte order, so the encoding is the same on every machine.

#include "host/resource_writer.h"

#include <utility>

namespace maridex {

namespace {

// Writes property lists into a growing byte buffer and reads them back without copying their data.
// Counts and list lengths are not known in advance, so the writer leaves words for them and fills
// them in when a list ends or the resource is finished. A stack of open lists in the writer
// decides which count a new property raises. Reading goes one level at a time: readPropertyList
// splits a block into properties, which the typed readers then interpret or readNestedList splits
// again. The properties and texts read point into the caller's bytes, which must outlive them.
constexpr std::size_t wordBytes = 4;
constexpr std::size_t propertyHeaderBytes = 3 * wordBytes;

// Low byte first: 16000, or 0x3E80, is stored as 80 3E 00 00.
void appendWord(std::vector<std::uint8_t>& bytes, std::uint32_t word)
{
    bytes.push_back(static_cast<std::uint8_t>(word & 0xFFu));
    bytes.push_back(static_cast<std::uint8_t>((word >> 8) & 0xFFu));
    bytes.push_back(static_cast<std::uint8_t>((word >> 16) & 0xFFu));
    bytes.push_back(static_cast<std::uint8_t>((word >> 24) & 0xFFu));
}

// Overwrites four bytes that must already be in the buffer; it never extends it.
void patchWord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t word)
{
    bytes[offset] = static_cast<std::uint8_t>(word & 0xFFu);
    bytes[offset + 1] = static_cast<std::uint8_t>((word >> 8) & 0xFFu);
    bytes[offset + 2] = static_cast<std::uint8_t>((word >> 16) & 0xFFu);
    bytes[offset + 3] = static_cast<std::uint8_t>((word >> 24) & 0xFFu);
}

// Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 would
// overflow a signed int. The caller must make sure that four bytes are there.
std::uint32_t wordAt(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

template <class Size>
Size paddingFor(Size length)
{
    // The outer remainder turns a full word of padding into none: length 5 gives 3, length 8 gives
    // (4 - 0) % 4 = 0.
    return (Size{wordBytes} - length % Size{wordBytes}) % Size{wordBytes};
}

// Raises the count of the innermost open list, or of the top list when none is open.
void countProperty(ResourceWriter& writer)
{
    if (writer.nested.empty())
        ++writer.topCount;
    else
        ++writer.nested.back().count;
}

void appendHeader(ResourceWriter& writer, MxFourCC key, std::int32_t id, std::uint32_t length)
{
    countProperty(writer);
    appendWord(writer.bytes, key);
    appendWord(writer.bytes, static_cast<std::uint32_t>(id));
    appendWord(writer.bytes, length);
}

void appendPadding(ResourceWriter& writer)
{
    // Padding by the size of the whole buffer equals padding by the data's length, because every
    // property starts at a multiple of 4.
    writer.bytes.resize(writer.bytes.size() + paddingFor(writer.bytes.size()), 0);
}

void appendProperty(ResourceWriter& writer, MxFourCC key, std::int32_t id, const std::uint8_t* data, std::size_t length)
{
    // The header holds the length without padding, so a reader can recover the exact size of a
    // text.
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

// The header is appended before the list is pushed, so the list counts as a property of its parent
// and not of itself. Offsets are kept rather than pointers because the buffer may move as it
// grows.
void beginList(ResourceWriter& writer, MxFourCC key, std::int32_t id)
{
    appendHeader(writer, key, id, 0);
    const std::size_t lengthOffset = writer.bytes.size() - wordBytes;
    writer.nested.push_back({writer.bytes.size(), lengthOffset, 0});
    appendWord(writer.bytes, 0);
}

// Closes the innermost open list; without one, the call does nothing.
void endList(ResourceWriter& writer)
{
    if (writer.nested.empty())
        return;
    const ResourceWriter::OpenList list = writer.nested.back();
    writer.nested.pop_back();
    patchWord(writer.bytes, list.countOffset, list.count);
    // The length includes the list's own count word: an empty list has length 4, and one holding a
    // single value has 4 + 12 + 4 = 20. No padding is needed, since everything inside is already
    // aligned.
    patchWord(writer.bytes, list.lengthOffset, static_cast<std::uint32_t>(writer.bytes.size() - list.countOffset));
}

// Closes lists that are still open, innermost first, then fills in the top count, for which the
// first word of the buffer must be reserved. The writer is reset afterwards and can start another
// resource.
std::vector<std::uint8_t> finishResource(ResourceWriter& writer)
{
    while (!writer.nested.empty())
        endList(writer);
    patchWord(writer.bytes, 0, writer.topCount);
    std::vector<std::uint8_t> bytes = std::move(writer.bytes);
    writer = ResourceWriter{};
    return bytes;
}

// Succeeds only when the properties fill the block exactly. On failure the result is left empty,
// because properties are gathered in a local vector and handed over at the end.
bool readPropertyList(const std::uint8_t* bytes, std::size_t length, std::vector<ResourceProperty>& properties)
{
    properties.clear();
    if (bytes == nullptr || length < wordBytes)
        return false;
    const std::uint32_t count = wordAt(bytes);
    std::size_t offset = wordBytes;
    std::size_t remaining = length - wordBytes;
    // Every property needs at least its header: a count that cannot fit is refused before any
    // memory is set aside for it.
    if (count > remaining / propertyHeaderBytes)
        return false;
    std::vector<ResourceProperty> found;
    found.reserve(count);
    for (std::uint32_t index = 0; index < count; ++index) {
        // The earlier check covers headers only, and data may have used up the room. With 24 bytes
        // left, a count of 2 passes it, but 12 bytes of data in the first property leave nothing
        // for the second header.
        if (remaining < propertyHeaderBytes)
            return false;
        const std::uint8_t* header = bytes + offset;
        ResourceProperty property{wordAt(header), static_cast<std::int32_t>(wordAt(header + 4)), wordAt(header + 8), nullptr};
        offset += propertyHeaderBytes;
        remaining -= propertyHeaderBytes;
        // 64 bits, so that a length near 2^32 cannot wrap to a small number with its padding.
        const std::uint64_t needed = std::uint64_t{property.length} + paddingFor(std::uint64_t{property.length});
        if (remaining < needed)
            return false;
        property.data = bytes + offset;
        offset += static_cast<std::size_t>(needed);
        remaining -= static_cast<std::size_t>(needed);
        found.push_back(property);
    }
    if (remaining != 0)
        return false;
    properties = std::move(found);
    return true;
}

bool readNestedList(const ResourceProperty& property, std::vector<ResourceProperty>& properties)
{
    // The pointer and length are passed by value before the result is cleared, so the property may
    // itself be an element of that vector.
    return readPropertyList(property.data, property.length, properties);
}

// For repeated keys, pass the index after the last match as the start to find the next one. A
// start past the end gives null.
const ResourceProperty* findProperty(std::span<const ResourceProperty> properties, MxFourCC key, std::size_t start)
{
    for (std::size_t index = start; index < properties.size(); ++index) {
        if (properties[index].key == key)
            return &properties[index];
    }
    return nullptr;
}

bool readValue(const ResourceProperty& property, std::uint32_t& value)
{
    // The length must be exactly one word; on failure the caller's value stays untouched.
    if (property.length != wordBytes || property.data == nullptr)
        return false;
    value = wordAt(property.data);
    return true;
}

bool readFourCC(const ResourceProperty& property, MxFourCC& code)
{
    return readValue(property, code);
}

bool readText(const ResourceProperty& property, std::string_view& text)
{
    if (property.data == nullptr && property.length != 0)
        return false;
    // The view has no terminating zero, so it must be used with its length and not as a C string.
    text = std::string_view(reinterpret_cast<const char*>(property.data), property.length);
    return true;
}

bool readValues(const ResourceProperty& property, std::vector<std::uint32_t>& values)
{
    values.clear();
    // A partial word is refused, while an empty property succeeds with no values.
    if (property.length % wordBytes != 0 || (property.data == nullptr && property.length != 0))
        return false;
    for (std::uint32_t offset = 0; offset < property.length; offset += 4)
        values.push_back(wordAt(property.data + offset));
    return true;
}

}  // namespace maridex
