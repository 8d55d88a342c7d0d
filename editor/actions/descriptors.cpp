// Descriptor items, their encoding in handles, and the read and write procedures.
//
// Encoding, 32-bit little-endian words: the mark 'MxDs', the item count, then per item its key,
// its type and its value: integer one word; float the 64 bits of the double as two words, low
// first; unit float the unit then the double; enumerated the type then the value; text its length
// then its bytes.

#include "editor/actions/descriptors.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "editor/host/handles.h"
#include "editor/host/host_services.h"
#include "editor/host/procedure_guard.h"

namespace maridex::editor {

namespace {

constexpr std::uint32_t descriptorMark = MX_FOURCC('M', 'x', 'D', 's');
constexpr std::size_t shortStringCapacity = 255;

void appendWord(std::vector<std::uint8_t>& bytes, std::uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(word >> shift));
}

void appendDouble(std::vector<std::uint8_t>& bytes, double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    appendWord(bytes, static_cast<std::uint32_t>(bits));
    appendWord(bytes, static_cast<std::uint32_t>(bits >> 32));
}

struct ByteReader {
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;

    bool word(std::uint32_t& value)
    {
        if (bytes.size() - offset < 4)
            return false;
        const std::uint8_t* p = bytes.data() + offset;
        value = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
        offset += 4;
        return true;
    }

    bool number(double& value)
    {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        if (!word(low) || !word(high))
            return false;
        value = std::bit_cast<double>(static_cast<std::uint64_t>(high) << 32 | low);
        return true;
    }

