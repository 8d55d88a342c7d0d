// A pool of worker threads that runs a resampling kernel on horizontal bands of one region.
//
// The correction driver creates a pool for a run, hands it one tile after the other, and
// destroys it at the end: through runBandsAlongside, which returns when every band of the tile
// is done, or, when the editor's areas stay in place, through queueBands and awaitBands, which
// keep the next tile's bands queued behind the current one's so that no thread waits between
// tiles. Only the thread that created the pool calls runBands, runBandsAlongside, queueBands,
// awaitBands, closePool and destroyPool.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/resampling.h"

namespace maridex {

struct WorkerPool;

// Starts up to threadCount workers: minimumThreads of them (at least two) before it returns, the
// others started by the workers, up to two each, while the caller goes on. Returns null when fewer than
// minimumThreads could be started (the ones started are joined first) or when memory for the
// pool cannot be obtained; the caller then runs its kernels on its own thread.
WorkerPool* createPool(std::int32_t threadCount, std::int32_t minimumThreads);

// Number of worker threads actually started, once every start has been tried.
std::int32_t poolThreadCount(const WorkerPool* pool);

enum BandsOutcome : std::int32_t {
    bandsRanOnPool = 0,
    // Some or all bands ran on the calling thread: memory for a job could not be obtained, or
    // the pool has no threads. The destination is complete and identical either way.
    bandsRanOnCaller = 1,
};

// Cuts `destination` into bands of rowsPerJob rows (at least 1), runs entry->kernel on each band
// against the whole `source` on the pool's threads, and returns when all bands are done. The
// regions are copied; the buffers they point to must stay valid and unchanged until it returns.
BandsOutcome runBands(WorkerPool* pool, std::int32_t rowsPerJob, const PixelRegion* source,
                      const PixelRegion* destination, const ResamplerEntry* entry, MapFunction map,
                      const void* context);

// Like runBands, for a caller with work of its own between tiles: the bands are queued in one
// allocation and one hand-over, `alongside(argument)` runs on the calling thread while the
// workers start on them, and then the calling thread takes queued bands too until the queue is
// empty, and waits for the rest. Without a job block or threads, alongside runs first and then
// every band on the calling thread (bandsRanOnCaller). A null alongside is skipped.
BandsOutcome runBandsAlongside(WorkerPool* pool, std::int32_t rowsPerJob, const PixelRegion* source,
                               const PixelRegion* destination, const ResamplerEntry* entry, MapFunction map,
                               const void* context, void (*alongside)(void*), void* argument);

// A tile's bands queued by queueBands, until awaitBands.
struct QueuedBands;

// Queues the bands of `destination` as runBands cuts them, behind whatever is queued, and
// returns at once: the caller may ask the editor for the next tile while they run, and queue
// its bands behind these. Null when the pool has no threads or no memory for the jobs; nothing
// is queued then, and the caller runs the kernel itself. The regions are copied; the buffers
// they point to must stay valid and unchanged until awaitBands returns.
QueuedBands* queueBands(WorkerPool* pool, std::int32_t rowsPerJob, const PixelRegion* source,
                        const PixelRegion* destination, const ResamplerEntry* entry, MapFunction map,
                        const void* context);

// Runs queued bands on the calling thread, from the head of the queue (these, or bands queued
// before or behind them), until every band of `bands` is finished, and frees the record. Null
// is ignored.
void awaitBands(WorkerPool* pool, QueuedBands* bands);

// Says that nothing more will be queued: each worker ends once it finds the queue empty, rather
// than waiting for more, so that the workers are gone by the time the last bands are done.
// Bands asked for after it run on the calling thread (bandsRanOnCaller; queueBands gives null).
// Null is ignored.
void closePool(WorkerPool* pool);

// Lets the queue drain, stops and joins every worker and frees the pool. Null is ignored.
void destroyPool(WorkerPool* pool);

namespace detail {

// Lets tests make allocations and thread starts fail. A hook that is set is asked before each
// allocation (with its size) and each thread start (with the thread's index); false makes that
// step fail as if the system had refused it.
struct PoolFailureHooks {
    bool (*mayAllocate)(std::size_t bytes);
    bool (*mayStartThread)(std::int32_t index);
};

void setPoolFailureHooks(PoolFailureHooks hooks);

}  // namespace detail

}  // namespace maridex
