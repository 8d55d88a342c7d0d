// The worker pool on POSIX threads, mutexes and condition variables with default attributes, the
// threads with a stack of their own size.
//
// Workers start one another before they take their first job; destruction waits for every start
// to be tried before it joins.
//
// Lock order: the pool's lock before a band counter's lock. Only the thread that queues bands
// holds both at once; a worker never holds the pool's lock while it runs a kernel or touches a
// counter. Wake-ups are always broadcasts, made under the lock except for queued bands. Workers
// look at `shutdown` only when the queue is empty, so every job queued before destruction still
// runs.

#include "engine/worker_pool.h"

#include <pthread.h>
#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <new>

#include "engine/kernel_scratch.h"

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

// One worker's thread.
struct WorkerThread {
    WorkerPool* pool;
    bool running;  // started, to be joined
    pthread_t thread;
};

struct WorkerPool {
    std::int32_t threadCount;  // threads running; final once startsPending is 0
    bool hasThreads;           // createPool started at least one
    std::int32_t slots;
    WorkerThread* workers;
    pthread_attr_t attributes;
    bool attributesSet;
    pthread_mutex_t lock;  // guards the queue, shutdown and the starts
    pthread_cond_t wakeup;
    pthread_cond_t startsChanged;
    PoolJob* head;
    PoolJob* tail;
    std::int32_t shutdown;
    bool closed;  // by closePool; read and written by the creating thread only
    // Workers from nextStart up to startLimit are still to be started by the workers; startLimit
    // is -1 until createPool has started its own. startsPending counts the starts not yet tried.
    std::int32_t nextStart;
    std::int32_t startLimit;
    std::int32_t startsPending;
#ifdef __linux__
    // Processors to start the workers on, one each in turn, and the set they may move to once
    // running; none when the set cannot be read.
    cpu_set_t allowed;
    std::int32_t placeCount;
    std::int16_t places[CPU_SETSIZE];
#endif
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

bool startWorker(WorkerPool* pool, std::int32_t index);

// Before its first job a worker starts up to two more, the next ones not yet started, so that a
// pool's threads start side by side instead of one after the other on the creating thread, and
// a worker that the scheduler keeps waiting holds up no others' starts.
void startMore(WorkerPool* pool)
{
    pthread_mutex_lock(&pool->lock);
    while (pool->startLimit < 0)
        pthread_cond_wait(&pool->startsChanged, &pool->lock);
    for (int more = 0; more < 2 && pool->nextStart < pool->startLimit; ++more) {
        const std::int32_t index = pool->nextStart++;
        pthread_mutex_unlock(&pool->lock);
        const bool started = startWorker(pool, index);
        pthread_mutex_lock(&pool->lock);
        if (started) {
            pool->workers[index].running = true;
            ++pool->threadCount;
        }
        if (--pool->startsPending == 0)
            pthread_cond_broadcast(&pool->startsChanged);
    }
    pthread_mutex_unlock(&pool->lock);
}

// Under the pool's lock: waits until every start has been tried.
void awaitStarts(WorkerPool* pool)
{
    while (pool->startsPending != 0)
        pthread_cond_wait(&pool->startsChanged, &pool->lock);
}

void* workerLoop(void* argument)
{
    WorkerThread* self = static_cast<WorkerThread*>(argument);
    WorkerPool* pool = self->pool;
    // Every band this worker runs reuses one block of scratch memory.
    const ScratchScope scratch;
    startMore(pool);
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

bool startWorker(WorkerPool* pool, std::int32_t index)
{
    WorkerThread& worker = pool->workers[index];
#ifdef __linux__
    // A new thread goes where the scheduler's load figures, which lag behind a burst of starts,
    // see room: often beside a worker started a moment before, where it waits a few milliseconds
    // for the balancer while both run at half speed. So it is started on a processor of its own,
    // and its set is widened again at once, so that the balancer may still move it (from a
    // processor that other work keeps busy, say).
    pthread_attr_t placed;
    if (pool->placeCount > 0 && pthread_attr_init(&placed) == 0) {
        pthread_attr_setstacksize(&placed, workerStackBytes);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(pool->places[index % pool->placeCount], &one);
        pthread_attr_setaffinity_np(&placed, sizeof one, &one);
        const bool started = pthread_create(&worker.thread, &placed, workerLoop, &worker) == 0;
        pthread_attr_destroy(&placed);
        if (started)
            pthread_setaffinity_np(worker.thread, sizeof pool->allowed, &pool->allowed);
        return started;
    }
#endif
    return pthread_create(&worker.thread, pool->attributesSet ? &pool->attributes : nullptr, workerLoop, &worker) == 0;
}

#ifdef __linux__
// The processors this process may run on, the calling thread's own last, so that the first
// workers start beside it rather than on it.
void findPlaces(WorkerPool* pool)
{
    pool->placeCount = 0;
    CPU_ZERO(&pool->allowed);
    if (sched_getaffinity(0, sizeof pool->allowed, &pool->allowed) != 0)
        return;
    const int own = sched_getcpu();
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &pool->allowed) && cpu != own)
            pool->places[pool->placeCount++] = static_cast<std::int16_t>(cpu);
    if (own >= 0 && own < CPU_SETSIZE && CPU_ISSET(own, &pool->allowed))
        pool->places[pool->placeCount++] = static_cast<std::int16_t>(own);
}
#endif

}  // namespace