    bool text(std::string& value)
    {
        std::uint32_t length = 0;
        if (!word(length) || bytes.size() - offset < length)
            return false;
        value.assign(reinterpret_cast<const char*>(bytes.data() + offset), length);
        offset += length;
        return true;
    }
};

MxReadTokenRecord* findReadToken(DescriptorTokens& tokens, MxReadToken token)
{
    const auto found = tokens.reading.find(token);
    if (found == tokens.reading.end()) {
        ++tokens.unknownTokens;
        return nullptr;
    }
    return found->second.get();
}

MxWriteTokenRecord* findWriteToken(DescriptorTokens& tokens, MxWriteToken token)
{
    const auto found = tokens.writing.find(token);
    if (found == tokens.writing.end()) {
        ++tokens.unknownTokens;
        return nullptr;
    }
    return found->second.get();
}

MxReadToken MX_CALL procOpenRead(MxHandle descriptor, const MxFourCC*)
{
    HostServices* services = activeHostServices();
    if (services == nullptr)
        return nullptr;
    return guardedCall<MxReadToken>(nullptr, nullptr, [&]() -> MxReadToken {
        auto token = std::make_unique<MxReadTokenRecord>();
        if (!readDescriptorHandle(services->handles, descriptor, token->descriptor))
            return nullptr;
        MxReadToken result = token.get();
        services->descriptorTokens.reading.emplace(result, std::move(token));
        ++services->descriptorTokens.readsOpened;
        return result;
    });
}

std::int16_t MX_CALL procCloseRead(MxReadToken token)
{
    HostServices* services = activeHostServices();
    if (services == nullptr || findReadToken(services->descriptorTokens, token) == nullptr)
        return mxBadParameters;
    services->descriptorTokens.reading.erase(token);
    ++services->descriptorTokens.readsClosed;
    return mxNoError;
}

std::uint8_t MX_CALL procGetKey(MxReadToken token, MxFourCC* key, MxFourCC* type, std::int32_t* flags)
{
    HostServices* services = activeHostServices();
    MxReadTokenRecord* record = services ? findReadToken(services->descriptorTokens, token) : nullptr;
    if (record == nullptr || key == nullptr || record->next >= record->descriptor.items.size())
        return 0;
    const DescriptorItem& item = record->descriptor.items[record->next];
    *key = item.key;
    if (type != nullptr)
        *type = item.type;
    if (flags != nullptr)
        *flags = 0;
    record->current = record->next++;
    record->hasCurrent = true;
    return 1;
}

// The item last handed out if it has `type`; otherwise null with the code in `code`.
const DescriptorItem* currentItem(MxReadToken token, MxFourCC type, std::int16_t& code)
{
    HostServices* services = activeHostServices();
    MxReadTokenRecord* record = services ? findReadToken(services->descriptorTokens, token) : nullptr;
    if (record == nullptr) {
        code = mxBadParameters;
        return nullptr;
    }
    if (!record->hasCurrent) {
        code = descriptorNoCurrentKey;
        return nullptr;
    }
    const DescriptorItem& item = record->descriptor.items[record->current];
    if (item.type != type) {
        code = descriptorTypeMismatch;
        return nullptr;
    }
    code = mxNoError;
    return &item;
}

std::int16_t MX_CALL procGetInteger(MxReadToken token, std::int32_t* value)
{
    std::int16_t code = mxNoError;
    const DescriptorItem* item = currentItem(token, MX_TYPE_INTEGER, code);
    if (item != nullptr && value == nullptr)
        return mxBadParameters;
    if (item != nullptr)
        *value = item->integer;
    return code;
}

std::int16_t MX_CALL procGetFloat(MxReadToken token, double* value)
{
    std::int16_t code = mxNoError;
    const DescriptorItem* item = currentItem(token, MX_TYPE_FLOAT, code);
    if (item != nullptr && value == nullptr)
        return mxBadParameters;
    if (item != nullptr)
        *value = item->number;
    return code;
}

std::int16_t MX_CALL procGetEnumerated(MxReadToken token, MxFourCC* value)
{
    std::int16_t code = mxNoError;
    const DescriptorItem* item = currentItem(token, MX_TYPE_ENUMERATED, code);
    if (item != nullptr && value == nullptr)
        return mxBadParameters;
    if (item != nullptr)
        *value = item->enumValue;
    return code;
}

std::int16_t MX_CALL procGetString(MxReadToken token, MxShortString value)
{
    std::int16_t code = mxNoError;
    const DescriptorItem* item = currentItem(token, MX_TYPE_TEXT, code);
    if (item != nullptr && value == nullptr)
        return mxBadParameters;
    if (item != nullptr) {
        const std::size_t length = std::min(item->text.size(), shortStringCapacity);
        value[0] = static_cast<std::uint8_t>(length);
        std::memcpy(value + 1, item->text.data(), length);
    }
    return code;
}

MxWriteToken MX_CALL procOpenWrite()
{
    HostServices* services = activeHostServices();
    if (services == nullptr)
        return nullptr;
    return guardedCall<MxWriteToken>(nullptr, nullptr, [&] {
        auto token = std::make_unique<MxWriteTokenRecord>();
        MxWriteToken result = token.get();
        services->descriptorTokens.writing.emplace(result, std::move(token));
        ++services->descriptorTokens.writesOpened;
        return result;
    });
}

std::int16_t MX_CALL procCloseWrite(MxWriteToken token, MxHandle* descriptor)
{
    HostServices* services = activeHostServices();
    MxWriteTokenRecord* record = services ? findWriteToken(services->descriptorTokens, token) : nullptr;
    if (record == nullptr)
        return mxBadParameters;
    std::int16_t code = mxNoError;
    if (descriptor != nullptr) {
        *descriptor = newDescriptorHandle(services->handles, record->descriptor);
        if (*descriptor == nullptr)
            code = mxOutOfMemory;
    }
    services->descriptorTokens.writing.erase(token);
    ++services->descriptorTokens.writesClosed;
    return code;
}

// Puts the item that `makeItem` gives into the token's descriptor; the item is made only for a
// known token, and a failed allocation answers mxOutOfMemory.
template <class MakeItem>
std::int16_t putWritten(MxWriteToken token, MakeItem makeItem)
{
    HostServices* services = activeHostServices();
    MxWriteTokenRecord* record = services ? findWriteToken(services->descriptorTokens, token) : nullptr;
    if (record == nullptr)
        return mxBadParameters;
    return guardedCall<std::int16_t>(mxOutOfMemory, mxBadParameters, [&] {
        putItem(record->descriptor, makeItem());
        return std::int16_t{mxNoError};
    });
}

std::int16_t MX_CALL procPutInteger(MxWriteToken token, MxFourCC key, std::int32_t value)
{
    return putWritten(token, [&] { return integerItem(key, value); });
}

std::int16_t MX_CALL procPutFloat(MxWriteToken token, MxFourCC key, const double* value)
{
    if (value == nullptr)
        return mxBadParameters;
    return putWritten(token, [&] { return floatItem(key, *value); });
}

std::int16_t MX_CALL procPutEnumerated(MxWriteToken token, MxFourCC key, MxFourCC type, MxFourCC value)
{
    return putWritten(token, [&] { return enumeratedItem(key, type, value); });
}

std::int16_t MX_CALL procPutString(MxWriteToken token, MxFourCC key, const MxShortString value)
{
    if (value == nullptr)
        return mxBadParameters;
    return putWritten(token,
                      [&] { return textItem(key, std::string(reinterpret_cast<const char*>(value + 1), value[0])); });
}

}  // namespace

DescriptorItem integerItem(MxFourCC key, std::int32_t value)
{
    DescriptorItem item{key, MX_TYPE_INTEGER, value, 0.0, 0, 0, 0, {}};
    return item;
}

DescriptorItem floatItem(MxFourCC key, double value)
{
    return DescriptorItem{key, MX_TYPE_FLOAT, 0, value, 0, 0, 0, {}};
}

DescriptorItem unitFloatItem(MxFourCC key, MxFourCC unit, double value)
{
    return DescriptorItem{key, MX_TYPE_UNIT_FLOAT, 0, value, unit, 0, 0, {}};
}

DescriptorItem enumeratedItem(MxFourCC key, MxFourCC type, MxFourCC value)
{
    return DescriptorItem{key, MX_TYPE_ENUMERATED, 0, 0.0, 0, type, value, {}};
}

DescriptorItem textItem(MxFourCC key, std::string value)
{
    return DescriptorItem{key, MX_TYPE_TEXT, 0, 0.0, 0, 0, 0, std::move(value)};
}

