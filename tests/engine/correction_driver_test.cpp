// The tiled driver against a stand-in for the editor: the tile grid and progress, canvas
// expansions, zero tiles, cancel and failures, and the property that tiles give exactly the
// pixels of one kernel call over the whole image.

#include "engine/correction_driver.h"
#include "engine/source_coverage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "fake_filter_host.h"

namespace maridex {
namespace {

using testing::FakeFilterHost;

// Holds what one run of the driver reads and writes. The settings point at this object's own lens,
// result and resampler, so a copied or moved DriverRun would still refer to the old one.
struct DriverRun {
    LensParameters lens = defaultLensParameters();
    // Filled in by the driver through settings.resampler, which lets a test see which table entry
    // was chosen.
    const ResamplerEntry* resampler = nullptr;
    std::int16_t result = 0;
    CorrectionRun settings{};

    explicit DriverRun(FakeFilterHost& host, std::int32_t interpolation = interpolationBicubic, std::int32_t processors = 1)
    {
        // The record belongs to the host, which must therefore outlive this object.
        settings.record = &host.record;
        settings.result = &result;
        settings.interpolation = interpolation;
        settings.lens = &lens;
        settings.resampler = &resampler;
        settings.processorCount = processors;
    }

    // Runs the driver once. The output has to be started before the run and flushed after it,
    // before host.output is compared. Pass the host given to the constructor, since the settings
    // keep pointing to that one's record.
    std::int16_t go(FakeFilterHost& host)
    {
        host.startOutput();
        runCorrection(settings);
        host.flushOutput();
        return result;
    }
};

// Fills the source with repeatable noise: the same seed gives the same samples. The maximum itself
// can occur.
void fillRandom(FakeFilterHost& host, std::uint32_t seed, std::uint32_t maximum)
{
    std::mt19937 generator(seed);
    std::uniform_int_distribution<std::uint32_t> values(0, maximum);
    for (std::size_t i = 0; i < host.source.size(); i += static_cast<std::size_t>(host.bytesPerSample)) {
        const std::uint32_t value = values(generator);
        std::memcpy(&host.source[i], &value, static_cast<std::size_t>(host.bytesPerSample));  // little-endian machine
    }
}

std::uint32_t sampleAt(const std::vector<std::uint8_t>& buffer, const FakeFilterHost& host, int x, int y, int plane)
{
    // Starts at zero because the copy fills only the low one or two bytes.
    std::uint32_t value = 0;
    std::memcpy(&value, &buffer[host.offset(x, y, plane)], static_cast<std::size_t>(host.bytesPerSample));
    return value;
}

TEST(CorrectionDriver, TileGridAndProgress)
{
    FakeFilterHost host(1000, 800, 3, 8, true);
    fillRandom(host, 1, 255);
    DriverRun run(host);
    ASSERT_EQ(run.go(host), 0);
    ASSERT_EQ(host.progress.size(), 16u);
    // Progress counts from 1 and ends at the total, so the last report is 16 of 16.
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(host.progress[i], std::make_pair(static_cast<std::int32_t>(i + 1), 16));
    EXPECT_EQ(run.lens.width, 1000);
    EXPECT_EQ(run.lens.height, 800);
    // The second argument is bytes per sample, 1 for this 8-bit image.
    EXPECT_EQ(run.resampler, findResampler(interpolationBicubic, 1));
    // The default lens maps every pixel to itself.
    EXPECT_EQ(host.output, host.source);
}

TEST(CorrectionDriver, SixteenBitSamplesClampAt32768)
{
    FakeFilterHost host(70, 40, 1, 16, true);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 70; ++x) {
            // The right half holds 60000, above the 16-bit white of 32768, so it must be clamped
            // even though the lens moves nothing. The sampled columns 10 and 60 lie well away from
            // the edge at 35.
            const std::uint16_t value = static_cast<std::uint16_t>(x < 35 ? 1234 : 60000);
            std::memcpy(&host.source[host.offset(x, y, 0)], &value, 2);
        }
    DriverRun run(host, interpolationBilinear);
    ASSERT_EQ(run.go(host), 0);
    EXPECT_EQ(sampleAt(host.output, host, 10, 10, 0), 1234u);
    EXPECT_EQ(sampleAt(host.output, host, 60, 10, 0), 32768u);
}

TEST(CorrectionDriver, GrowingExpansionsShiftTheImage)
{
    FakeFilterHost host(1030, 20, 1, 8, true);
    // The maximum is 254 so that adding 1 below cannot wrap 255 back to 0.
    fillRandom(host, 2, 254);
    for (std::uint8_t& sample : host.source)
        sample = static_cast<std::uint8_t>(sample + 1);  // no zeros, so black shows
    DriverRun run(host);
    // The host's 1030 columns are the enlarged document, so the source image is 1030 - 10 - 20 =
    // 1000 columns wide. It occupies the first 1000 columns of host.source.
    run.settings.expandLeft = 10;
    run.settings.expandRight = 20;
    ASSERT_EQ(run.go(host), 0);
    EXPECT_EQ(run.lens.width, 1000);
    for (int x = 0; x < 1030; ++x) {
        // Output column x shows image column x - 10: column 10 shows image column 0, and column
        // 1010 is the first black one on the right.
        const std::uint32_t expected = (x >= 10 && x < 1010) ? sampleAt(host.source, host, x - 10, 5, 0) : 0u;
        ASSERT_EQ(sampleAt(host.output, host, x, 5, 0), expected) << "column " << x;
    }
}

TEST(CorrectionDriver, NetCropLeavesTheLastColumnsUntouched)
{
    FakeFilterHost host(1000, 12, 1, 8, true);
    fillRandom(host, 3, 255);
    DriverRun run(host);
    // The net change is -5 + 3 = -2. The source keeps its 1000 columns and the corrected output
    // has 998.
    run.settings.expandLeft = -5;
    run.settings.expandRight = 3;
    ASSERT_EQ(run.go(host), 0);
    EXPECT_EQ(run.lens.width, 1000);
    // Column 0 is image position 5; positions 1000 to 1002 lie beyond the source.
    for (int x = 0; x < 998; ++x) {
        const std::uint32_t expected = x < 995 ? sampleAt(host.source, host, x + 5, 4, 0) : 0u;
        ASSERT_EQ(sampleAt(host.output, host, x, 4, 0), expected) << "column " << x;
    }
    // The run does not write beyond the new width, so the last two columns still hold the source's
    // own values.
    for (const int x : {998, 999})
        for (int y = 0; y < 12; ++y)
            EXPECT_EQ(sampleAt(host.output, host, x, y, 0), sampleAt(host.source, host, x, y, 0));
}

TEST(CorrectionDriver, TilesBeyondTheSourceAreZeroFilledPlaneByPlane)
{
    // In place with a pool, the zero tiles are filled while the tiles before them still run.
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "areas in place, 4 processors" : "copied areas, 1 processor");
        FakeFilterHost host(1024, 64, 4, 8, true);
        if (inPlace)
            host.deliverInPlace();
        std::fill(host.source.begin(), host.source.end(), std::uint8_t{90});
        host.record.outTileWidth = 256;
        host.record.outTileHeight = 64;
        DriverRun run(host, interpolationBicubic, inPlace ? 4 : 1);
        run.settings.expandRight = 768;  // source 256 wide; tiles 2 and 3 lie wholly beyond it
        ASSERT_EQ(run.go(host), 0);
        // Tile 1 still needs the source's last column; tiles 2 and 3 need none and take one
        // advance per plane.
        EXPECT_EQ(host.advanceCalls, 2 + 2 * 4);
        EXPECT_EQ(host.progress.size(), 4u);
        for (int x = 256; x < 1024; ++x)
            for (int p = 0; p < 4; ++p)
                ASSERT_EQ(sampleAt(host.output, host, x, 30, p), 0u);
        EXPECT_EQ(sampleAt(host.output, host, 100, 30, 3), 90u);
    }
}

