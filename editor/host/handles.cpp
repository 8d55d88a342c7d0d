// The handle store and the handle procedures handed to plug-ins. A handle is the address of its
// record; the store's map from that address to the owned record is what makes a handle live.

#include "editor/host/handles.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "editor/host/host_services.h"

namespace maridex::editor {

namespace {

// Serves plug-ins' handle calls: each proc function finds the calling thread's active services and
// passes on to a store function, allocation and locking first asking the fault plan whether they
// are to fail. The store functions look the handle up by address, so the pointer is compared but
// not followed until the map has it. The map owns the record and the record owns its bytes, so one
// erase frees both. Counters in the store tally the traffic as it passes.
MxHandleRecord* findLive(const HandleStore& store, MxHandle handle)
{
    if (handle == nullptr)
        return nullptr;
    const auto found = store.live.find(handle);
    return found == store.live.end() ? nullptr : found->second.get();
}

// The empty parentheses zero-fill the array. A size of 0 still takes one byte, and nothrow turns
// exhaustion into null, so null means failure alone.
std::unique_ptr<std::uint8_t[]> allocateBlock(std::int32_t size)
{
    const std::size_t bytes = size > 0 ? static_cast<std::size_t>(size) : 1;
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[bytes]());
}

MxHandle MX_CALL procNewHandle(std::int32_t size)
{
    HostServices* services = activeHostServices();
    if (services == nullptr)
        return nullptr;
    // A planned fault is answered before the store is asked, yet counted like a real failure.
    if (faultDue(services->faults, FaultKind::handleAllocation)) {
        ++services->handles.failedAllocations;
        return nullptr;
    }
    return newHandle(services->handles, size);
}

void MX_CALL procDisposeHandle(MxHandle handle)
{
    if (HostServices* services = activeHostServices())
        disposeHandle(services->handles, handle);
}

std::int32_t MX_CALL procGetSize(MxHandle handle)
{
    HostServices* services = activeHostServices();
    // Without active services the size is 0, the same answer as for a handle that is not live.
    return services ? handleSize(services->handles, handle) : 0;
}

std::int16_t MX_CALL procSetSize(MxHandle handle, std::int32_t size)
{
    HostServices* services = activeHostServices();
    return services ? setHandleSize(services->handles, handle, size) : std::int16_t{mxOutOfMemory};
}

void* MX_CALL procLock(MxHandle handle, std::uint8_t)
{
    HostServices* services = activeHostServices();
    if (services == nullptr)
        return nullptr;
    if (faultDue(services->faults, FaultKind::handleLock)) {
        ++services->handles.failedLocks;
        return nullptr;
    }
    return lockHandle(services->handles, handle);
}

void MX_CALL procUnlock(MxHandle handle)
{
    if (HostServices* services = activeHostServices())
        unlockHandle(services->handles, handle);
}

}  // namespace

MxHandle newHandle(HandleStore& store, std::int32_t size)
{
    if (size < 0 || size > handleSizeLimit) {
        ++store.failedAllocations;
        return nullptr;
    }
    // If the record itself cannot be had, its initialiser does not run; if only the block fails,
    // the unique_ptr frees the record on return.
    auto record = std::unique_ptr<MxHandleRecord>(new (std::nothrow) MxHandleRecord{size, 0, allocateBlock(size)});
    if (record == nullptr || record->bytes == nullptr) {
        ++store.failedAllocations;
        return nullptr;
    }
    // The address is taken before the move, since the map owns the record afterwards and the local
    // pointer can no longer supply it.
    MxHandle handle = record.get();
    try {
        store.live.emplace(handle, std::move(record));
    } catch (const std::bad_alloc&) {
        ++store.failedAllocations;
        return nullptr;
    }
    ++store.allocations;
    return handle;
}

MxHandle newHandleWithBytes(HandleStore& store, std::span<const std::uint8_t> bytes)
{
    // Tested before the narrowing cast: 4294967312 bytes would become a size of 16, and the copy
    // would run far past the block.
    if (bytes.size() > static_cast<std::size_t>(handleSizeLimit))
        return nullptr;
    MxHandle handle = newHandle(store, static_cast<std::int32_t>(bytes.size()));
    if (handle != nullptr && !bytes.empty())
        std::memcpy(handle->bytes.get(), bytes.data(), bytes.size());
    return handle;
}

