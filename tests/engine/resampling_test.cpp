// The resampling kernels: the kernel table, the Lanczos tables, and the arithmetic every kernel
// must hold (exact centres, the half-pixel borders, clamping and rounding, refusals), written as
// tiny synthetic regions with the expected samples inline.

#include "engine/resampling.h"

#include <gtest/gtest.h>

#include "engine/lens_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace maridex {
namespace {

// A region with its own storage; samples addressed by (column, row, plane).
struct Image {
    // Holds the samples that region.data points into, so it must not be resized once the region is
    // set up.
    std::vector<std::uint8_t> storage;
    // The origin is left as initialised unless a test moves it, as the border and row-order tests
    // do.
    PixelRegion region{};
    int bytesPerSample = 1;

    // Storage starts zeroed and has one byte beyond the last sample. The fill functions never
    // touch that byte, but comparisons of whole storages include it.
    Image(int width, int height, int planes, int sampleBytes, int maxValue)
        : storage(static_cast<std::size_t>(width * height * planes * sampleBytes) + 1),
          bytesPerSample(sampleBytes)
    {
        region.data = storage.data();
        region.width = width;
        region.height = height;
        region.pixelBytes = planes * sampleBytes;
        // Rows are packed without padding. A width of 5 with four 2-byte planes gives pixelBytes 8
        // and rowBytes 40.
        region.rowBytes = width * region.pixelBytes;
        region.planes = planes;
        region.maxValue = maxValue;
    }

    // Addresses by pixel index and ignores the region's origin. There is no range check, so
    // callers stay within width, height and planes. With the strides of that example, (1, 2, 3)
    // lies at 80 + 8 + 6 = 94.
    std::uint8_t* at(int column, int row, int plane)
    {
        return region.data + row * region.rowBytes + column * region.pixelBytes + plane * bytesPerSample;
    }

    // Widens every sample size to 32 bits, so tests can compare samples without regard to the
    // format.
    std::uint32_t get(int column, int row, int plane)
    {
        std::uint32_t value = 0;
        const std::uint8_t* p = at(column, row, plane);
        switch (bytesPerSample) {
        case 1: value = *p; break;
        case 2: { std::uint16_t v; std::memcpy(&v, p, 2); value = v; break; }
        default: std::memcpy(&value, p, 4); break;
        }
        return value;
    }

    // Cuts the value to the sample size and does not clamp it to maxValue. Tests use this to store
    // 16-bit samples above 32768.
    void set(int column, int row, int plane, std::uint32_t value)
    {
        std::uint8_t* p = at(column, row, plane);
        switch (bytesPerSample) {
        case 1: *p = static_cast<std::uint8_t>(value); break;
        case 2: { const auto v = static_cast<std::uint16_t>(value); std::memcpy(p, &v, 2); break; }
        default: std::memcpy(p, &value, 4); break;
        }
    }

    void fill(std::uint32_t value)
    {
        for (int j = 0; j < region.height; ++j)
            for (int i = 0; i < region.width; ++i)
                for (int p = 0; p < region.planes; ++p)
                    set(i, j, p, value);
    }

