// The action descriptor suite: descriptors that events are played and recorded with, made,
// filled, read and freed by plug-ins through MxActionDescriptorSuite2.
//
// A descriptor holds its items in insertion order, and a put on a key it already holds replaces
// that item's value and type in place. The items are the same records the filter protocol's
// descriptor handles carry (descriptors.h), so a descriptor made here can be encoded into a handle
// for a filter and a filter's recorded handle decoded into one.
//
// Plug-ins see a descriptor only as an MxDescriptor token: a number, never an address, and never
// handed out twice, so a freed token cannot come back as another descriptor. The editor keeps
// every live token in a store, looks each token up, and refuses (and counts) any token that was
// never made or is already freed. A get that fails leaves its outputs untouched.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "editor/actions/descriptors.h"
#include "host/api/mx_suites.h"

namespace maridex::editor {

// Codes of the suite besides 0, mxBadParameters (a bad token or argument) and mxOutOfMemory.
inline constexpr std::int32_t actionDescriptorNoSuchKey = mxMissingParameter;
inline constexpr std::int32_t actionDescriptorTypeMismatch = descriptorTypeMismatch;

// Texts longer than this are refused by putString.
inline constexpr std::size_t actionDescriptorTextLimit = 1 << 20;

struct ActionDescriptorStore {
    std::unordered_map<MxDescriptor, Descriptor> live;
    std::uintptr_t lastToken = 0;
    std::int64_t made = 0;
    std::int64_t freed = 0;
    std::int64_t unknownDescriptors = 0;   // calls with a token that is not live
};

// Adds `descriptor` to the store and answers its token, or null when memory cannot be had. The
// editor uses it to hand a recorded descriptor to a plug-in.
MxDescriptor storeActionDescriptor(ActionDescriptorStore& store, Descriptor descriptor);

// The descriptor behind a live token, or null (counted as unknown).
Descriptor* findActionDescriptor(ActionDescriptorStore& store, MxDescriptor token);

// Frees a live token; false, counted as unknown, for any other.
bool freeActionDescriptor(ActionDescriptorStore& store, MxDescriptor token);

// The suite's table, for registration in the basic suite. Its procedures work on the store of
// the active host services and refuse every call when there are none. In getUnitFloat and
// getEnumerated the unit and the type may be null when the caller does not want them.
const MxActionDescriptorSuite2& actionDescriptorSuite();

}  // namespace maridex::editor
