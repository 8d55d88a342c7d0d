// Writing and reading the byte encoding of plug-in resources (host/api/mx_resources.h): a list of
// properties, each a key, an id, a length and its data padded to 4 bytes, where the data of a
// property may itself be a list. Integers and four character codes are 32-bit words, always
// little-endian whatever the byte order of the machine; texts are UTF-8 without a terminator.
//
// The writer appends properties to the list that is open, starting with the resource's own list;
// a nested list's count and its property's length are patched in when the list ends. The reader
// checks every count and length against the bytes that remain before it uses them, as 64-bit
// values, so it can be given bytes from any source: the editor reads plug-ins' resources with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/api/mx_base.h"

namespace maridex {

struct ResourceWriter {
    struct OpenList {
        std::size_t countOffset;   // where the list's count word stands
        std::size_t lengthOffset;  // where the length word of the list's property stands
        std::uint32_t count;       // properties added so far
    };
    // Four bytes for the count of the resource's own list, patched by finishResource.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(4, 0);
    // The nested lists still open, the innermost last.
    std::vector<OpenList> nested;
    std::uint32_t topCount = 0;
};

void addText(ResourceWriter& writer, MxFourCC key, std::string_view text, std::int32_t id = 0);
void addValue(ResourceWriter& writer, MxFourCC key, std::uint32_t value, std::int32_t id = 0);
void addFourCC(ResourceWriter& writer, MxFourCC key, MxFourCC code, std::int32_t id = 0);
// Several 32-bit values, one after the other, as the data of one property.
void addValues(ResourceWriter& writer, MxFourCC key, std::span<const std::uint32_t> values, std::int32_t id = 0);
// Bytes as they are given, whatever their meaning.
void addBytes(ResourceWriter& writer, MxFourCC key, std::span<const std::uint8_t> data, std::int32_t id = 0);

// Opens a nested list as the data of a new property; what follows goes into it until endList.
void beginList(ResourceWriter& writer, MxFourCC key, std::int32_t id = 0);
// Ends the innermost nested list; does nothing when none is open.
void endList(ResourceWriter& writer);

// Ends every list still open and hands out the finished bytes; the writer starts afresh.
std::vector<std::uint8_t> finishResource(ResourceWriter& writer);

// One property as the reader found it; `data` points into the bytes that were read.
struct ResourceProperty {
    MxFourCC key;
    std::int32_t id;
    std::span<const std::uint8_t> data;
};

// Reads the list that fills `bytes` exactly. The padding after the last property may be left
// out. False, with `properties` empty and what is wrong in `error`, when the count or any length
// does not fit the bytes that remain, or bytes are left over after the last property.
bool readPropertyList(std::span<const std::uint8_t> bytes, std::vector<ResourceProperty>& properties,
                      std::string& error);
bool readPropertyList(std::span<const std::uint8_t> bytes, std::vector<ResourceProperty>& properties);

// The same for the data of a property holding a nested list; the error names the property.
bool readNestedList(const ResourceProperty& property, std::vector<ResourceProperty>& properties, std::string& error);
bool readNestedList(const ResourceProperty& property, std::vector<ResourceProperty>& properties);

// The first property with `key` at or after position `start`, or null.
const ResourceProperty* findProperty(std::span<const ResourceProperty> properties, MxFourCC key, std::size_t start = 0);

// Typed views of a property's data; false, with what is wrong in `error`, when the length does
// not match the type or a text holds a zero byte (it would cut the text short elsewhere).
bool readValue(const ResourceProperty& property, std::uint32_t& value, std::string& error);
bool readValue(const ResourceProperty& property, std::uint32_t& value);
bool readFourCC(const ResourceProperty& property, MxFourCC& code);
bool readText(const ResourceProperty& property, std::string_view& text, std::string& error);
bool readText(const ResourceProperty& property, std::string_view& text);
// A property whose data is a whole number of 32-bit values.
bool readValues(const ResourceProperty& property, std::vector<std::uint32_t>& values);

// A four character code as text, with escapes for bytes that are not printable: "MdxF".
std::string fourCCText(MxFourCC code);
// The same in quotes, as messages name a key: "'MdxF'".
std::string quotedFourCC(MxFourCC code);

}  // namespace maridex