    // The fixed seed makes runs repeatable, but the standard does not pin the distribution's
    // output across libraries. Tests therefore compare such images with each other or with their
    // source, never with stored numbers.
    void fillRandom(std::uint32_t seed, std::uint32_t maximum)
    {
        std::mt19937 generator(seed);
        std::uniform_int_distribution<std::uint32_t> values(0, maximum);
        for (int j = 0; j < region.height; ++j)
            for (int i = 0; i < region.width; ++i)
                for (int p = 0; p < region.planes; ++p)
                    set(i, j, p, values(generator));
    }
};

// Full scale used by most tests; 4-byte samples share 255 with the 8-bit ones.
int maxValueFor(int bytesPerSample)
{
    return bytesPerSample == 2 ? 32768 : 255;
}

// Destination pixel (x, y) takes its position from (x + dx, y + dy).
struct Shift {
    double dx;
    double dy;
};

// With a shift of (-2, 3), destination pixel (5, 4) reads source position (3, 7).
void shiftMap(double x, double y, double* sourceX, double* sourceY, const void* context)
{
    const Shift& shift = *static_cast<const Shift*>(context);
    *sourceX = x + shift.dx;
    *sourceY = y + shift.dy;
}

// Destination column k of a one-row destination takes the k-th listed position.
struct Position {
    double x;
    double y;
};

// Needs a destination whose origin is 0, so that x is the column index; y is ignored. A column
// beyond the list makes at() throw instead of reading past it.
void listMap(double x, double, double* sourceX, double* sourceY, const void* context)
{
    const auto& positions = *static_cast<const std::vector<Position>*>(context);
    const Position& position = positions.at(static_cast<std::size_t>(x));
    *sourceX = position.x;
    *sourceY = position.y;
}

// Also used in test names, so the results hold letters and digits only.
std::string methodName(std::int32_t method)
{
    switch (method) {
    case interpolationBilinear: return "Bilinear";
    case interpolationBicubic: return "Bicubic";
    case interpolationLanczos6: return "Lanczos6";
    case interpolationLanczos8: return "Lanczos8";
    case interpolationLanczos12: return "Lanczos12";
    case interpolationPhasePattern: return "PhasePattern";
    default: return "Method" + std::to_string(method);
    }
}

// Gives names such as "Bicubic_16bit", unique because the table holds each pair of method and
// sample size once.
std::string entryName(const testing::TestParamInfo<ResamplerEntry>& info)
{
    return methodName(info.param.method) + "_" + std::to_string(8 * info.param.bytesPerSample) + "bit";
}

// Leaves out the phase pattern, which writes a picture of the mapping instead of source samples
// and refuses single-plane images. Fifteen of the eighteen table rows remain.
std::vector<ResamplerEntry> resamplingEntries()
{
    std::vector<ResamplerEntry> entries;
    for (const ResamplerEntry& entry : resamplerTable())
        if (entry.method != interpolationPhasePattern)
            entries.push_back(entry);
    return entries;
}

TEST(KernelTable, HoldsEighteenKernelsInOrder)
{
    struct Row {
        std::int32_t method;
        std::int32_t taps;
    };
    // Method number and footprint width in table order. Number 2 is not in use, which the lookups
    // at the end confirm.
    const Row methods[] = {{0, 2}, {1, 4}, {3, 6}, {4, 8}, {5, 12}, {6, 1}};
    const std::int32_t sampleSizes[] = {1, 2, 4};
    const auto table = resamplerTable();
    // Fatal, because a longer table would index past the end of methods below.
    ASSERT_EQ(table.size(), 18u);
    // Three sample sizes follow each other per method: row 7 is methods[2] (method 3, six taps)
    // with sampleSizes[1], two bytes.
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].method, methods[i / 3].method) << "row " << i;
        EXPECT_EQ(table[i].taps, methods[i / 3].taps) << "row " << i;
        EXPECT_EQ(table[i].bytesPerSample, sampleSizes[i % 3]) << "row " << i;
        EXPECT_NE(table[i].kernel, nullptr);
        // Compares addresses, so the lookup has to return the table's own entry and not a copy.
        EXPECT_EQ(findResampler(table[i].method, table[i].bytesPerSample), &table[i]);
    }
    // Unknown methods and sample sizes give null. Tests that dereference the result directly rely
    // on asking for pairs the table holds.
    EXPECT_EQ(findResampler(2, 1), nullptr);
    EXPECT_EQ(findResampler(7, 1), nullptr);
    EXPECT_EQ(findResampler(interpolationBicubic, 3), nullptr);
    EXPECT_EQ(findResampler(interpolationBicubic, 0), nullptr);
}

TEST(LanczosTables, EntriesAndZeros)
{
    // Only 3, 4 and 6 lobes have a table, matching the 6, 8 and 12 tap kernels; other counts give
    // an empty one.
    EXPECT_TRUE(lanczosTable(2).empty());
    EXPECT_TRUE(lanczosTable(5).empty());
    for (const int lobes : {3, 4, 6}) {
        const auto table = lanczosTable(lobes);
        // There are 128 steps per lobe, both ends included, and one further entry that is zero.
        // Three lobes give 386 entries: index 384 is the last zero of the function and 385 the
        // extra one.
        ASSERT_EQ(table.size(), static_cast<std::size_t>(128 * lobes + 2));
        EXPECT_EQ(table[0], 1.0);
        // Whole distances must be exactly zero, or a position on a pixel centre would pick up
        // traces of its neighbours. A computed sine of a multiple of pi leaves a tiny residue,
        // which the rounding checked below removes.
        for (int k = 1; k <= lobes; ++k)
            EXPECT_EQ(table[static_cast<std::size_t>(128 * k)], 0.0) << lobes << " lobes, zero " << k;
        EXPECT_EQ(table[table.size() - 1], 0.0);
        // Entries are rounded to ten decimals. The comparison is exact, so the table must hold the
        // very double that this expression gives.
        for (const double entry : table)
            EXPECT_EQ(entry, std::round(entry * 1e10) / 1e10);
    }
    const auto three = lanczosTable(3);
    // Index 1 is a distance of 1/128, index 64 one of 0.5. The latter is sinc(0.5) * sinc(0.5 / 3)
    // = 0.63662 * 0.95493 = 0.60793.
    EXPECT_EQ(three[1], 0.99988845);
    EXPECT_EQ(three[64], 0.6079271019);
}