WorkerPool* createPool(std::int32_t threadCount, std::int32_t minimumThreads)
{
    WorkerPool* pool = allocateRecord<WorkerPool>();
    if (!pool)
        return nullptr;
    const std::int32_t requested = std::max<std::int32_t>(threadCount, 0);
    pool->slots = requested;
    pool->workers = static_cast<WorkerThread*>(
        allocateBytes(sizeof(WorkerThread) * static_cast<std::size_t>(std::max(requested, 1))));
    if (!pool->workers) {
        std::free(pool);
        return nullptr;
    }
    pthread_mutex_init(&pool->lock, nullptr);
    pthread_cond_init(&pool->wakeup, nullptr);
    pthread_cond_init(&pool->startsChanged, nullptr);
    pool->attributesSet = pthread_attr_init(&pool->attributes) == 0;
    if (pool->attributesSet)
        pthread_attr_setstacksize(&pool->attributes, workerStackBytes);

#ifdef __linux__
    findPlaces(pool);
#endif
    // The hooks are asked here, so that only this thread reads them.
    std::int32_t startable = 0;
    while (startable < requested && (!failureHooks.mayStartThread || failureHooks.mayStartThread(startable)))
        ++startable;
    for (std::int32_t i = 0; i < requested; ++i)
        pool->workers[i] = {pool, false, {}};

    // The minimum, and at least two, are started here and the rest by the workers; nothing else
    // reads these yet.
    const std::int32_t own = std::min(std::max(minimumThreads, 2), startable);
    pool->nextStart = own;
    pool->startLimit = -1;
    pool->threadCount = 0;
    for (std::int32_t i = 0; i < own && startWorker(pool, i); ++i)
        pool->workers[i].running = true;

    pthread_mutex_lock(&pool->lock);
    for (std::int32_t i = 0; i < own && pool->workers[i].running; ++i)
        ++pool->threadCount;
    pool->hasThreads = pool->threadCount > 0;
    // After a refused start the workers start none of their own.
    const bool allStarted = pool->threadCount == own;
    const bool enough = pool->threadCount >= minimumThreads;
    pool->startLimit = enough && allStarted ? startable : 0;
    pool->startsPending = enough && allStarted ? startable - own : 0;
    pthread_cond_broadcast(&pool->startsChanged);
    pthread_mutex_unlock(&pool->lock);

    if (!enough) {
        destroyPool(pool);
        return nullptr;
    }
    return pool;
}

std::int32_t poolThreadCount(const WorkerPool* pool)
{
    if (!pool)
        return 0;
    auto* counted = const_cast<WorkerPool*>(pool);
    pthread_mutex_lock(&counted->lock);
    awaitStarts(counted);
    const std::int32_t count = counted->threadCount;
    pthread_mutex_unlock(&counted->lock);
    return count;
}

BandsOutcome runBands(WorkerPool* pool, std::int32_t rowsPerJob, const PixelRegion* source,
                      const PixelRegion* destination, const ResamplerEntry* entry, MapFunction map,
                      const void* context)
{
    const std::int32_t bandRows = std::max<std::int32_t>(rowsPerJob, 1);
    if (!pool->hasThreads || pool->closed) {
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
    if (!pool->hasThreads || pool->closed || bandCount == 0)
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
    pthread_mutex_unlock(&pool->lock);
    // After the lock is given back, so that the workers woken do not all wait for it first.
    pthread_cond_broadcast(&pool->wakeup);
    return bands;
}

void awaitBands(WorkerPool* pool, QueuedBands* bands)
{
    if (!bands)
        return;
    // Any queued band, of these or of a tile queued behind them, rather than sleeping while the
    // last of these run on the workers: the queue behind them is what the workers go on with.
    for (;;) {
        pthread_mutex_lock(&bands->counter.lock);
        const bool finished = bands->counter.pending == 0;
        pthread_mutex_unlock(&bands->counter.lock);
        if (finished)
            break;
        pthread_mutex_lock(&pool->lock);
        PoolJob* job = takeHead(pool);
        pthread_mutex_unlock(&pool->lock);
        if (!job)
            break;
        job->entry->kernel(&job->source, &job->destination, job->map, job->context);
        const bool freeJob = job->freedByWorker;
        finishBand(job->counter);
        if (freeJob)
            std::free(job);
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

void closePool(WorkerPool* pool)
{
    if (!pool || pool->closed)
        return;
    pool->closed = true;
    pthread_mutex_lock(&pool->lock);
    pool->shutdown = 1;
    pthread_cond_broadcast(&pool->wakeup);
    pthread_mutex_unlock(&pool->lock);
}

void destroyPool(WorkerPool* pool)
{
    if (!pool)
        return;
    pthread_mutex_lock(&pool->lock);
    awaitStarts(pool);
    pool->shutdown = 1;
    pthread_cond_broadcast(&pool->wakeup);
    pthread_mutex_unlock(&pool->lock);
    for (std::int32_t i = 0; i < pool->slots; ++i)
        if (pool->workers[i].running)
            pthread_join(pool->workers[i].thread, nullptr);
    if (pool->attributesSet)
        pthread_attr_destroy(&pool->attributes);
    pthread_cond_destroy(&pool->startsChanged);
    pthread_cond_destroy(&pool->wakeup);
    pthread_mutex_destroy(&pool->lock);
    std::free(pool->workers);
    std::free(pool);
}

namespace detail {

void setPoolFailureHooks(PoolFailureHooks hooks)
{
    failureHooks = hooks;
}

}  // namespace detail

}  // namespace maridex
