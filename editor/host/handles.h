// Handles as the editor hands them to plug-ins: zero-filled blocks with their size and lock
// count, kept in a store that knows every live handle. Every handle a plug-in passes back is
// looked up in the store before it is used, so a stale or made-up handle is ignored instead of
// followed. The store counts what happens to its handles, so that tests can see leaks and
// unbalanced locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "host/api/mx_handles.h"

struct MxHandleRecord {
    std::int32_t size;
    std::int32_t lockCount;
    std::unique_ptr<std::uint8_t[]> bytes;   // at least one byte, so that a lock is never null
};

namespace maridex::editor {

// Blocks larger than this are refused, as if memory could not be had.
inline constexpr std::int32_t handleSizeLimit = 1 << 30;

struct HandleStore {
    std::unordered_map<const MxHandleRecord*, std::unique_ptr<MxHandleRecord>> live;
    std::int64_t allocations = 0;
    std::int64_t disposals = 0;
    std::int64_t locks = 0;
    std::int64_t unlocks = 0;
    std::int64_t failedAllocations = 0;
    std::int64_t failedLocks = 0;
    std::int64_t unknownHandles = 0;   // calls with a handle that is not live
};

// A new zero-filled handle; null for a negative or too large size or when memory runs out.
MxHandle newHandle(HandleStore& store, std::int32_t size);

// A new handle holding a copy of `bytes`, or null.
MxHandle newHandleWithBytes(HandleStore& store, std::span<const std::uint8_t> bytes);

// Frees a live handle, locked or not; anything else is counted and ignored.
void disposeHandle(HandleStore& store, MxHandle handle);

bool isLiveHandle(const HandleStore& store, MxHandle handle);

// The bytes of a live handle, or an empty span.
std::span<std::uint8_t> handleBytes(HandleStore& store, MxHandle handle);

// Every live handle, in no particular order.
std::vector<MxHandle> liveHandles(const HandleStore& store);

// The procedures of MxHandleProcs work on the store of the active host services
// (host_services.h); these are their implementations.
std::int32_t handleSize(HandleStore& store, MxHandle handle);
std::int16_t setHandleSize(HandleStore& store, MxHandle handle, std::int32_t size);
void* lockHandle(HandleStore& store, MxHandle handle);
void unlockHandle(HandleStore& store, MxHandle handle);

// Fills a procedure table whose procedures reach the active host services.
void initialiseHandleProcs(MxHandleProcs& procs);

}  // namespace maridex::editor
