// The action descriptor suite's procedures over the active host services' descriptor store.
// Everything a plug-in passes in is checked before use, and no exception leaves a procedure.

#include "editor/suites/action_descriptor_suite.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "editor/host/host_services.h"

namespace maridex::editor {

namespace {

Descriptor* activeDescriptor(MxDescriptor token)
{
    HostServices* services = activeHostServices();
    return services != nullptr ? findActionDescriptor(services->actionDescriptors, token) : nullptr;
}

// The item of `key` when it has `type`; otherwise null with the code in `code`.
const DescriptorItem* itemOfType(MxDescriptor token, MxFourCC key, MxFourCC type, std::int32_t& code)
{
    const Descriptor* descriptor = activeDescriptor(token);
    if (descriptor == nullptr) {
        code = mxBadParameters;
        return nullptr;
    }
    const DescriptorItem* item = findItem(*descriptor, key);
    if (item == nullptr) {
        code = actionDescriptorNoSuchKey;
        return nullptr;
    }
    if (item->type != type) {
        code = actionDescriptorTypeMismatch;
        return nullptr;
    }
    code = mxNoError;
    return item;
}

std::int32_t put(MxDescriptor token, DescriptorItem&& item)
{
    Descriptor* descriptor = activeDescriptor(token);
    if (descriptor == nullptr)
        return mxBadParameters;
    try {
        putItem(*descriptor, std::move(item));
    } catch (const std::bad_alloc&) {
        return mxOutOfMemory;
    }
    return mxNoError;
}

std::int32_t MX_CALL procMake(MxDescriptor* descriptor)
{
    HostServices* services = activeHostServices();
    if (services == nullptr || descriptor == nullptr)
        return mxBadParameters;
    MxDescriptor made = storeActionDescriptor(services->actionDescriptors, Descriptor{});
    if (made == nullptr)
        return mxOutOfMemory;
    *descriptor = made;
    return mxNoError;
}

std::int32_t MX_CALL procFree(MxDescriptor descriptor)
{
    HostServices* services = activeHostServices();
    if (services == nullptr || !freeActionDescriptor(services->actionDescriptors, descriptor))
        return mxBadParameters;
    return mxNoError;
}

std::int32_t MX_CALL procHasKey(MxDescriptor token, MxFourCC key, std::uint8_t* hasKey)
{
    const Descriptor* descriptor = activeDescriptor(token);
    if (descriptor == nullptr || hasKey == nullptr)
        return mxBadParameters;
    *hasKey = findItem(*descriptor, key) != nullptr ? 1 : 0;
    return mxNoError;
}

std::int32_t MX_CALL procPutInteger(MxDescriptor descriptor, MxFourCC key, std::int32_t value)
{
    return put(descriptor, integerItem(key, value));
}

std::int32_t MX_CALL procPutFloat(MxDescriptor descriptor, MxFourCC key, double value)
{
    return put(descriptor, floatItem(key, value));
}

std::int32_t MX_CALL procPutUnitFloat(MxDescriptor descriptor, MxFourCC key, MxFourCC unit, double value)
{
    return put(descriptor, unitFloatItem(key, unit, value));
}

std::int32_t MX_CALL procPutString(MxDescriptor descriptor, MxFourCC key, const char* value)
{
    if (value == nullptr)
        return mxBadParameters;
    const std::size_t length = strnlen(value, actionDescriptorTextLimit + 1);
    if (length > actionDescriptorTextLimit)
        return mxBadParameters;
    try {
        return put(descriptor, textItem(key, std::string(value, length)));
    } catch (const std::bad_alloc&) {
        return mxOutOfMemory;
    }
}

std::int32_t MX_CALL procPutEnumerated(MxDescriptor descriptor, MxFourCC key, MxFourCC type, MxFourCC value)
{
    return put(descriptor, enumeratedItem(key, type, value));
}

std::int32_t MX_CALL procGetInteger(MxDescriptor descriptor, MxFourCC key, std::int32_t* value)
{
    std::int32_t code = mxNoError;
    const DescriptorItem* item = itemOfType(descriptor, key, MX_TYPE_INTEGER, code);
    if (item == nullptr)
        return code;
    if (value == nullptr)
        return mxBadParameters;
    *value = item->integer;
    return mxNoError;
}

std::int32_t MX_CALL procGetFloat(MxDescriptor descriptor, MxFourCC key, double* value)
{
    std::int32_t code = mxNoError;
    const DescriptorItem* item = itemOfType(descriptor, key, MX_TYPE_FLOAT, code);
    if (item == nullptr)
        return code;
    if (value == nullptr)
        return mxBadParameters;
    *value = item->number;
    return mxNoError;
}

std::int32_t MX_CALL procGetUnitFloat(MxDescriptor descriptor, MxFourCC key, MxFourCC* unit, double* value)
{
    std::int32_t code = mxNoError;
    const DescriptorItem* item = itemOfType(descriptor, key, MX_TYPE_UNIT_FLOAT, code);
    if (item == nullptr)
        return code;
    if (value == nullptr)
        return mxBadParameters;
    if (unit != nullptr)
        *unit = item->unit;
    *value = item->number;
    return mxNoError;
}

std::int32_t MX_CALL procGetString(MxDescriptor descriptor, MxFourCC key, char* value, std::uint32_t capacity)
{
    std::int32_t code = mxNoError;
    const DescriptorItem* item = itemOfType(descriptor, key, MX_TYPE_TEXT, code);
    if (item == nullptr)
        return code;
    if (value == nullptr || capacity == 0)
        return mxBadParameters;
    const std::size_t length = std::min<std::size_t>(item->text.size(), capacity - 1);
    std::memcpy(value, item->text.data(), length);
    value[length] = '\0';
    return mxNoError;
}

std::int32_t MX_CALL procGetEnumerated(MxDescriptor descriptor, MxFourCC key, MxFourCC* type, MxFourCC* value)
{
    std::int32_t code = mxNoError;
    const DescriptorItem* item = itemOfType(descriptor, key, MX_TYPE_ENUMERATED, code);
    if (item == nullptr)
        return code;
    if (value == nullptr)
        return mxBadParameters;
    if (type != nullptr)
        *type = item->enumType;
    *value = item->enumValue;
    return mxNoError;
}

constexpr MxActionDescriptorSuite2 suite = {
    procMake,
    procFree,
    procHasKey,
    procPutInteger,
    procPutFloat,
    procPutUnitFloat,
    procPutString,
    procPutEnumerated,
    procGetInteger,
    procGetFloat,
    procGetUnitFloat,
    procGetString,
    procGetEnumerated,
};

}  // namespace

MxDescriptor storeActionDescriptor(ActionDescriptorStore& store, Descriptor descriptor)
{
    if (store.lastToken == UINTPTR_MAX)
        return nullptr;
    try {
        const auto token = reinterpret_cast<MxDescriptor>(store.lastToken + 1);
        store.live.emplace(token, std::move(descriptor));
        ++store.lastToken;
        ++store.made;
        return token;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Descriptor* findActionDescriptor(ActionDescriptorStore& store, MxDescriptor token)
{
    const auto found = store.live.find(token);
    if (found == store.live.end()) {
        ++store.unknownDescriptors;
        return nullptr;
    }
    return &found->second;
}

bool freeActionDescriptor(ActionDescriptorStore& store, MxDescriptor token)
{
    if (store.live.erase(token) == 0) {
        ++store.unknownDescriptors;
        return false;
    }
    ++store.freed;
    return true;
}

const MxActionDescriptorSuite2& actionDescriptorSuite()
{
    return suite;
}

}  // namespace maridex::editor