// With areas in place the two tiles after the current one are asked for before it is reported
// done: a cancel or a failure then comes after two advance states more, with the same reports.
TEST(CorrectionDriver, CancelAfterTheThirdTile)
{
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "areas in place" : "copied areas");
        FakeFilterHost host(1000, 800, 3, 8, true);
        if (inPlace)
            host.deliverInPlace();
        host.abortFromCall = 3;
        DriverRun run(host, interpolationBicubic, 4);
        EXPECT_EQ(run.go(host), mxUserCancelled);
        ASSERT_EQ(host.progress.size(), 3u);
        EXPECT_EQ(host.progress.back(), std::make_pair(3, 16));
        EXPECT_EQ(host.advanceCalls, inPlace ? 5 : 3);
    }
}

TEST(CorrectionDriver, FailuresEndTheRunWithTheirCode)
{
    // The tiles before the failing one are done, also those still running when it fails.
    for (const bool inPlace : {false, true}) {
        for (const int failing : {2, 3}) {
            SCOPED_TRACE(std::string(inPlace ? "areas in place" : "copied areas") + ", advance state " +
                         std::to_string(failing) + " fails");
            FakeFilterHost host(600, 300, 3, 8, true);
            if (inPlace)
                host.deliverInPlace();
            host.failAdvanceCall = failing;
            DriverRun run(host, interpolationBicubic, 4);
            EXPECT_EQ(run.go(host), -36);
            EXPECT_EQ(host.progress.size(), static_cast<std::size_t>(failing - 1));
        }
    }
    {
        FakeFilterHost host(60, 30, 3, 8, true);
        host.record.outTileWidth = 0;
        DriverRun run(host);
        EXPECT_EQ(run.go(host), mxBadParameters);
        EXPECT_EQ(host.advanceCalls, 0);
    }
    {
        FakeFilterHost host(60, 30, 3, 8, true);
        DriverRun run(host, 2);  // id 2 names no method
        EXPECT_EQ(run.go(host), mxBadParameters);
        EXPECT_EQ(host.advanceCalls, 0);
    }
    {
        FakeFilterHost host(60, 30, 3, 8, true);
        DriverRun run(host);
        run.settings.expandLeft = 40;
        run.settings.expandRight = 40;  // more expansion than document
        EXPECT_EQ(run.go(host), mxBadParameters);
    }
}