void putItem(Descriptor& descriptor, DescriptorItem item)
{
    for (DescriptorItem& existing : descriptor.items) {
        if (existing.key == item.key) {
            existing = std::move(item);
            return;
        }
    }
    descriptor.items.push_back(std::move(item));
}

const DescriptorItem* findItem(const Descriptor& descriptor, MxFourCC key)
{
    for (const DescriptorItem& item : descriptor.items)
        if (item.key == key)
            return &item;
    return nullptr;
}

std::vector<std::uint8_t> encodeDescriptor(const Descriptor& descriptor)
{
    std::vector<std::uint8_t> bytes;
    appendWord(bytes, descriptorMark);
    appendWord(bytes, static_cast<std::uint32_t>(descriptor.items.size()));
    for (const DescriptorItem& item : descriptor.items) {
        const bool known = item.type == MX_TYPE_INTEGER || item.type == MX_TYPE_FLOAT ||
                           item.type == MX_TYPE_UNIT_FLOAT || item.type == MX_TYPE_ENUMERATED;
        appendWord(bytes, item.key);
        appendWord(bytes, known ? item.type : MX_TYPE_TEXT);
        switch (item.type) {
        case MX_TYPE_INTEGER: appendWord(bytes, static_cast<std::uint32_t>(item.integer)); break;
        case MX_TYPE_FLOAT: appendDouble(bytes, item.number); break;
        case MX_TYPE_UNIT_FLOAT:
            appendWord(bytes, item.unit);
            appendDouble(bytes, item.number);
            break;
        case MX_TYPE_ENUMERATED:
            appendWord(bytes, item.enumType);
            appendWord(bytes, item.enumValue);
            break;
        default:
            appendWord(bytes, static_cast<std::uint32_t>(item.text.size()));
            bytes.insert(bytes.end(), item.text.begin(), item.text.end());
            break;
        }
    }
    return bytes;
}

bool decodeDescriptor(std::span<const std::uint8_t> bytes, Descriptor& descriptor)
{
    ByteReader reader{bytes};
    std::uint32_t mark = 0;
    std::uint32_t count = 0;
    if (!reader.word(mark) || mark != descriptorMark || !reader.word(count))
        return false;
    // Every item takes at least 12 bytes; a larger count cannot be right.
    if (count > (bytes.size() - reader.offset) / 12)
        return false;
    Descriptor decoded;
    decoded.items.reserve(count);
    for (std::uint32_t index = 0; index < count; ++index) {
        DescriptorItem item{};
        bool ok = reader.word(item.key) && reader.word(item.type);
        switch (item.type) {
        case MX_TYPE_INTEGER: {
            std::uint32_t word = 0;
            ok = ok && reader.word(word);
            item.integer = static_cast<std::int32_t>(word);
            break;
        }
        case MX_TYPE_FLOAT: ok = ok && reader.number(item.number); break;
        case MX_TYPE_UNIT_FLOAT: ok = ok && reader.word(item.unit) && reader.number(item.number); break;
        case MX_TYPE_ENUMERATED: ok = ok && reader.word(item.enumType) && reader.word(item.enumValue); break;
        case MX_TYPE_TEXT: ok = ok && reader.text(item.text); break;
        default: ok = false; break;
        }
        if (!ok)
            return false;
        decoded.items.push_back(std::move(item));
    }
    descriptor = std::move(decoded);
    return true;
}

MxHandle newDescriptorHandle(HandleStore& store, const Descriptor& descriptor)
{
    try {
        return newHandleWithBytes(store, encodeDescriptor(descriptor));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool readDescriptorHandle(HandleStore& store, MxHandle handle, Descriptor& descriptor)
{
    if (!isLiveHandle(store, handle))
        return false;
    return decodeDescriptor(handleBytes(store, handle), descriptor);
}

std::size_t closeOpenTokens(DescriptorTokens& tokens)
{
    const std::size_t open = tokens.reading.size() + tokens.writing.size();
    tokens.reading.clear();
    tokens.writing.clear();
    return open;
}

void initialiseDescriptorProcs(MxReadDescriptorProcs& readProcs, MxWriteDescriptorProcs& writeProcs)
{
    readProcs = MxReadDescriptorProcs{};
    readProcs.header.size = sizeof readProcs;
    readProcs.header.version = MX_READ_DESCRIPTOR_PROCS_VERSION;
    readProcs.openRead = procOpenRead;
    readProcs.closeRead = procCloseRead;
    readProcs.getKey = procGetKey;
    readProcs.getInteger = procGetInteger;
    readProcs.getFloat = procGetFloat;
    readProcs.getEnumerated = procGetEnumerated;
    readProcs.getString = procGetString;

    writeProcs = MxWriteDescriptorProcs{};
    writeProcs.header.size = sizeof writeProcs;
    writeProcs.header.version = MX_WRITE_DESCRIPTOR_PROCS_VERSION;
    writeProcs.openWrite = procOpenWrite;
    writeProcs.closeWrite = procCloseWrite;
    writeProcs.putInteger = procPutInteger;
    writeProcs.putFloat = procPutFloat;
    writeProcs.putEnumerated = procPutEnumerated;
    writeProcs.putString = procPutString;
}

}  // namespace maridex::editor
