// The worker pool: banding, byte-identical results against one kernel call, draining on destroy,
// and the ways out when threads or memory cannot be had.

#include "engine/worker_pool.h"

#include "engine/lens_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace maridex {
namespace {

// The region's data pointer refers to the heap storage of bytes. Returning or moving a Buffer
// keeps that storage, so the pointer stays valid; a copy would get bytes of its own while its
// region still pointed at the original's.
struct Buffer {
    std::vector<std::uint8_t> bytes;
    PixelRegion region{};
};

// The content depends only on the arguments. Two buffers made with the same size and seed are
// identical, padding included, and the tests rely on this to give destinations the same starting
// bytes.
Buffer makeBuffer(int width, int height, int planes, int bytesPerSample, int maxValue, std::uint32_t seed)
{
    Buffer buffer;
    buffer.region.width = width;
    buffer.region.height = height;
    buffer.region.planes = planes;
    buffer.region.pixelBytes = planes * bytesPerSample;
    // The stride differs from the width in bytes, so code that steps rows by width lands in the
    // wrong place. With 97 pixels of three 16-bit planes it is 97 * 6 + 3 = 585 bytes.
    buffer.region.rowBytes = width * buffer.region.pixelBytes + 3;  // padded rows
    buffer.region.maxValue = maxValue;
    buffer.bytes.resize(static_cast<std::size_t>(buffer.region.rowBytes) * static_cast<std::size_t>(height));
    std::mt19937 generator(seed);
    for (std::uint8_t& byte : buffer.bytes)
        byte = static_cast<std::uint8_t>(generator());
    // Offset 2 * s + 1 is the high byte of a sample on a little-endian machine. Masking turns
    // 0xFFFF into 0x7FFF, so the largest sample is 32767 and stays below the maxValue of 32768.
    if (bytesPerSample == 2) {
        // Keep 16-bit samples within 0..32768 by clearing the top bit of each sample.
        for (int j = 0; j < height; ++j)
            for (int s = 0; s < width * planes; ++s)
                buffer.bytes[static_cast<std::size_t>(j * buffer.region.rowBytes + 2 * s + 1)] &= 0x7F;
    }
    // The pointer is taken after resize, because resizing can move the storage.
    buffer.region.data = buffer.bytes.data();
    return buffer;
}

// Overrides part of the default lens with non-zero values. The callers pass the same width and
// height as for their buffers.
LensParameters testLens(int width, int height)
{
    LensParameters lens = defaultLensParameters();
    lens.k1 = -0.1;
    lens.k2 = 0.01;
    lens.p1 = 0.003;
    lens.xc = 0.05;
    lens.scale = 1.1;
    lens.width = width;
    lens.height = height;
    return lens;
}

class PoolMatchesOneCall : public testing::TestWithParam<ResamplerEntry> {};

// One direct kernel call over the whole region gives the reference bytes. The pool then has to
// reproduce them three ways: runBands, runBandsAlongside, and two queued regions.
TEST_P(PoolMatchesOneCall, ForEveryBandSize)
{
    const ResamplerEntry& entry = GetParam();
    WorkerPool* pool = createPool(4, 2);
    ASSERT_NE(pool, nullptr);
    for (const int planes : {3, 4}) {
        const int maxValue = entry.bytesPerSample == 2 ? 32768 : 255;
        const Buffer source = makeBuffer(97, 61, planes, entry.bytesPerSample, maxValue, 5);
        const LensParameters lens = testLens(97, 61);
        // Seed 9 is shared by the reference and the destinations below. Since they start out
        // identical, comparing whole byte vectors also covers row padding and any pixel the kernel
        // leaves unwritten.
        Buffer expected = makeBuffer(97, 61, planes, entry.bytesPerSample, maxValue, 9);
        entry.kernel(&source.region, &expected.region, mapCorrectedToSource, &lens);
        // For 61 rows, 1 gives 61 bands, 4 gives fifteen full bands and a last one of 1 row, 7
        // gives eight full bands and a last one of 5. Both 61 and 500 give a single band.
        for (const int rowsPerJob : {1, 4, 7, 61, 500}) {
            Buffer banded = makeBuffer(97, 61, planes, entry.bytesPerSample, maxValue, 9);
            EXPECT_EQ(runBands(pool, rowsPerJob, &source.region, &banded.region, &entry, mapCorrectedToSource, &lens),
                      bandsRanOnPool);
            EXPECT_EQ(banded.bytes, expected.bytes) << planes << " planes, " << rowsPerJob << " rows per job";

            // The same bands with work of the caller's own alongside; the caller takes bands too.
            Buffer alongside = makeBuffer(97, 61, planes, entry.bytesPerSample, maxValue, 9);
            int callerRuns = 0;
            // The callback receives &callerRuns as an untyped pointer and adds one to it, so the
            // check below catches work that was skipped or run twice.
            EXPECT_EQ(runBandsAlongside(pool, rowsPerJob, &source.region, &alongside.region, &entry, mapCorrectedToSource,
                                        &lens, [](void* count) { ++*static_cast<int*>(count); }, &callerRuns),
                      bandsRanOnPool);
            EXPECT_EQ(callerRuns, 1);
            EXPECT_EQ(alongside.bytes, expected.bytes) << planes << " planes, " << rowsPerJob << " rows per job, alongside";

            // Two regions queued one behind the other and waited for in the opposite order.
            Buffer first = makeBuffer(97, 61, planes, entry.bytesPerSample, maxValue, 9);
            Buffer second = makeBuffer(97, 61, planes, entry.bytesPerSample, maxValue, 9);
            // Both regions are in the queue before either is waited for. The destinations are
            // compared only after their own awaitBands call, since workers may still be writing to
            // them until then.
            QueuedBands* ahead = queueBands(pool, rowsPerJob, &source.region, &first.region, &entry,
                                            mapCorrectedToSource, &lens);
            QueuedBands* behind = queueBands(pool, rowsPerJob, &source.region, &second.region, &entry,
                                             mapCorrectedToSource, &lens);
            EXPECT_NE(ahead, nullptr);
            EXPECT_NE(behind, nullptr);
            awaitBands(pool, behind);
            EXPECT_EQ(second.bytes, expected.bytes) << planes << " planes, " << rowsPerJob << " rows per job, behind";
            awaitBands(pool, ahead);
            EXPECT_EQ(first.bytes, expected.bytes) << planes << " planes, " << rowsPerJob << " rows per job, ahead";
        }
    }
    destroyPool(pool);
}

// Leaves out entries with 4-byte samples: makeBuffer only keeps 2-byte samples in range, and the
// test picks its maxValue from 32768 and 255 alone. Entries are copied, so the parameters do not
// refer back to the table.
std::vector<ResamplerEntry> eightAndSixteenBitEntries()
{
    std::vector<ResamplerEntry> entries;
    for (const ResamplerEntry& entry : resamplerTable())
        if (entry.bytesPerSample != 4)
            entries.push_back(entry);
    return entries;
}

// Test names may hold only letters, digits and underscores and must differ within the suite.
// Method number and sample size together do that: an entry with 2 bytes per sample ends in
// "_16bit".
std::string entryName(const testing::TestParamInfo<ResamplerEntry>& info)
{
    return "method" + std::to_string(info.param.method) + "_" + std::to_string(8 * info.param.bytesPerSample) + "bit";
}

INSTANTIATE_TEST_SUITE_P(EightAndSixteenBit, PoolMatchesOneCall, testing::ValuesIn(eightAndSixteenBitEntries()),
                         entryName);

// A kernel that only records the bands it was given.
struct Band {
    double originY;
    std::int32_t height;
    // Distance in bytes from recordedBase to the band's first row, which shows the row stride was
    // applied.
    std::ptrdiff_t dataOffset;
};

// Guards recorded while workers append to it at the same time. bandsFor touches the vector without
// the lock, but only before runBands starts and after it has returned.
std::mutex recordedLock;
std::vector<Band> recorded;
const std::uint8_t* recordedBase = nullptr;

// Has the signature of a real kernel but reads and writes no pixels, so bandsFor can describe a
// region far larger than its storage.
std::int32_t recordBand(const PixelRegion*, const PixelRegion* destination, MapFunction, const void*)
{
    std::lock_guard<std::mutex> hold(recordedLock);
    recorded.push_back({destination->originY, destination->height, destination->data - recordedBase});
    return 0;
}

std::vector<Band> bandsFor(WorkerPool* pool, std::int32_t height, std::int32_t rowsPerJob)
{
    static std::uint8_t storage[1];
    // The region claims rows of 1000 bytes starting at originY 100, though only one byte exists
    // behind it. The values make a band's expected origin and offset easy to read off.
    PixelRegion region{storage, 0.0, 100.0, 8, height, 1000, 1, 1, 255};
    const ResamplerEntry entry{interpolationBilinear, recordBand, 2, 1};
    recorded.clear();
    recordedBase = storage;
    runBands(pool, rowsPerJob, &region, &region, &entry, mapCorrectedToSource, nullptr);
    // Workers reach the kernel in no fixed order, so the bands are sorted by origin before they
    // are compared by index.
    std::sort(recorded.begin(), recorded.end(), [](const Band& a, const Band& b) { return a.originY < b.originY; });
    return recorded;
}

TEST(WorkerPool, CutsTheDestinationIntoBands)
{
    WorkerPool* pool = createPool(3, 2);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(poolThreadCount(pool), 3);

    // A destination without rows must not reach the kernel at all.
    EXPECT_TRUE(bandsFor(pool, 0, 4).empty());

    const std::vector<Band> tenByFour = bandsFor(pool, 10, 4);
    ASSERT_EQ(tenByFour.size(), 3u);
    // Ten rows cut by four: origins 100, 104 and 108, with offsets of 4 and 8 rows times 1000
    // bytes. The last band has only the 2 rows left over.
    const Band expected[] = {{100, 4, 0}, {104, 4, 4000}, {108, 2, 8000}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tenByFour[i].originY, expected[i].originY);
        EXPECT_EQ(tenByFour[i].height, expected[i].height);
        EXPECT_EQ(tenByFour[i].dataOffset, expected[i].dataOffset);
    }