#ifdef __linux__
int liveThreadsOfThisProcess()
{
    int count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// A joined thread may stay listed for a moment after pthread_join returns; one that was never
// joined stays for good.
int threadsOnceSettledAt(int expected)
{
    int count = liveThreadsOfThisProcess();
    for (int waited = 0; count != expected && waited < 200; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = liveThreadsOfThisProcess();
    }
    return count;
}
#endif

TEST(CorrectionDriver, ARunThatEndsEarlyJoinsItsWorkers)
{
#ifndef __linux__
    GTEST_SKIP() << "counts the threads in /proc";
#else
    // Sanitizer runtimes start a helper thread of their own at the first thread creation.
    std::thread([] {}).join();
    const int before = liveThreadsOfThisProcess();
    struct Case {
        const char* name;
        int abortFromCall;
        int failAdvanceCall;
        std::int16_t result;
        bool inPlace;
    };
    for (const Case& c : {Case{"cancelled after the second tile", 2, 0, mxUserCancelled, false},
                          Case{"advance state fails at the third tile", 0, 3, -36, false},
                          Case{"cancelled after the second tile, areas in place", 2, 0, mxUserCancelled, true},
                          Case{"advance state fails at the third tile, areas in place", 0, 3, -36, true}}) {
        SCOPED_TRACE(c.name);
        FakeFilterHost host(600, 300, 3, 8, true);
        if (c.inPlace)
            host.deliverInPlace();
        host.abortFromCall = c.abortFromCall;
        host.failAdvanceCall = c.failAdvanceCall;
        DriverRun run(host, interpolationBilinear, 4);
        EXPECT_EQ(run.go(host), c.result);
        EXPECT_EQ(threadsOnceSettledAt(before), before);
    }
#endif
}

// Parameters under which every output pixel maps outside the source would write zeros: the run
// is refused before any tile and the document keeps its pixels.
TEST(CorrectionDriver, ParametersThatReachNoSourcePixelAreRefusedBeforeAnyTile)
{
    const struct {
        const char* name;
        void (*set)(LensParameters&);
    } cases[] = {
        {"width in units 0", [](LensParameters& lens) { lens.widthInUnits = 0; }},
        {"scale 0", [](LensParameters& lens) { lens.scale = 0; }},
        {"k1 1e308", [](LensParameters& lens) { lens.k1 = 1e308; }},
        {"k2 -1e200", [](LensParameters& lens) { lens.k2 = -1e200; }},
        {"centre far away with a lens", [](LensParameters& lens) { lens.xc = 1e6; lens.k1 = 0.1; }},
    };
    for (const auto& c : cases) {
        FakeFilterHost host(300, 200, 3, 8, true);
        std::fill(host.source.begin(), host.source.end(), std::uint8_t{77});
        DriverRun run(host);
        c.set(run.lens);
        EXPECT_EQ(run.go(host), mxBadParameters) << c.name;
        EXPECT_TRUE(run.settings.reachesNoSource) << c.name;
        EXPECT_TRUE(host.progress.empty()) << c.name;
        EXPECT_EQ(host.output, host.source) << c.name;
    }
}

// The first probes (lens centre, output centre and corners) all miss here; only the scan finds
// the one row of the expanded output that lies on the source.
TEST(SourceCoverage, TheScanFindsWhatTheProbesMiss)
{
    LensParameters lens = defaultLensParameters();
    lens.width = 300;
    lens.height = 200;
    EXPECT_TRUE(correctionReachesSource(lens, -1000, -1000, 2000, 1001));
    EXPECT_FALSE(correctionReachesSource(lens, -1000, -1000, 2000, 1000));
    EXPECT_TRUE(correctionReachesSource(lens, 0, 0, 300, 200));
    EXPECT_FALSE(correctionReachesSource(lens, 0, 0, 0, 200));
    // Up to half a pixel beyond the last column counts, as the kernels take it: with these
    // scales column 300 maps to 299.4 and to 299.6.
    lens.scale = 150.5 / 149.9;
    EXPECT_TRUE(correctionReachesSource(lens, 300, 100, 1, 1));
    lens.scale = 150.5 / 150.1;
    EXPECT_FALSE(correctionReachesSource(lens, 300, 100, 1, 1));
}

// A last tile one column wide still gets its one column of source.
TEST(CorrectionDriver, OneColumnLastTileIsCorrected)
{
    FakeFilterHost host(257, 10, 3, 8, true);
    fillRandom(host, 4, 255);
    DriverRun run(host, interpolationBilinear);
    ASSERT_EQ(run.go(host), 0);
    EXPECT_EQ(host.output, host.source);
}

// Only the lens centre on the tile's top border maps to a usable position; every other border
// position is far out of range and counts as the smallest integer. Widening that must not wrap.
TEST(CorrectionDriver, OutOfRangeBorderPositionsDoNotWrapTheSourceArea)
{
    FakeFilterHost host(101, 101, 1, 8, true);
    std::fill(host.source.begin(), host.source.end(), std::uint8_t{120});
    DriverRun run(host);
    // An odd size puts the centre on a whole pixel, column 50, and yc = -1 moves it to row 0.
    run.lens.yc = -1.0;  // lens centre on the top row, column 50
    // The distortion grows with the distance from the centre. At the centre the distance is zero,
    // so even this huge factor leaves that one pixel where it is.
    run.lens.k1 = 1e300;
    ASSERT_EQ(run.go(host), 0);
    EXPECT_EQ(sampleAt(host.output, host, 50, 0, 0), 120u);
}

// The source rectangle from the border's positions as the per-point mapping gives them: the
// floors' range, one more column and row for the bilinear footprint, within the image.
TEST(CorrectionDriver, SourceRectIsTheBordersPerPointImage)
{
    const auto barrel = [](LensParameters& lens) { lens.k1 = -0.12; lens.k2 = 0.02; };
    const auto tangential = [](LensParameters& lens) {
        lens.k1 = 0.05; lens.p1 = 0.004; lens.p2 = -0.003; lens.xc = 0.04; lens.orientation = 5;
    };
    const auto fisheye = [](LensParameters& lens) { lens.fisheyeRadius = 0.8; lens.scale = 1.2; };
    const struct {
        void (*set)(LensParameters&);
        TileRect tile;
        std::int32_t expandLeft;
        std::int32_t expandTop;
    } cases[] = {
        {barrel, {0, 0, 64, 64}, 0, 0},
        {barrel, {40, 170, 113, 211}, 9, -5},
        {tangential, {13, 0, 77, 30}, -2, 4},
        {fisheye, {0, 100, 113, 211}, 0, 0},
    };
    FakeFilterHost host(211, 113, 3, 8, true);
    host.record.inTileWidth = 0;
    host.record.inTileHeight = 0;
    for (const auto& c : cases) {
        DriverRun run(host, interpolationBilinear);
        c.set(run.lens);
        run.lens.width = 211;
        run.lens.height = 113;
        run.resampler = findResampler(interpolationBilinear, 1);
        run.settings.expandLeft = c.expandLeft;
        run.settings.expandTop = c.expandTop;
        std::int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
        const auto include = [&](std::int32_t column, std::int32_t row) {
            double x = 0.0;
            double y = 0.0;
            mapCorrectedToSource(column - c.expandLeft, row - c.expandTop, &x, &y, &run.lens);
            minX = std::min(minX, static_cast<std::int32_t>(std::floor(x)));
            maxX = std::max(maxX, static_cast<std::int32_t>(std::floor(x)));
            minY = std::min(minY, static_cast<std::int32_t>(std::floor(y)));
            maxY = std::max(maxY, static_cast<std::int32_t>(std::floor(y)));
        };
        for (std::int32_t column = c.tile.left; column < c.tile.right; ++column) {
            include(column, c.tile.top);
            include(column, c.tile.bottom - 1);
        }
        for (std::int32_t row = c.tile.top; row < c.tile.bottom; ++row) {
            include(c.tile.left, row);
            include(c.tile.right - 1, row);
        }
        const TileRect expected{std::clamp(minY, 0, 113), std::clamp(minX, 0, 211), std::clamp(maxY + 2, 0, 113),
                                std::clamp(maxX + 2, 0, 211)};
        const TileRect found = sourceRectForTile(run.settings, c.tile);
        EXPECT_EQ(found.top, expected.top) << c.tile.top << "," << c.tile.left;
        EXPECT_EQ(found.left, expected.left) << c.tile.top << "," << c.tile.left;
        EXPECT_EQ(found.bottom, expected.bottom) << c.tile.top << "," << c.tile.left;
        EXPECT_EQ(found.right, expected.right) << c.tile.top << "," << c.tile.left;
    }
}

TEST(CorrectionDriver, RowsPerJob)
{
    EXPECT_EQ(rowsPerJob(256, 4), 8);
    EXPECT_EQ(rowsPerJob(100, 4), 3);
    EXPECT_EQ(rowsPerJob(16, 4), 1);
    EXPECT_EQ(rowsPerJob(256, 1), 32);
    EXPECT_EQ(rowsPerJob(0, 2), 1);
    // Queued bands: an eighth of what each worker has left, up to 64 rows and one band each,
    // and no fewer rows than rowsPerJob gives.
    constexpr std::int64_t tile = 1024 * 1024;
    EXPECT_EQ(rowsPerQueuedJob(1024, 1024, 15, 24 * tile), 64);  // the first tiles of 24
    EXPECT_EQ(rowsPerQueuedJob(1024, 1024, 15, 6 * tile), 51);
    EXPECT_EQ(rowsPerQueuedJob(1024, 1024, 15, 3 * tile), 25);
    EXPECT_EQ(rowsPerQueuedJob(1024, 1024, 15, tile), 8);  // the last
    EXPECT_EQ(rowsPerQueuedJob(1024, 512, 15, 3 * tile), 51);  // the same work in narrower bands
    EXPECT_EQ(rowsPerQueuedJob(400, 1024, 15, 24 * tile), 26);
    EXPECT_EQ(rowsPerQueuedJob(1024, 1024, 2, tile), 64);
    EXPECT_EQ(rowsPerQueuedJob(120, 1024, 15, 24 * tile), 8);
    EXPECT_EQ(rowsPerQueuedJob(10, 1024, 15, 24 * tile), 1);
    EXPECT_EQ(rowsPerQueuedJob(0, 0, 2, 0), 1);
}

// Every tile's source area must hold every footprint its pixels need: cutting into tiles, with
// or without the pool, must give the bytes of one kernel call over the whole image.
struct TilingCase {
    std::int32_t method;
    int depth;
    int planes;
    std::int16_t tileWidth;
    std::int16_t tileHeight;
    std::int16_t inputTile;
    int processors;
    bool bigDocument;
    bool inPlace;
};

class TilesMatchOneCall : public ::testing::TestWithParam<TilingCase> {};

TEST_P(TilesMatchOneCall, ForARealisticLens)
{
    const TilingCase& c = GetParam();
    FakeFilterHost host(257, 131, c.planes, c.depth, c.bigDocument);
    if (c.inPlace)
        host.deliverInPlace();
    fillRandom(host, 9, c.depth == 16 ? 32768 : 255);
    host.record.outTileWidth = c.tileWidth;
    host.record.outTileHeight = c.tileHeight;
    host.record.inTileWidth = c.inputTile;
    host.record.inTileHeight = c.inputTile;
    DriverRun run(host, c.method, c.processors);
    run.lens.k1 = -0.08;
    run.lens.k2 = 0.01;
    run.lens.p1 = 0.002;
    run.lens.xc = 0.03;
    run.lens.scale = 1.05;
    run.settings.expandLeft = 3;
    run.settings.expandRight = 2;
    run.settings.expandTop = -4;
    run.settings.expandBottom = 1;
    ASSERT_EQ(run.go(host), 0);

    // The reference: the whole source image, the whole output area, one call.
    std::vector<std::uint8_t> expected = host.source;
    const std::int32_t pixelBytes = c.planes * c.depth / 8;
    const std::int32_t maxValue = c.depth == 16 ? 32768 : 255;
    const std::int32_t rowBytes = 257 * pixelBytes;
    const PixelRegion source{host.source.data(), 0, 0, run.lens.width, run.lens.height, rowBytes, pixelBytes, c.planes, maxValue};
    const PixelRegion destination{expected.data(), -3, 4, 257, 131 - 3, rowBytes, pixelBytes, c.planes, maxValue};
    findResampler(c.method, c.depth / 8)->kernel(&source, &destination, mapCorrectedToSource, &run.lens);
    EXPECT_EQ(host.output, expected);
}

std::string tilingName(const ::testing::TestParamInfo<TilingCase>& info)
{
    const TilingCase& c = info.param;
    return "method" + std::to_string(c.method) + "_" + std::to_string(c.depth) + "bit_" + std::to_string(c.planes) +
           "planes_tiles" + std::to_string(c.tileWidth) + "x" + std::to_string(c.tileHeight) + "_in" +
           std::to_string(c.inputTile) + "_cpu" + std::to_string(c.processors) + (c.bigDocument ? "_32bit" : "_16bit") + (c.inPlace ? "_inPlace" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Tilings, TilesMatchOneCall,
    ::testing::Values(TilingCase{interpolationBilinear, 8, 3, 256, 256, 64, 1, true, false},
                      TilingCase{interpolationBilinear, 8, 3, 256, 64, 1, 4, false, false},
                      TilingCase{interpolationBilinear, 8, 3, 256, 64, 1, 4, false, true},
                      TilingCase{interpolationBicubic, 16, 4, 100, 37, 16, 3, true, false},
                      TilingCase{interpolationBicubic, 16, 4, 100, 37, 16, 3, true, true},
                      TilingCase{interpolationBicubic, 8, 1, 64, 64, 0, 1, false, false},
                      TilingCase{interpolationLanczos6, 8, 3, 50, 50, 32, 2, true, false},
                      TilingCase{interpolationLanczos8, 16, 3, 128, 16, 7, 4, true, false},
                      TilingCase{interpolationLanczos8, 16, 3, 128, 16, 7, 8, true, true},
                      TilingCase{interpolationLanczos12, 8, 4, 33, 129, 64, 1, false, false},
                      TilingCase{interpolationPhasePattern, 8, 3, 40, 40, 8, 2, true, false},
                      TilingCase{interpolationPhasePattern, 16, 3, 256, 256, 64, 1, false, false}),
    tilingName);

}  // namespace
}  // namespace maridex