// Runs each of its tests once for every resampling method and sample size.
class EveryResampler : public testing::TestWithParam<ResamplerEntry> {};

// On a centre one tap weighs 1 and the others 0, so the source comes back without any rounding
// error, whatever the footprint.
TEST_P(EveryResampler, ReproducesSourceAtPixelCentres)
{
    const ResamplerEntry& entry = GetParam();
    const int maxValue = maxValueFor(entry.bytesPerSample);
    for (const int planes : {1, 3, 5}) {
        Image source(16, 12, planes, entry.bytesPerSample, maxValue);
        source.fillRandom(7, static_cast<std::uint32_t>(maxValue));
        Image destination(16, 12, planes, entry.bytesPerSample, maxValue);
        // A shift by whole pixels puts every position on a centre, near the borders too.
        const Shift shift{-2.0, 3.0};
        ASSERT_EQ(entry.kernel(&source.region, &destination.region, shiftMap, &shift), 0);
        for (int j = 0; j < 12; ++j)
            for (int i = 0; i < 16; ++i)
                for (int p = 0; p < planes; ++p) {
                    // Two of the four limits are enough: i - 2 never reaches 16 and j + 3 is never
                    // negative. Positions off the source must give 0.
                    const bool inside = i - 2 >= 0 && j + 3 < 12;
                    ASSERT_EQ(destination.get(i, j, p), inside ? source.get(i - 2, j + 3, p) : 0u)
                        << i << "," << j << " plane " << p << " of " << planes;
                }
    }
}