    const std::vector<Band> oneBand = bandsFor(pool, 10, 64);
    ASSERT_EQ(oneBand.size(), 1u);
    EXPECT_EQ(oneBand[0].height, 10);

    // Zero rows per job acts as one row per job, so five rows give five bands.
    EXPECT_EQ(bandsFor(pool, 5, 0).size(), 5u);
    destroyPool(pool);
}

// Linux lists one entry per thread of the process in this directory, so the count shows whether
// threads were joined.
int liveThreads()
{
    int count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

TEST(WorkerPool, GivesUpBelowTheMinimumAndJoinsWhatStarted)
{
    // Sanitizer runtimes start a helper thread of their own at the first thread creation.
    std::thread([] {}).join();
    const int before = liveThreads();
    // The second hook decides by index whether a thread may start; here only index 0 may. One
    // thread is below the minimum of two, so createPool returns null, and the unchanged thread
    // count shows that the started one was joined.
    detail::setPoolFailureHooks({nullptr, [](std::int32_t index) { return index < 1; }});
    EXPECT_EQ(createPool(4, 2), nullptr);
    EXPECT_EQ(liveThreads(), before);

    WorkerPool* single = createPool(4, 1);
    // The hooks are global. They are cleared before the ASSERT, which would leave the test at once
    // and let them affect later tests.
    detail::setPoolFailureHooks({});
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(poolThreadCount(single), 1);
    destroyPool(single);
    EXPECT_EQ(liveThreads(), before);
}

TEST(WorkerPool, NoMemoryForThePoolMeansNoPool)
{
    detail::setPoolFailureHooks({[](std::size_t) { return false; }, nullptr});
    EXPECT_EQ(createPool(4, 2), nullptr);
    detail::setPoolFailureHooks({});
}

// Lives at file scope because the allocation hook is a lambda without captures and cannot reach a
// local variable.
std::atomic<int> allocationsLeft{0};

// A small three-plane 8-bit image, its lens, and the bytes one call of the kernel gives for them.
struct SmallRun {
    // Members are initialised in this order, before the constructor body runs the kernel on them.
    Buffer source = makeBuffer(64, 40, 3, 1, 255, 1);
    LensParameters lens = testLens(64, 40);
    Buffer expected = blank();

    explicit SmallRun(const ResamplerEntry& entry)
    {
        entry.kernel(&source.region, &expected.region, mapCorrectedToSource, &lens);
    }
    // A fresh destination with the same starting bytes as expected had before its kernel call.
    static Buffer blank() { return makeBuffer(64, 40, 3, 1, 255, 2); }
};

TEST(WorkerPool, NoMemoryForJobsRunsTheRestOnTheCaller)
{
    const ResamplerEntry& entry = *findResampler(interpolationLanczos6, 1);
    const SmallRun run(entry);

    WorkerPool* pool = createPool(2, 2);
    ASSERT_NE(pool, nullptr);
    // Covers no allocation granted and three granted. In both cases the call reports
    // bandsRanOnCaller, and the image must still be complete.
    for (const int jobsGranted : {0, 3}) {
        allocationsLeft = jobsGranted;
        // The decrement yields the old value: starting at 3, the hook grants on 3, 2 and 1 and
        // refuses from 0 on.
        detail::setPoolFailureHooks({[](std::size_t) { return allocationsLeft-- > 0; }, nullptr});
        Buffer banded = SmallRun::blank();
        EXPECT_EQ(runBands(pool, 2, &run.source.region, &banded.region, &entry, mapCorrectedToSource, &run.lens),
                  bandsRanOnCaller);
        detail::setPoolFailureHooks({});
        EXPECT_EQ(banded.bytes, run.expected.bytes) << jobsGranted << " jobs granted";
    }

    // No block for the jobs: the caller's own work, then every band, on the caller.
    const auto countRun = [](void* count) { ++*static_cast<int*>(count); };
    detail::setPoolFailureHooks({[](std::size_t) { return false; }, nullptr});
    Buffer refused = SmallRun::blank();
    int callerRuns = 0;
    EXPECT_EQ(runBandsAlongside(pool, 2, &run.source.region, &refused.region, &entry, mapCorrectedToSource, &run.lens, countRun,
                                &callerRuns),
              bandsRanOnCaller);
    detail::setPoolFailureHooks({});
    EXPECT_EQ(callerRuns, 1);
    EXPECT_EQ(refused.bytes, run.expected.bytes);

    // Queueing without memory, or for no rows, queues nothing and says so.
    detail::setPoolFailureHooks({[](std::size_t) { return false; }, nullptr});
    EXPECT_EQ(queueBands(pool, 2, &run.source.region, &refused.region, &entry, mapCorrectedToSource, &run.lens), nullptr);
    detail::setPoolFailureHooks({});
    PixelRegion noRows = refused.region;
    noRows.height = 0;
    EXPECT_EQ(queueBands(pool, 2, &run.source.region, &noRows, &entry, mapCorrectedToSource, &run.lens), nullptr);
    // Waiting on null does nothing, so a refused queueBands result can be passed on without a
    // check.
    awaitBands(pool, nullptr);
    destroyPool(pool);

    // Zero threads satisfy a minimum of zero, so this is a usable pool without workers. Its bands
    // run on the caller, and queueBands refuses, as no thread would pick the work up.
    WorkerPool* empty = createPool(0, 0);
    ASSERT_NE(empty, nullptr);
    Buffer banded = SmallRun::blank();
    EXPECT_EQ(runBands(empty, 4, &run.source.region, &banded.region, &entry, mapCorrectedToSource, &run.lens), bandsRanOnCaller);
    EXPECT_EQ(banded.bytes, run.expected.bytes);
    Buffer threadless = SmallRun::blank();
    EXPECT_EQ(runBandsAlongside(empty, 4, &run.source.region, &threadless.region, &entry, mapCorrectedToSource, &run.lens,
                                countRun, &callerRuns),
              bandsRanOnCaller);
    // callerRuns still holds 1 from the refused allocation above, so one more run makes 2.
    EXPECT_EQ(callerRuns, 2);
    EXPECT_EQ(threadless.bytes, run.expected.bytes);
    EXPECT_EQ(queueBands(empty, 4, &run.source.region, &threadless.region, &entry, mapCorrectedToSource, &run.lens), nullptr);
    destroyPool(empty);
}

TEST(WorkerPool, ClosedPoolFinishesWhatWasQueuedAndRunsTheRestOnTheCaller)
{
    const ResamplerEntry& entry = *findResampler(interpolationBicubic, 1);
    const SmallRun run(entry);

    WorkerPool* pool = createPool(3, 1);
    ASSERT_NE(pool, nullptr);
    Buffer queued = SmallRun::blank();
    // Forty one-row bands are queued before the pool closes. The handle stays good for awaitBands
    // afterwards, and those bands must still be completed.
    QueuedBands* before = queueBands(pool, 1, &run.source.region, &queued.region, &entry, mapCorrectedToSource, &run.lens);
    ASSERT_NE(before, nullptr);
    closePool(pool);
    // Closing a second time must change nothing.
    closePool(pool);
    Buffer after = SmallRun::blank();
    EXPECT_EQ(queueBands(pool, 1, &run.source.region, &after.region, &entry, mapCorrectedToSource, &run.lens), nullptr);
    // After closing, queueBands refuses while runBands still does the whole job on the calling
    // thread.
    EXPECT_EQ(runBands(pool, 1, &run.source.region, &after.region, &entry, mapCorrectedToSource, &run.lens), bandsRanOnCaller);
    awaitBands(pool, before);
    EXPECT_EQ(queued.bytes, run.expected.bytes);
    EXPECT_EQ(after.bytes, run.expected.bytes);
    destroyPool(pool);
}

// The first band blocks its worker until released, so the other bands are still queued when the
// pool is destroyed; destruction must run them before the worker ends.
std::mutex gateLock;
// Carries two signals: the worker reports that the first band started, and the test reports that
// the gate is open. Each waiter checks its own flag, so the other's wake-up does no harm.
std::condition_variable gateChanged;
// This flag and gateOpen are read and written under gateLock while threads are running.
bool firstBandStarted = false;
bool gateOpen = false;
std::atomic<int> bandsRun{0};

std::int32_t gatedBand(const PixelRegion*, const PixelRegion* destination, MapFunction, const void*)
{
    // Only the band at the top of the region has origin 0. Waiting releases gateLock, which lets
    // the test see firstBandStarted and later open the gate.
    if (destination->originY == 0) {
        std::unique_lock<std::mutex> hold(gateLock);
        firstBandStarted = true;
        gateChanged.notify_all();
        gateChanged.wait(hold, [] { return gateOpen; });
    }
    ++bandsRun;
    return 0;
}

TEST(WorkerPool, DestroyRunsQueuedJobsFirst)
{
    // The gate's state outlives a run of the test; every run starts with it shut.
    firstBandStarted = false;
    gateOpen = false;
    bandsRun = 0;
    // With a single worker, the blocked first band holds up the other five.
    WorkerPool* pool = createPool(1, 1);
    ASSERT_NE(pool, nullptr);
    static std::uint8_t storage[1];
    // Six rows from origin 0 with a stride of 0, so each band points at the same single byte,
    // which gatedBand never touches.
    const PixelRegion region{storage, 0.0, 0.0, 1, 6, 0, 1, 1, 255};
    const ResamplerEntry entry{interpolationBilinear, gatedBand, 2, 1};

    // runBands returns only once its bands are done, so it needs a thread of its own while the
    // gate is shut.
    std::thread queueing([&] { runBands(pool, 1, &region, &region, &entry, mapCorrectedToSource, nullptr); });
    {
        // Destruction must not begin before the worker is inside the first band; otherwise the
        // bands might not be queued yet.
        std::unique_lock<std::mutex> hold(gateLock);
        gateChanged.wait(hold, [] { return firstBandStarted; });
    }
    // destroyPool waits for the blocked worker, so calling it on this thread would keep the gate
    // from ever opening.
    std::thread destroying([&] { destroyPool(pool); });
    // Give destruction time to set its flag while five bands wait in the queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        // Setting the flag under the lock keeps the worker from missing the notification between
        // checking its condition and going to sleep.
        std::lock_guard<std::mutex> hold(gateLock);
        gateOpen = true;
    }
    gateChanged.notify_all();
    destroying.join();
    queueing.join();
    EXPECT_EQ(bandsRun.load(), 6);
}

}  // namespace
}  // namespace maridex
