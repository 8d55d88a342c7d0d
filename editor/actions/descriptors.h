// Descriptors: the keyed values that a plug-in is played with and records at finish. A
// descriptor is an ordered list of items (key, type, value); it crosses to a plug-in as a handle
// holding its encoded bytes, and is read and written through the descriptor procedures, whose
// tokens the editor keeps.
//
// Reading hands out the items in their order: getKey moves to the next item, and the get
// procedures read the item last handed out, answering descriptorTypeMismatch when its type is not
// the one asked for. A text is handed out length-prefixed and cut to 255 bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/api/mx_descriptors.h"

namespace maridex::editor {

// Codes of the descriptor procedures besides 0.
inline constexpr std::int16_t descriptorTypeMismatch = -1720;   // the item has another type
inline constexpr std::int16_t descriptorNoCurrentKey = mxMissingParameter;  // no key handed out yet

struct DescriptorItem {
    MxFourCC key;
    MxFourCC type;          // MX_TYPE_INTEGER, _FLOAT, _UNIT_FLOAT, _ENUMERATED or _TEXT
    std::int32_t integer;   // integer
    double number;          // float and unit float
    MxFourCC unit;          // unit float
    MxFourCC enumType;      // enumerated
    MxFourCC enumValue;     // enumerated
    std::string text;       // text, UTF-8
};

struct Descriptor {
    std::vector<DescriptorItem> items;
};

DescriptorItem integerItem(MxFourCC key, std::int32_t value);
DescriptorItem floatItem(MxFourCC key, double value);
DescriptorItem unitFloatItem(MxFourCC key, MxFourCC unit, double value);
DescriptorItem enumeratedItem(MxFourCC key, MxFourCC type, MxFourCC value);
DescriptorItem textItem(MxFourCC key, std::string value);

// Replaces the item of the same key in place, or appends.
void putItem(Descriptor& descriptor, DescriptorItem item);

// The item of `key`, or null.
const DescriptorItem* findItem(const Descriptor& descriptor, MxFourCC key);

// The bytes a descriptor handle holds, and back. Decoding checks every length against the bytes
// that remain and fails on an unknown type.
std::vector<std::uint8_t> encodeDescriptor(const Descriptor& descriptor);
bool decodeDescriptor(std::span<const std::uint8_t> bytes, Descriptor& descriptor);

}  // namespace maridex::editor

struct MxReadTokenRecord {
    maridex::editor::Descriptor descriptor;
    std::size_t next;       // index of the item getKey hands out next
    bool hasCurrent;
    std::size_t current;    // index of the item last handed out
};

struct MxWriteTokenRecord {
    maridex::editor::Descriptor descriptor;
};

namespace maridex::editor {

struct HandleStore;

struct DescriptorTokens {
    std::unordered_map<const MxReadTokenRecord*, std::unique_ptr<MxReadTokenRecord>> reading;
    std::unordered_map<const MxWriteTokenRecord*, std::unique_ptr<MxWriteTokenRecord>> writing;
    std::int64_t readsOpened = 0;
    std::int64_t readsClosed = 0;
    std::int64_t writesOpened = 0;
    std::int64_t writesClosed = 0;
    std::int64_t unknownTokens = 0;
};

// A new handle holding `descriptor`, or null when memory cannot be had.
MxHandle newDescriptorHandle(HandleStore& store, const Descriptor& descriptor);

// The descriptor a handle holds; false when the handle is not live or its bytes do not decode.
bool readDescriptorHandle(HandleStore& store, MxHandle handle, Descriptor& descriptor);

// Frees every token still open and answers how many there were.
std::size_t closeOpenTokens(DescriptorTokens& tokens);

// Fills the read and write procedure tables; their procedures reach the active host services.
void initialiseDescriptorProcs(MxReadDescriptorProcs& readProcs, MxWriteDescriptorProcs& writeProcs);

}  // namespace maridex::editor