void disposeHandle(HandleStore& store, MxHandle handle)
{
    if (handle == nullptr)
        return;
    // Erasing destroys the record and its block, so pointers from lockHandle and spans from
    // handleBytes dangle from here on.
    if (store.live.erase(handle) == 0) {
        ++store.unknownHandles;
        return;
    }
    ++store.disposals;
}

bool isLiveHandle(const HandleStore& store, MxHandle handle)
{
    return findLive(store, handle) != nullptr;
}

std::span<std::uint8_t> handleBytes(HandleStore& store, MxHandle handle)
{
    MxHandleRecord* record = findLive(store, handle);
    if (record == nullptr)
        return {};
    // The span has the size asked for, so an empty handle gives an empty span despite its one
    // spare byte.
    return std::span<std::uint8_t>(record->bytes.get(), static_cast<std::size_t>(record->size));
}

std::vector<MxHandle> liveHandles(const HandleStore& store)
{
    // The result is a snapshot, so a caller may dispose of handles while walking it.
    std::vector<MxHandle> handles;
    handles.reserve(store.live.size());
    for (const auto& entry : store.live)
        handles.push_back(entry.second.get());
    return handles;
}

std::int32_t handleSize(HandleStore& store, MxHandle handle)
{
    const MxHandleRecord* record = findLive(store, handle);
    if (record == nullptr) {
        // Null answers 0 without being counted here, whereas resizing, locking and unlocking count
        // it as unknown.
        if (handle != nullptr)
            ++store.unknownHandles;
        return 0;
    }
    return record->size;
}

// A locked block must stay where it is, so only an unlocked handle is resized.
std::int16_t setHandleSize(HandleStore& store, MxHandle handle, std::int32_t size)
{
    MxHandleRecord* record = findLive(store, handle);
    if (record == nullptr) {
        ++store.unknownHandles;
        return mxOutOfMemory;
    }
    if (record->lockCount > 0 || size < 0 || size > handleSizeLimit)
        return mxOutOfMemory;
    // The new block is had before the old one goes, so a failure leaves the handle's bytes and
    // size as they were.
    auto block = allocateBlock(size);
    if (block == nullptr)
        return mxOutOfMemory;
    // Growing from 4 to 10 copies 4 bytes and leaves 6 zero; shrinking from 10 to 4 keeps the
    // first 4.
    std::memcpy(block.get(), record->bytes.get(), static_cast<std::size_t>(std::min(size, record->size)));
    record->bytes = std::move(block);
    record->size = size;
    return mxNoError;
}

void* lockHandle(HandleStore& store, MxHandle handle)
{
    MxHandleRecord* record = findLive(store, handle);
    if (record == nullptr) {
        ++store.unknownHandles;
        ++store.failedLocks;
        return nullptr;
    }
    // Locks nest: two locks need two unlocks before setHandleSize will move the block.
    ++record->lockCount;
    ++store.locks;
    return record->bytes.get();
}

void unlockHandle(HandleStore& store, MxHandle handle)
{
    MxHandleRecord* record = findLive(store, handle);
    if (record == nullptr) {
        ++store.unknownHandles;
        return;
    }
    // A surplus unlock leaves the count at 0 instead of below it, but is still tallied, so the
    // totals of locks and unlocks show the imbalance.
    if (record->lockCount > 0)
        --record->lockCount;
    ++store.unlocks;
}

void initialiseHandleProcs(MxHandleProcs& procs)
{
    procs = MxHandleProcs{};
    procs.header.size = sizeof procs;
    procs.header.version = MX_HANDLE_PROCS_VERSION;
    procs.newHandle = procNewHandle;
    procs.disposeHandle = procDisposeHandle;
    procs.getSize = procGetSize;
    procs.setSize = procSetSize;
    procs.lock = procLock;
    procs.unlock = procUnlock;
}

}  // namespace maridex::editor