TEST_P(EveryResampler, HalfPixelBordersAndNaN)
{
    const ResamplerEntry& entry = GetParam();
    Image source(5, 4, 4, entry.bytesPerSample, 255);
    source.fill(100);
    // The nearest double below -0.5, to show that the limit itself is inside and the very next
    // value is not.
    const double below = std::nextafter(-0.5, -1.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The first three positions are inside and the other seven outside; the loops below depend on
    // that order. Both limits belong to the image: -0.5 and size - 0.5, here 4.5 across and 3.5
    // down. NaN and infinity count as outside.
    const std::vector<Position> positions = {
        {-0.5, 1}, {4.5, 3.5}, {-0.5, -0.5}, {below, 1}, {1, below}, {std::nextafter(4.5, 5.0), 1},
        {1, std::nextafter(3.5, 4.0)}, {nan, 1}, {1, nan}, {std::numeric_limits<double>::infinity(), 1}};
    Image destination(static_cast<int>(positions.size()), 1, 4, entry.bytesPerSample, 255);
    // A value other than 0, so that the kernel has to write zeros for outside positions and cannot
    // just skip them.
    destination.fill(77);
    ASSERT_EQ(entry.kernel(&source.region, &destination.region, listMap, &positions), 0);
    // Only tested against 0, because methods with unnormalised weights do not return exactly 100
    // from a flat 100.
    for (int k = 0; k < 3; ++k)
        for (int p = 0; p < 4; ++p)
            EXPECT_NE(destination.get(k, 0, p), 0u) << "inside position " << k;
    for (int k = 3; k < destination.region.width; ++k)
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(destination.get(k, 0, p), 0u) << "outside position " << k << " plane " << p;
}

// Near the border taps outside the region read the nearest border pixel. Padding the source by
// repeating its border pixels moves the same footprints wholly inside, onto the unclamped path:
// both must give the same samples.
TEST_P(EveryResampler, BorderClampingMatchesRepeatedBorderPixels)
{
    const ResamplerEntry& entry = GetParam();
    const int maxValue = maxValueFor(entry.bytesPerSample);
    const int width = 9;
    const int height = 7;
    // Must be at least the reach of the widest footprint. Twelve taps at -0.5 start at column -6
    // and at 8.5 end at column 14, while the padded image covers columns -8..16.
    const int margin = 8;
    for (const int planes : {2, 4}) {
    Image source(width, height, planes, entry.bytesPerSample, maxValue);
    source.fillRandom(11, static_cast<std::uint32_t>(maxValue));
    Image padded(width + 2 * margin, height + 2 * margin, planes, entry.bytesPerSample, maxValue);
    // Padded pixel (3, 10) stands for source position (-5, 2) and so takes the value of source
    // pixel (0, 2).
    for (int j = 0; j < padded.region.height; ++j)
        for (int i = 0; i < padded.region.width; ++i)
            for (int p = 0; p < planes; ++p)
                padded.set(i, j, p,
                           source.get(std::clamp(i - margin, 0, width - 1), std::clamp(j - margin, 0, height - 1), p));
    // Puts padded pixel (8, 8) at coordinate (0, 0), so one list of positions means the same
    // picture content in both images.
    padded.region.originX = -margin;
    padded.region.originY = -margin;

    std::vector<Position> positions;
    // Both steps are exact in binary. They give 19 rows of 29 positions, running from the border
    // at -0.5 to 6.25 down and 8.25 across, which is past the last pixel centres.
    for (double y = -0.5; y <= height - 0.5; y += 0.375)
        for (double x = -0.5; x <= width - 0.5; x += 0.3125)
            positions.push_back({x, y});
    Image fromSource(static_cast<int>(positions.size()), 1, planes, entry.bytesPerSample, maxValue);
    Image fromPadded(static_cast<int>(positions.size()), 1, planes, entry.bytesPerSample, maxValue);
    entry.kernel(&source.region, &fromSource.region, listMap, &positions);
    entry.kernel(&padded.region, &fromPadded.region, listMap, &positions);
    // Compares raw bytes: the clamped and the unclamped path must agree exactly, not just within a
    // tolerance.
    EXPECT_EQ(fromSource.storage, fromPadded.storage) << planes << " planes";
    }
}

INSTANTIATE_TEST_SUITE_P(AllMethods, EveryResampler, testing::ValuesIn(resamplingEntries()), entryName);

// The sample expected where the whole source is 200.
struct FlatCase {
    std::int32_t method;
    std::uint32_t expected;
};

// Weights are not divided by their total: a flat 200 under Lanczos 6x6 at phase 0.5 comes out 198.
class FlatAreaAtHalfPhase : public testing::TestWithParam<FlatCase> {};

TEST_P(FlatAreaAtHalfPhase, GivesTheUnnormalisedSum)
{
    Image source(16, 16, 1, 1, 255);
    source.fill(200);
    Image destination(4, 4, 1, 1, 255);
    // Destination pixels 0..3 map to 6.5..9.5, so six taps stay within columns 4..12 and no border
    // pixel is involved.
    const Shift shift{6.5, 6.5};
    findResampler(GetParam().method, 1)->kernel(&source.region, &destination.region, shiftMap, &shift);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(destination.get(i, j, 0), GetParam().expected);
}

// Bilinear and bicubic weights do sum to 1 at this phase, so both keep the flat 200.
INSTANTIATE_TEST_SUITE_P(Methods, FlatAreaAtHalfPhase,
                         testing::Values(FlatCase{interpolationBilinear, 200}, FlatCase{interpolationBicubic, 200},
                                         FlatCase{interpolationLanczos6, 198}),
                         [](const testing::TestParamInfo<FlatCase>& param) { return methodName(param.param.method); });

TEST(Resampling, BilinearAtTheLeftEdgeReadsTheBorderPixel)
{
    Image source(2, 1, 1, 1, 255);
    source.set(0, 0, 0, 10);
    source.set(1, 0, 0, 90);
    // At -0.5 both taps read pixel 0, giving 10; at 0.5 the mean is 50; at 0.75 it is 10 * 0.25 +
    // 90 * 0.75 = 70; at 1.5 both taps read pixel 1, giving 90.
    const std::vector<Position> positions = {{-0.5, 0}, {0.5, 0}, {0.75, 0}, {1.5, 0}};
    Image destination(4, 1, 1, 1, 255);
    findResampler(interpolationBilinear, 1)->kernel(&source.region, &destination.region, listMap, &positions);
    EXPECT_EQ(destination.get(0, 0, 0), 10u);
    EXPECT_EQ(destination.get(1, 0, 0), 50u);
    EXPECT_EQ(destination.get(2, 0, 0), 70u);
    EXPECT_EQ(destination.get(3, 0, 0), 90u);
}

// Bicubic weights 0.25 right of a centre are multiples of 1/8192, so a 16-bit impulse of 8192
// over a base of 16384 shows each weight exactly.
TEST(Resampling, BicubicColumnWeightsAtAQuarter)
{
    Image source(9, 1, 1, 2, 32768);
    // The base keeps results positive under negative weights: -0.10546875 * 8192 = -864 gives
    // 15520. The four weights sum to 1, so the base itself passes through unchanged.
    source.fill(16384);
    source.set(4, 0, 0, 16384 + 8192);
    Image destination(4, 1, 1, 2, 32768);
    // Column k maps to 4 - (k - 1) + 0.25, so the impulse falls on tap k.
    const std::vector<Position> positions = {{5.25, 0}, {4.25, 0}, {3.25, 0}, {2.25, 0}};
    findResampler(interpolationBicubic, 2)->kernel(&source.region, &destination.region, listMap, &positions);
    const double weights[] = {-0.10546875, 0.87890625, 0.26171875, -0.03515625};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(destination.get(k, 0, 0), static_cast<std::uint32_t>(16384 + 8192 * weights[k])) << "tap " << k;
}

struct OvershootCase {
    std::int32_t method;
    int bytesPerSample;
};

// Next to a hard edge the negative lobes overshoot both ways; results stay within 0..maxValue,
// and a 16-bit result never exceeds 32768 even where the source holds larger samples.
class Overshoot : public testing::TestWithParam<OvershootCase> {};

// Columns 0..11 are 0 and 12..23 are high. The positions cross that edge in steps of an eighth of
// a pixel, so that the footprints meet it at many phases.
TEST_P(Overshoot, IsClampedToTheSampleRange)
{
    const OvershootCase& test = GetParam();
    // For 16 bits the source itself lies above the maxValue of 32768, so even a flat part of the
    // bright side has to be clamped.
    const std::uint32_t high = test.bytesPerSample == 2 ? 65535u : 255u;
    const int maxValue = maxValueFor(test.bytesPerSample);
    Image source(24, 3, 1, test.bytesPerSample, maxValue);
    for (int i = 0; i < 24; ++i)
        for (int j = 0; j < 3; ++j)
            source.set(i, j, 0, i < 12 ? 0u : high);
    std::vector<Position> positions;
    for (double x = 6; x < 18; x += 0.125)
        positions.push_back({x, 1});
    Image destination(static_cast<int>(positions.size()), 1, 1, test.bytesPerSample, maxValue);
    findResampler(test.method, test.bytesPerSample)->kernel(&source.region, &destination.region, listMap, &positions);
    std::uint32_t largest = 0;
    for (int k = 0; k < destination.region.width; ++k)
        largest = std::max(largest, destination.get(k, 0, 0));
    // Equality checks two things: the bright side reaches full scale, and nothing passes it. A
    // slightly negative 16-bit result that wrapped around would also show here as a value above
    // 32768.
    EXPECT_EQ(largest, static_cast<std::uint32_t>(maxValue));
    // Position 6 is a pixel centre on the dark side, where the result has to be exactly 0.
    EXPECT_EQ(destination.get(0, 0, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeKernels, Overshoot,
    testing::Values(OvershootCase{interpolationBicubic, 1}, OvershootCase{interpolationBicubic, 2},
                    OvershootCase{interpolationLanczos6, 1}, OvershootCase{interpolationLanczos12, 2}),
    [](const testing::TestParamInfo<OvershootCase>& param) {
        return methodName(param.param.method) + "_" + std::to_string(8 * param.param.bytesPerSample) + "bit";
    });

TEST(Resampling, KernelsRefuseMismatchedRegions)
{
    // Goes through the whole table, phase pattern included. Four source planes make sure that the
    // refusal comes from the mismatch and not from a single-plane image.
    for (const ResamplerEntry& entry : resamplerTable()) {
        Image source(6, 6, 4, entry.bytesPerSample, 255);
        Image threePlanes(6, 6, 3, entry.bytesPerSample, 255);
        // Same size and planes as the source, with maxValue the only difference.
        Image otherMaximum(6, 6, 4, entry.bytesPerSample, 32768);
        threePlanes.fill(0xAB);
        otherMaximum.fill(0xAB);
        // Taken before the calls, since a refusal must leave the destination as it was.
        const std::vector<std::uint8_t> untouched = threePlanes.storage;
        const std::vector<std::uint8_t> untouchedToo = otherMaximum.storage;
        const Shift shift{0, 0};
        // A kernel returns 1 when it refuses its arguments and 0 when it has run.
        EXPECT_EQ(entry.kernel(&source.region, &threePlanes.region, shiftMap, &shift), 1);
        EXPECT_EQ(entry.kernel(&source.region, &otherMaximum.region, shiftMap, &shift), 1);
        EXPECT_EQ(threePlanes.storage, untouched) << methodName(entry.method);
        EXPECT_EQ(otherMaximum.storage, untouchedToo) << methodName(entry.method);
    }
}

struct RecordedCall {
    double x;
    double y;
};

// Logs the arguments of each call through the context pointer. Casting const away is allowed
// because the vector behind the pointer is not itself const.
void recordingMap(double x, double y, double* sourceX, double* sourceY, const void* context)
{
    auto& calls = *static_cast<std::vector<RecordedCall>*>(const_cast<void*>(context));
    calls.push_back({x, y});
    *sourceX = x * 10;  // mostly outside
    *sourceY = y;
}

// Also shows what a mapping receives: the region's origin plus the pixel index, as plain doubles.
TEST(Resampling, MapsEveryDestinationPixelOnceInRowOrder)
{
    Image source(4, 4, 1, 1, 255);
    Image destination(3, 2, 1, 1, 255);
    // Fractional and negative origins: the mapping must see x = 1.5, 2.5, 3.5 and y = -2, -1. Sums
    // this small are exact, so they can be compared for equality.
    destination.region.originX = 1.5;
    destination.region.originY = -2;
    std::vector<RecordedCall> calls;
    findResampler(interpolationLanczos8, 1)->kernel(&source.region, &destination.region, recordingMap, &calls);
    // Six calls for 3 x 2 pixels, although most positions fall outside the source. Fatal, because
    // the loop indexes up to calls[5].
    ASSERT_EQ(calls.size(), 6u);
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 3; ++k) {
            // Entry j * 3 + k belongs to row j, column k, so a kernel that went down the columns
            // first would fail.
            EXPECT_EQ(calls[static_cast<std::size_t>(j * 3 + k)].x, 1.5 + k);
            EXPECT_EQ(calls[static_cast<std::size_t>(j * 3 + k)].y, -2.0 + j);
        }

    calls.clear();
    // An empty destination counts as success: the kernel returns 0 and never calls the mapping.
    destination.region.width = 0;
    EXPECT_EQ(findResampler(interpolationBicubic, 1)->kernel(&source.region, &destination.region, recordingMap, &calls), 0);
    EXPECT_TRUE(calls.empty());
}

// The kernels map through the lens model a row at a time, with shortcuts for lenses without
// tangential terms; through any other mapping they call it per pixel. Both must give the same
// bytes, for ordinary lenses and for those whose positions overflow or stop being finite.
void perPointLens(double x, double y, double* sourceX, double* sourceY, const void* context)
{
    // The same arithmetic behind a different function address, which is what sends the kernels
    // down the per-pixel route. Passing mapCorrectedToSource itself would compare the row mapping
    // with itself.
    mapCorrectedToSource(x, y, sourceX, sourceY, context);
}

// Lenses for an image of the given size, each the default one changed by `edit`.
struct LensList {
    // Every lens added to the list is given this image size.
    int width;
    int height;
    std::vector<LensParameters> lenses;

    template <class Edit>
    void add(Edit edit)
    {
        // The size is set before the edit runs, so an edit could still override it.
        LensParameters lens = defaultLensParameters();
        lens.width = width;
        lens.height = height;
        edit(lens);
        lenses.push_back(lens);
    }
};

TEST(Resampling, RowMappingOfTheLensGivesThePerPointBytes)
{
    constexpr int width = 41;
    constexpr int height = 29;
    LensList list{width, height, {}};
    // Refers to the vector and not to its elements, so it stays valid while the list grows.
    const std::vector<LensParameters>& lenses = list.lenses;
    list.add([](LensParameters& l) { l.k1 = -0.1; l.k2 = 0.01; l.xc = 0.03; l.yc = -0.02; });
    list.add([](LensParameters& l) { l.k1 = 0.05; l.k3 = -0.002; l.orientation = orientationLeftMirrored; l.scale = 0.9; });
    // Both tangential terms are zero, one of them negative zero. That compares equal to zero, so
    // the lens can take the shortcut, and the bytes must not depend on the sign.
    list.add([](LensParameters& l) { l.k1 = -0.1; l.k2 = 0.01; l.p1 = -0.0; l.p2 = 0.0; });
    // Two fisheye lenses, with and without a width in units of their own.
    list.add([](LensParameters& l) { l.k1 = -0.02; l.fisheyeRadius = 1.3; l.widthInUnits = 2.2; });
    list.add([](LensParameters& l) { l.k1 = -0.05; l.k2 = 0.02; l.fisheyeRadius = 1.1; });
    // A single tangential term is enough to rule out the shortcut for lenses without them.
    list.add([](LensParameters& l) { l.k1 = -0.1; l.p2 = 0.003; });
    list.add([](LensParameters&) {});
    // Units so small that twice the square of a normalised position overflows while the square
    // does not and the position itself stays inside the image.
    list.add([](LensParameters& l) { l.widthInUnits = 2.4e154; });
    // Taking half the width as the farthest position: 1.2e154 squared is 1.44e308, still below the
    // largest double of about 1.8e308, and only its double overflows. With 1e160 the square itself
    // overflows.
    list.add([](LensParameters& l) { l.widthInUnits = 1e160; });
    // A finite coefficient so large that the mapped positions leave the image almost everywhere.
    list.add([](LensParameters& l) { l.k1 = 1e300; });
    list.add([](LensParameters& l) { l.k2 = 0.01; l.scale = 0.0; });
    // Gives positions that are not finite, which both routes have to treat as outside and turn
    // into 0.
    list.add([](LensParameters& l) { l.k1 = std::numeric_limits<double>::infinity(); });

    for (const ResamplerEntry& entry : resamplerTable()) {
        for (std::size_t k = 0; k < lenses.size(); ++k) {
            // Three planes, so that the phase pattern kernels accept the images too.
            Image source(width, height, 3, entry.bytesPerSample, maxValueFor(entry.bytesPerSample));
            source.fillRandom(static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(source.region.maxValue));
            Image rowMapped(width, height, 3, entry.bytesPerSample, source.region.maxValue);
            Image perPoint(width, height, 3, entry.bytesPerSample, source.region.maxValue);
            // Different fill values: a pixel that neither route wrote would show up as a mismatch
            // instead of passing by accident.
            rowMapped.fill(7);
            perPoint.fill(9);
            // Fatal, since the bytes of a refused call would say nothing about the mapping.
            ASSERT_EQ(entry.kernel(&source.region, &rowMapped.region, mapCorrectedToSource, &lenses[k]), 0);
            ASSERT_EQ(entry.kernel(&source.region, &perPoint.region, perPointLens, &lenses[k]), 0);
            EXPECT_EQ(rowMapped.storage, perPoint.storage)
                << methodName(entry.method) << " " << 8 * entry.bytesPerSample << "-bit, lens " << k;
        }
    }
}

// Spans wide enough for the large footprints to read converted source rows: a lens whose rows
// and columns fit them, one whose span needs more columns than they hold, one whose span crosses
// more rows than they hold; three and four planes.
TEST(Resampling, LargeFootprintsGiveThePerPointBytesWhereverTheirRowsAreConverted)
{
    constexpr int width = 900;
    constexpr int height = 64;
    LensList list{width, height, {}};
    const std::vector<LensParameters>& lenses = list.lenses;
    // The three lenses stand in the order in which the comment above describes them.
    list.add([](LensParameters& l) { l.k1 = -0.1; l.k2 = 0.01; l.xc = 0.03; });
    list.add([](LensParameters& l) { l.k1 = -0.05; l.scale = 0.6; });
    list.add([](LensParameters& l) { l.k1 = -0.9; l.k2 = 0.2; l.yc = 0.2; });

    struct Case {
        std::int32_t method;
        std::int32_t bytesPerSample;
        int planes;
    };
    // Lanczos methods only, as they have the large footprints, in a mix of 8 and 16 bits with
    // three and four planes.
    const Case cases[] = {{interpolationLanczos6, 1, 3}, {interpolationLanczos8, 1, 3}, {interpolationLanczos8, 2, 4},
                          {interpolationLanczos12, 2, 3}, {interpolationLanczos12, 1, 4}};
    for (const Case& c : cases) {
        // Dereferenced without a check, so each case must name a pair that the table holds.
        const ResamplerEntry& entry = *findResampler(c.method, c.bytesPerSample);
        for (std::size_t k = 0; k < lenses.size(); ++k) {
            Image source(width, height, c.planes, entry.bytesPerSample, maxValueFor(entry.bytesPerSample));
            source.fillRandom(static_cast<std::uint32_t>(k + 17), static_cast<std::uint32_t>(source.region.maxValue));
            Image rowMapped(width, height, c.planes, entry.bytesPerSample, source.region.maxValue);
            Image perPoint(width, height, c.planes, entry.bytesPerSample, source.region.maxValue);
            // Unequal fills again, so that both routes must write every byte for the storages to
            // match.
            rowMapped.fill(7);
            perPoint.fill(9);
            ASSERT_EQ(entry.kernel(&source.region, &rowMapped.region, mapCorrectedToSource, &lenses[k]), 0);
            ASSERT_EQ(entry.kernel(&source.region, &perPoint.region, perPointLens, &lenses[k]), 0);
            EXPECT_EQ(rowMapped.storage, perPoint.storage)
                << methodName(entry.method) << " " << 8 * entry.bytesPerSample << "-bit, " << c.planes << " planes, lens " << k;
        }
    }
}

// With one plane there is no room for a pattern that shows x in plane 0 and y in plane 1, so the
// kernel returns 1 and writes nothing.
TEST(PhasePattern, GreyscaleIsRefused)
{
    for (const int bytes : {1, 2, 4}) {
        Image source(4, 4, 1, bytes, 255);
        Image destination(4, 4, 1, bytes, 255);
        destination.fill(9);
        const std::vector<std::uint8_t> untouched = destination.storage;
        // Half a pixel both ways would give the strongest pattern, so a destination still holding
        // 9 was clearly not written.
        const Shift shift{0.5, 0.5};
        EXPECT_EQ(findResampler(interpolationPhasePattern, bytes)->kernel(&source.region, &destination.region, shiftMap, &shift), 1);
        EXPECT_EQ(destination.storage, untouched);
    }
}

// Plane 0 shows twice the distance of x from its nearest centre, scaled to maxValue, and plane 1
// the same for y. Whole positions are black and half positions full.
TEST(PhasePattern, ShowsWhereTheMappingFallsBetweenCentres)
{
    struct Case {
        Position position;
        std::uint32_t plane0;
        std::uint32_t plane1;
    };
    // Expected values are factors of maxValue. The fourth position lies on the left and bottom
    // limits and still counts as inside; the last is left of the image and gives 0.
    const Case cases[] = {{{2, 2}, 0, 0}, {{2.5, 2}, 1, 0}, {{2.5, 1.5}, 1, 1}, {{-0.5, 3.5}, 1, 1},
                          {{-0.75, 2}, 0, 0}};
    for (const int bytes : {1, 2}) {
        const std::uint32_t maxValue = static_cast<std::uint32_t>(maxValueFor(bytes));
        std::vector<Position> positions;
        for (const Case& c : cases)
            positions.push_back(c.position);
        // Appended last, so its column is std::size(cases) and the loop over the cases does not
        // reach it.
        positions.push_back({1.25, 0.75});
        // The source stays all zero: the pattern comes from the positions alone, not from samples.
        Image source(4, 4, 3, bytes, static_cast<int>(maxValue));
        Image destination(static_cast<int>(positions.size()), 1, 3, bytes, static_cast<int>(maxValue));
        // Makes the expected zeros count, since they have to be written over the 5.
        destination.fill(5);
        findResampler(interpolationPhasePattern, bytes)->kernel(&source.region, &destination.region, listMap, &positions);
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            const int column = static_cast<int>(k);
            EXPECT_EQ(destination.get(column, 0, 0), cases[k].plane0 * maxValue) << "case " << k;
            EXPECT_EQ(destination.get(column, 0, 1), cases[k].plane1 * maxValue) << "case " << k;
        }
        // A quarter from a centre shows half of maxValue, rounded.
        const int last = static_cast<int>(std::size(cases));
        // Gives 127.5 + 0.5 = 128 for 8 bits, and 16384.5 cut to 16384 for 16 bits.
        EXPECT_EQ(destination.get(last, 0, 0), static_cast<std::uint32_t>(0.5 * maxValue + 0.5));
        EXPECT_EQ(destination.get(last, 0, 1), static_cast<std::uint32_t>(0.5 * maxValue + 0.5));
        // The third plane is 0 at every position, inside or outside.
        for (int k = 0; k < destination.region.width; ++k)
            EXPECT_EQ(destination.get(k, 0, 2), 0u);
    }
}

}  // namespace
}  // namespace maridex
