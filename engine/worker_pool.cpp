// The worker pool on POSIX threads, mutexes and condition variables with default attributes, the
// threads with a stack of their own size.
//
// Lock order: the pool's lock before a band counter's lock. Only the thread that queues bands
// holds both at once; a worker never holds the pool's lock while it runs a kernel or touches a
// counter. Wake-ups are always broadcasts. Workers look at `shutdown` only when the queue is
// empty, so every job queued before destruction still runs.

#include "engine/worker_pool.h"

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace maridex {

namespace {

detail::PoolFailureHooks failureHooks{};

// The kernels' frames take some 16 KiB. A stack this small, unlike the default of 8 MiB, stays in
// the C library's cache of stacks once its thread is joined, so the pool of the next run gets its
// stacks without mapping them anew: a pool of 14 threads starts in a third of the time and joins
// in a tenth.
constexpr std::size_t workerStackBytes = std::size_t{1} << 20;

void* allocateBytes(std::size_t bytes)
{
    if (failureHooks.mayAllocate && !failureHooks.mayAllocate(bytes))
        return nullptr;
    return std::malloc(bytes);
}

template <class Record>
Record* allocateRecord()
{
    void* memory = allocateBytes(sizeof(Record));
    return memory ? new (memory) Record{} : nullptr;
}

// The tile's count of bands queued and not yet finished, on the queueing thread's stack or in
// the tile's QueuedBands record.
struct BandCounter {
    pthread_mutex_t lock;
    pthread_cond_t done;
    std::int32_t pending;
};

struct PoolJob {
    PixelRegion source;
    PixelRegion destination;  // narrowed to the band
    const ResamplerEntry* entry;
    MapFunction map;
    const void* context;
    BandCounter* counter;
    PoolJob* next;
    bool freedByWorker;  // false inside a block that the queueing thread frees
};

void finishBand(BandCounter* counter)
{
    pthread_mutex_lock(&counter->lock);
    if (counter->pending > 0) {
        --counter->pending;
        if (counter->pending == 0)
            pthread_cond_broadcast(&counter->done);
    }
    pthread_mutex_unlock(&counter->lock);
}

void startCounter(BandCounter& counter, std::int32_t pending)
{
    pthread_mutex_init(&counter.lock, nullptr);
    pthread_cond_init(&counter.done, nullptr);
    counter.pending = pending;
}

// Returns when every band of the counter is finished, and destroys the counter.
void awaitCounter(BandCounter& counter)
{
    pthread_mutex_lock(&counter.lock);
    while (counter.pending != 0)
        pthread_cond_wait(&counter.done, &counter.lock);
    pthread_mutex_unlock(&counter.lock);
    pthread_cond_destroy(&counter.done);
    pthread_mutex_destroy(&counter.lock);
}

PixelRegion bandOf(const PixelRegion& destination, std::int32_t firstRow, std::int32_t rows)
{
    PixelRegion band = destination;
    band.height = rows;
    band.originY += firstRow;
    band.data += static_cast<std::ptrdiff_t>(firstRow) * destination.rowBytes;
    return band;
}

}  // namespace

struct WorkerPool {
    std::int32_t threadCount;
    pthread_t* threads;
    pthread_mutex_t lock;  // guards the queue and shutdown
    pthread_cond_t wakeup;
    PoolJob* head;
    PoolJob* tail;
    std::int32_t shutdown;
};

namespace {

// Under the pool's lock: unlinks and returns the head job, or null.
PoolJob* takeHead(WorkerPool* pool)
{
    PoolJob* job = pool->head;
    if (job) {
        pool->head = job->next;
        if (!pool->head)
            pool->tail = nullptr;
    }
    return job;
}

void* workerLoop(void* argument)
{
    WorkerPool* pool = static_cast<WorkerPool*>(argument);
    for (;;) {
        pthread_mutex_lock(&pool->lock);
        if (PoolJob* job = takeHead(pool)) {
            pthread_mutex_unlock(&pool->lock);
            job->entry->kernel(&job->source, &job->destination, job->map, job->context);
            const bool freeJob = job->freedByWorker;
            finishBand(job->counter);
            if (freeJob)
                std::free(job);
            continue;
        }
        if (pool->shutdown) {
            pthread_mutex_unlock(&pool->lock);
            return nullptr;
        }
        pthread_cond_wait(&pool->wakeup, &pool->lock);
        pthread_mutex_unlock(&pool->lock);
    }
}

}  // namespace

WorkerPool* createPool(std::int32_t threadCount, std::int32_t minimumThreads)
{
    WorkerPool* pool = allocateRecord<WorkerPool>();
    if (!pool)
        return nullptr;
    const std::int32_t requested = std::max<std::int32_t>(threadCount, 0);
    pool->threads = static_cast<pthread_t*>(allocateBytes(sizeof(pthread_t) * static_cast<std::size_t>(std::max(requested, 1))));
    if (!pool->threads) {
        std::free(pool);
        return nullptr;
    }
    pthread_mutex_init(&pool->lock, nullptr);
    pthread_cond_init(&pool->wakeup, nullptr);

    pthread_attr_t attributes;
    const bool smallStack = pthread_attr_init(&attributes) == 0;
    if (smallStack)
        pthread_attr_setstacksize(&attributes, workerStackBytes);
    pool->threadCount = 0;
    for (std::int32_t i = 0; i < requested; ++i) {
        if (failureHooks.mayStartThread && !failureHooks.mayStartThread(i))
            break;
        if (pthread_create(&pool->threads[i], smallStack ? &attributes : nullptr, workerLoop, pool) != 0)
            break;
        ++pool->threadCount;
    }
    if (smallStack)
        pthread_attr_destroy(&attributes);

    if (pool->threadCount < minimumThreads) {
        destroyPool(pool);
        return nullptr;
    }
    return pool;
}

std::int32_t poolThreadCount(const WorkerPool* pool)
{
    return pool ? pool->threadCount : 0;
}

BandsOutcome runBands(WorkerPool* pool, std::int32_t rowsPerJob, const PixelRegion* source,
                      const PixelRegion* destination, const ResamplerEntry* entry, MapFunction map,
                      const void* context)
{
    const std::int32_t bandRows = std::max<std::int32_t>(rowsPerJob, 1);
    if (pool->threadCount == 0) {
        entry->kernel(source, destination, map, context);
        return bandsRanOnCaller;
    }
    BandCounter counter;
    startCounter(counter, 0);

    // All bands are queued under the pool's lock, so workers start only once the tile is queued.
    std::int32_t unqueuedRow = destination->height;
    pthread_mutex_lock(&pool->lock);
    for (std::int32_t b = 0; b < destination->height; b += bandRows) {
        PoolJob* job = allocateRecord<PoolJob>();
        if (!job) {
            unqueuedRow = b;
            break;
        }
        job->source = *source;
        job->destination = bandOf(*destination, b, std::min(bandRows, destination->height - b));
        job->entry = entry;
        job->map = map;
        job->context = context;
        job->counter = &counter;
        job->next = nullptr;
        job->freedByWorker = true;

        pthread_mutex_lock(&counter.lock);
        ++counter.pending;
        pthread_mutex_unlock(&counter.lock);

        if (!pool->tail) {
            pool->head = job;
            pool->tail = job;
            pthread_cond_broadcast(&pool->wakeup);
        } else {
            pool->tail->next = job;
            pool->tail = job;
        }
        // Guards against the last addition wrapping past the region's height.
        if (b > destination->height - bandRows)
            break;
    }
    pthread_mutex_unlock(&pool->lock);

    // Out of memory for a job: the rest of the tile runs here, alongside the queued bands.
    BandsOutcome outcome = bandsRanOnPool;
    if (unqueuedRow < destination->height) {
        const PixelRegion rest = bandOf(*destination, unqueuedRow, destination->height - unqueuedRow);
        entry->kernel(source, &rest, map, context);
        outcome = bandsRanOnCaller;
    }

    awaitCounter(counter);
    return outcome;
}

// A tile's queued bands: the counter, with the jobs after it in the same allocation.
struct QueuedBands {
    BandCounter counter;
};

namespace {

constexpr std::size_t jobsOffset = (sizeof(QueuedBands) + alignof(PoolJob) - 1) / alignof(PoolJob) * alignof(PoolJob);

}  // namespace

QueuedBands* queueBands(WorkerPool* pool, std::int32_t rowsPerJob, const PixelRegion* source,
                        const PixelRegion* destination, const ResamplerEntry* entry, MapFunction map,
                        const void* context)
{
    const std::int32_t bandRows = std::max<std::int32_t>(rowsPerJob, 1);
    const std::int32_t height = std::max<std::int32_t>(destination->height, 0);
    const std::int32_t bandCount = height / bandRows + (height % bandRows != 0 ? 1 : 0);
    if (pool->threadCount == 0 || bandCount == 0)
        return nullptr;
    auto* memory = static_cast<unsigned char*>(
        allocateBytes(jobsOffset + sizeof(PoolJob) * static_cast<std::size_t>(bandCount)));
    if (!memory)
        return nullptr;
    auto* bands = new (memory) QueuedBands;
    startCounter(bands->counter, bandCount);
    PoolJob* jobs = reinterpret_cast<PoolJob*>(memory + jobsOffset);
    for (std::int32_t i = 0; i < bandCount; ++i) {
        const std::int32_t first = i * bandRows;
        PoolJob* job = new (&jobs[i]) PoolJob{};
        job->source = *source;
        job->destination = bandOf(*destination, first, std::min(bandRows, height - first));
        job->entry = entry;
        job->map = map;
        job->context = context;
        job->counter = &bands->counter;
        job->next = i + 1 < bandCount ? &jobs[i + 1] : nullptr;
        job->freedByWorker = false;
    }

    pthread_mutex_lock(&pool->lock);
    if (!pool->tail)
        pool->head = &jobs[0];
    else
        pool->tail->next = &jobs[0];
    pool->tail = &jobs[bandCount - 1];
    pthread_cond_broadcast(&pool->wakeup);
    pthread_mutex_unlock(&pool->lock);
    return bands;
}

void awaitBands(WorkerPool* pool, QueuedBands* bands)
{
    if (!bands)
        return;
    // The jobs of one record are queued in one piece, so the head is one of them until the last
    // of them has been taken.
    for (;;) {
        pthread_mutex_lock(&pool->lock);
        PoolJob* job = pool->head;
        if (!job || job->counter != &bands->counter) {
            pthread_mutex_unlock(&pool->lock);
            break;
        }
        takeHead(pool);
        pthread_mutex_unlock(&pool->lock);
        job->entry->kernel(&job->source, &job->destination, job->map, job->context);
        finishBand(job->counter);
    }
    awaitCounter(bands->counter);
    bands->~QueuedBands();
    std::free(bands);
}

BandsOutcome runBandsAlongside(WorkerPool* pool, std::int32_t rowsPerJob, const PixelRegion* source,
                               const PixelRegion* destination, const ResamplerEntry* entry, MapFunction map,
                               const void* context, void (*alongside)(void*), void* argument)
{
    QueuedBands* bands = queueBands(pool, rowsPerJob, source, destination, entry, map, context);
    if (alongside)
        alongside(argument);
    if (!bands) {
        if (destination->height > 0)
            entry->kernel(source, destination, map, context);
        return destination->height > 0 ? bandsRanOnCaller : bandsRanOnPool;
    }
    awaitBands(pool, bands);
    return bandsRanOnPool;
}

void destroyPool(WorkerPool* pool)
{
    if (!pool)
        return;
    pthread_mutex_lock(&pool->lock);
    pool->shutdown = 1;
    pthread_cond_broadcast(&pool->wakeup);
    pthread_mutex_unlock(&pool->lock);
    for (std::int32_t i = 0; i < pool->threadCount; ++i)
        pthread_join(pool->threads[i], nullptr);
    pthread_cond_destroy(&pool->wakeup);
    pthread_mutex_destroy(&pool->lock);
    std::free(pool->threads);
    std::free(pool);
}

namespace detail {

void setPoolFailureHooks(PoolFailureHooks hooks)
{
    failureHooks = hooks;
}

}  // namespace detail

}  // namespace maridex
