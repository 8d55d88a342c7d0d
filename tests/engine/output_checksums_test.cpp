// Output bytes pinned by checksum: every kernel at every sample size through a few lenses and plane
// counts, and whole driver runs across tile sizes, input-tile sizes, thread counts and expansions.
// The checksums were taken from the plain scalar kernels; any change to the engine's arithmetic,
// its order of operations or its border handling shows up here as a changed checksum.
//
// Set MARIDEX_PRINT_CHECKSUMS=1 to print each case's checksum as a table row.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/correction_driver.h"
#include "engine/lens_model.h"
#include "engine/resampling.h"
#include "fake_filter_host.h"

namespace maridex {
namespace {

using testing::FakeFilterHost;

// 64-bit FNV-1a: each byte is xored in before the multiplication, and the product wraps modulo
// 2^64 as unsigned arithmetic does. The result depends on byte order and covers the whole vector,
// row padding included.
std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes)
{
    // The standard FNV offset basis, which is also the result for an empty buffer.
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

// A generator of our own, so that the samples are the same with every standard library.
struct SampleGenerator {
    // Set by brace initialisation; the same seed gives the same sequence.
    std::uint64_t state;
    std::uint32_t next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Keeps the top 31 bits, because the low bits of such a generator repeat after short
        // periods.
        return static_cast<std::uint32_t>(state >> 33);
    }
};

// Smooth ramps with noise and a few hard edges, reaching past maxValue so that clamping is seen.
std::uint32_t sampleValue(SampleGenerator& generator, int x, int y, int plane, int width, std::uint32_t top)
{
    // Later planes start seven columns further along the ramp, so the planes of a pixel differ. At
    // x = 10, plane 0, width 71 and top 255 this is 10 * 255 / 79 = 32. High planes near the right
    // end can pass top; the modulo below wraps them.
    const std::uint32_t ramp = static_cast<std::uint32_t>((static_cast<std::uint64_t>(x + plane * 7) * top) / (width + 8));
    // Ranges over 0..top / 8, so 0..31 for 8-bit samples. It is drawn for edge samples too, which
    // keeps the generator at one step per sample.
    const std::uint32_t noise = generator.next() % (top / 8 + 1);
    // Cells of 9 x 7 pixels; every fifth diagonal of cells is bright, the one at the origin
    // included.
    const bool edge = ((x / 9) + (y / 7)) % 5 == 0;
    const std::uint32_t value = edge ? top - noise : (ramp + noise + static_cast<std::uint32_t>(y) * 3) % (top + 1);
    return value;
}

// Writes packed samples, plane by plane within a pixel and row by row. The buffer must hold width
// * height * planes * bytesPerSample bytes. The loop order fixes which random draw lands on which
// sample, so changing it changes every checksum.
void fillSamples(std::vector<std::uint8_t>& bytes, int width, int height, int planes, int bytesPerSample, std::uint32_t seed)
{
    // Above maxValue: 8-bit samples reach 255, 16-bit ones 65535 (beyond 32768), 32-bit ones 400
    // (beyond 255).
    const std::uint32_t top = bytesPerSample == 1 ? 255u : bytesPerSample == 2 ? 65535u : 400u;
    SampleGenerator generator{seed};
    std::uint8_t* at = bytes.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int p = 0; p < planes; ++p, at += bytesPerSample) {
                const std::uint32_t value = sampleValue(generator, x, y, p, width, top);
                // memcpy stores the wider samples in the machine's byte order without needing
                // aligned storage. Any size other than 1 or 2 is written as four bytes.
                switch (bytesPerSample) {
                case 1: *at = static_cast<std::uint8_t>(value); break;
                case 2: { const auto v = static_cast<std::uint16_t>(value); std::memcpy(at, &v, 2); break; }
                default: std::memcpy(at, &value, 4); break;
                }
            }
}

enum LensKind { lensBarrel, lensPincushionTurned, lensFisheye, lensStrongMirrored };

// Fields a case does not set keep their values from defaultLensParameters, so a change to those
// defaults also moves the checksums.
LensParameters lensOf(LensKind kind, std::int32_t width, std::int32_t height)
{
    LensParameters lens = defaultLensParameters();
    lens.width = width;
    lens.height = height;
    switch (kind) {
    case lensBarrel:
        lens.k1 = -0.09;
        lens.k2 = 0.012;
        lens.p1 = 0.002;
        lens.xc = 0.03;
        lens.yc = -0.02;
        lens.scale = 1.04;
        break;
    // Takes k3 and p2 where the barrel lens takes k2 and p1, so that the two together give a value
    // to each radial and tangential coefficient.
    case lensPincushionTurned:
        lens.k1 = 0.07;
        lens.k3 = -0.004;
        lens.p2 = -0.003;
        lens.xc = -0.05;
        lens.orientation = orientationRightNormal;
        lens.scale = 0.93;
        break;
    // The one lens here with a fisheye radius and its own width in units; its tangential terms and
    // orientation stay at the defaults.
    case lensFisheye:
        lens.k1 = -0.02;
        lens.fisheyeRadius = 1.3;
        lens.widthInUnits = 2.2;
        lens.yc = 0.04;
        break;
    // The largest k1 of the set, with both tangential terms and a mirrored orientation at once.
    case lensStrongMirrored:
        lens.k1 = -0.25;
        lens.k2 = 0.05;
        lens.p1 = -0.01;
        lens.p2 = 0.006;
        lens.orientation = orientationLeftMirrored;
        lens.scale = 1.2;
        break;
    }
    return lens;
}

// The result is part of the checksum keys, so renaming a lens means renaming its rows in the
// tables.
const char* lensName(LensKind kind)
{
    switch (kind) {
    case lensBarrel: return "barrel";
    case lensPincushionTurned: return "pincushionTurned";
    case lensFisheye: return "fisheye";
    case lensStrongMirrored: return "strongMirrored";
    }
    return "?";
}

// An unknown number gives a name such as "method9", which then fails in the table lookup with a
// readable message.
std::string methodName(std::int32_t method)
{
    switch (method) {
    case interpolationBilinear: return "bilinear";
    case interpolationBicubic: return "bicubic";
    case interpolationLanczos6: return "lanczos6";
    case interpolationLanczos8: return "lanczos8";
    case interpolationLanczos12: return "lanczos12";
    case interpolationPhasePattern: return "phase";
    }
    return "method" + std::to_string(method);
}

// One row of a pinned table, in the form that check prints. The name is only pointed to, so it
// must outlive the table, as a string literal does.
struct Checksum {
    const char* name;
    std::uint64_t value;
};

// Looks at the first character alone: unset, empty or "0" is off, while "1" and "10" are both on.
bool printing()
{
    const char* flag = std::getenv("MARIDEX_PRINT_CHECKSUMS");
    return flag && *flag == '1';
}

// Linear search in which the first row of a name wins. A missing name is recorded as a failure
// without stopping the test, so the remaining cases still run and print.
std::uint64_t expectedFor(const std::vector<Checksum>& table, const std::string& name)
{
    for (const Checksum& row : table)
        if (name == row.name)
            return row.value;
    ADD_FAILURE() << "no checksum recorded for " << name;
    return 0;
}

// Prints before comparing and compares even while printing, so a new case yields its row and a
// failure in the same run.
void check(const std::vector<Checksum>& table, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    const std::uint64_t actual = fnv1a(bytes);
    if (printing())
        std::printf("    {\"%s\", 0x%016llxull},\n", name.c_str(), static_cast<unsigned long long>(actual));
    EXPECT_EQ(actual, expectedFor(table, name)) << name;
}

// ---- Kernels called directly ----------------------------------------------------------------

// A source region of 71 x 53 placed at document (2, 1), a destination of 83 x 61 that reaches
// beyond it on every side, so that outside pixels, border footprints and inner ones all occur.
constexpr int kernelSourceWidth = 71;
constexpr int kernelSourceHeight = 53;
// Placed at (-4, -3), the destination covers columns -4..78 and rows -3..57, against 2..72 and
// 1..53 for the source.
constexpr int kernelDestinationWidth = 83;
constexpr int kernelDestinationHeight = 61;

// Runs one kernel on generated samples and returns the whole destination buffer, including the
// padding at the end of each row.
std::vector<std::uint8_t> kernelOutput(const ResamplerEntry& entry, LensKind kind, int planes)
{
    const int bytes = entry.bytesPerSample;
    // Full scale is 32768 for 16-bit samples and 255 for both other sizes, below the largest
    // values that fillSamples writes for 16 and 32 bits.
    const std::int32_t maxValue = bytes == 2 ? 32768 : 255;
    std::vector<std::uint8_t> source(static_cast<std::size_t>(kernelSourceWidth * kernelSourceHeight * planes * bytes));
    // The seed depends on the plane count alone, so every lens and method sees the same source for
    // a given format.
    fillSamples(source, kernelSourceWidth, kernelSourceHeight, planes, bytes, 77u + static_cast<std::uint32_t>(planes));
    // Rows padded by a few bytes, so that row and pixel strides differ from a packed image.
    const std::int32_t destinationRowBytes = kernelDestinationWidth * planes * bytes + 6;
    // Bytes the kernel leaves alone keep 0xA5. The six padding bytes of each row are hashed too,
    // so a write past the last pixel of a row changes the checksum.
    std::vector<std::uint8_t> destination(static_cast<std::size_t>(destinationRowBytes * kernelDestinationHeight), 0xA5);
    const PixelRegion sourceRegion{source.data(), 2.0, 1.0, kernelSourceWidth, kernelSourceHeight,
                                   kernelSourceWidth * planes * bytes, planes * bytes, planes, maxValue};
    const PixelRegion destinationRegion{destination.data(), -4.0, -3.0, kernelDestinationWidth, kernelDestinationHeight,
                                        destinationRowBytes, planes * bytes, planes, maxValue};
    // The lens image is 75 x 55: the source region with the margin of 2 columns and 1 row that its
    // origin leaves, repeated on the far side.
    const LensParameters lens = lensOf(kind, kernelSourceWidth + 4, kernelSourceHeight + 2);
    entry.kernel(&sourceRegion, &destinationRegion, mapCorrectedToSource, &lens);
    return destination;
}

// Built on first use. The rows do not name a kernel path, so every path has to reproduce the same
// bytes.
const std::vector<Checksum>& kernelChecksums()
{
    static const std::vector<Checksum> table = {
#include "output_checksums_kernels.inc"
    };
    return table;
}

// Every way the kernels can run, narrowest first; the widest one is left selected.
class EveryKernelPath : public ::testing::TestWithParam<detail::KernelPath> {
protected:
    void SetUp() override
    {
        // Relies on the enumerators rising from narrow to wide. Skipping here keeps the test body
        // from running, while TearDown still runs.
        if (GetParam() > detail::widestKernelPath())
            GTEST_SKIP() << "this processor lacks the instructions";
        detail::setKernelPath(GetParam());
    }
    // The selection outlives a single test, so it is put back after skipped and failed tests as
    // well.
    void TearDown() override { detail::setKernelPath(detail::widestKernelPath()); }
};

TEST_P(EveryKernelPath, EveryKernelLensAndPlaneCount)
{
    const LensKind lenses[] = {lensBarrel, lensPincushionTurned, lensFisheye, lensStrongMirrored};
    const int planeCounts[] = {1, 2, 3, 4, 5, 7};
    // Without this, a selection that did not take effect would pass by checking some other path.
    ASSERT_EQ(detail::kernelPath(), GetParam());
    for (const ResamplerEntry& entry : resamplerTable())
        for (const LensKind kind : lenses)
            for (const int planes : planeCounts) {
                // The phase pattern refuses single-plane images, so there is no output to pin.
                if (entry.method == interpolationPhasePattern && planes < 2)
                    continue;
                // Gives keys such as "bicubic/16bit/fisheye/4planes".
                const std::string name = methodName(entry.method) + "/" + std::to_string(entry.bytesPerSample * 8) +
                                         "bit/" + lensName(kind) + "/" + std::to_string(planes) + "planes";
                check(kernelChecksums(), name, kernelOutput(entry, kind, planes));
            }
}

// ---- Whole driver runs ----------------------------------------------------------------------

struct DriverCase {
    std::int32_t method;
    // Bits per sample; driverOutput divides by 8 to get the sample size in bytes.
    int depth;
    int planes;
    LensKind lens;
    std::int16_t tileWidth;
    std::int16_t tileHeight;
    // Used for both the width and the height of the input tile; the cases include 0 and 1.
    std::int16_t inputTile;
    // A value above 1 also makes the test repeat the case with areas in place.
    int processors;
    // The four expansions may be negative. The cases fill them by position: top, bottom, left,
    // right.
    std::int32_t expandTop;
    std::int32_t expandBottom;
    std::int32_t expandLeft;
    std::int32_t expandRight;
};

// Every field goes into the key, so cases that differ anywhere have separate rows. The first case
// becomes "bilinear/8bit/3planes/barrel/tiles256x256/in64/cpu1/expand0,0,0,0".
std::string driverName(const DriverCase& c)
{
    return methodName(c.method) + "/" + std::to_string(c.depth) + "bit/" + std::to_string(c.planes) + "planes/" +
           lensName(c.lens) + "/tiles" + std::to_string(c.tileWidth) + "x" + std::to_string(c.tileHeight) + "/in" +
           std::to_string(c.inputTile) + "/cpu" + std::to_string(c.processors) + "/expand" +
           std::to_string(c.expandTop) + "," + std::to_string(c.expandBottom) + "," + std::to_string(c.expandLeft) +
           "," + std::to_string(c.expandRight);
}

// inPlace: the host hands out areas in place and says they stay so, which lets the driver ask
// for a tile while the one before is still being resampled.
std::vector<std::uint8_t> driverOutput(const DriverCase& c, bool inPlace)
{
    constexpr int documentWidth = 203;
    constexpr int documentHeight = 157;
    FakeFilterHost host(documentWidth, documentHeight, c.planes, c.depth, true);
    if (inPlace)
        host.deliverInPlace();
    // One fixed seed: cases with equal depth and plane count start from the same document, and
    // their outputs differ through the settings alone.
    fillSamples(host.source, documentWidth, documentHeight, c.planes, c.depth / 8, 5u);
    host.record.outTileWidth = c.tileWidth;
    host.record.outTileHeight = c.tileHeight;
    host.record.inTileWidth = c.inputTile;
    host.record.inTileHeight = c.inputTile;

    LensParameters lens = lensOf(c.lens, 0, 0);
    const ResamplerEntry* resampler = nullptr;
    std::int16_t result = 0;
    CorrectionRun run{};
    // The run holds pointers to the host's record and to locals of this function, all of which
    // must live until runCorrection returns.
    run.record = &host.record;
    run.result = &result;
    run.interpolation = c.method;
    run.expandTop = c.expandTop;
    run.expandBottom = c.expandBottom;
    run.expandLeft = c.expandLeft;
    run.expandRight = c.expandRight;
    run.lens = &lens;
    run.resampler = &resampler;
    run.processorCount = c.processors;
    // The order matters: output is started before the run and flushed after it, and host.output is
    // read only then.
    host.startOutput();
    runCorrection(run);
    host.flushOutput();
    // Does not stop the test, so the checksum of a failed run is still compared and reported.
    EXPECT_EQ(result, 0) << driverName(c);
    return host.output;
}

const std::vector<Checksum>& driverChecksums()
{
    static const std::vector<Checksum> table = {
#include "output_checksums_driver.inc"
    };
    return table;
}

TEST_P(EveryKernelPath, DriverRunsAcrossTilingsThreadsAndExpansions)
{
    const DriverCase cases[] = {
        {interpolationBilinear, 8, 3, lensBarrel, 256, 256, 64, 1, 0, 0, 0, 0},
        {interpolationBilinear, 8, 3, lensBarrel, 64, 48, 16, 4, 0, 0, 0, 0},
        {interpolationBilinear, 16, 4, lensFisheye, 100, 37, 1, 3, 6, 5, 7, 4},
        {interpolationBilinear, 8, 1, lensStrongMirrored, 33, 129, 0, 8, -5, 0, 3, -9},
        {interpolationBicubic, 8, 3, lensBarrel, 128, 128, 64, 1, 10, 12, 20, 8},
        {interpolationBicubic, 8, 3, lensBarrel, 128, 128, 64, 6, 10, 12, 20, 8},
        {interpolationBicubic, 16, 3, lensPincushionTurned, 50, 50, 32, 2, -4, 1, 3, 2},
        {interpolationBicubic, 8, 5, lensFisheye, 203, 157, 7, 5, 0, 0, 0, 0},
        {interpolationBicubic, 16, 1, lensStrongMirrored, 17, 19, 8, 1, 40, 40, 60, 60},
        {interpolationBicubic, 32, 3, lensBarrel, 64, 64, 16, 3, 1, 2, 3, 4},
        {interpolationLanczos6, 8, 4, lensBarrel, 64, 64, 64, 2, 2, 2, 2, 2},
        {interpolationLanczos6, 16, 3, lensFisheye, 256, 16, 16, 7, -10, -10, -10, -10},
        {interpolationLanczos8, 8, 3, lensPincushionTurned, 128, 16, 7, 4, 0, 0, 0, 0},
        {interpolationLanczos8, 16, 3, lensBarrel, 128, 16, 7, 4, 3, 0, -2, 5},
        {interpolationLanczos8, 8, 6, lensStrongMirrored, 90, 90, 30, 1, 0, 0, 0, 0},
        {interpolationLanczos12, 8, 3, lensBarrel, 64, 64, 32, 3, 0, 0, 0, 0},
        {interpolationLanczos12, 16, 4, lensFisheye, 40, 200, 64, 1, 5, 0, 0, 5},
        {interpolationLanczos12, 32, 1, lensStrongMirrored, 64, 64, 64, 2, 0, 0, 0, 0},
        {interpolationPhasePattern, 8, 3, lensBarrel, 40, 40, 8, 2, 0, 0, 0, 0},
        {interpolationPhasePattern, 16, 4, lensFisheye, 256, 256, 64, 1, 4, 4, 4, 4},
    };
    for (const DriverCase& c : cases) {
        // This output is checked against the table and then serves as the reference for the
        // in-place run, which therefore needs no rows of its own.
        const std::vector<std::uint8_t> copied = driverOutput(c, false);
        check(driverChecksums(), driverName(c), copied);
        if (c.processors > 1) {
            EXPECT_TRUE(driverOutput(c, true) == copied) << driverName(c) << " with areas in place";
        }
    }
}

// GoogleTest puts this into the test's name, so it has to be unique and free of spaces and
// punctuation.
std::string pathName(const ::testing::TestParamInfo<detail::KernelPath>& info)
{
    switch (info.param) {
    case detail::kernelPathPlain: return "plain";
    case detail::kernelPathLanes: return "lanes";
    case detail::kernelPathAvx2: return "avx2";
    }
    return "path" + std::to_string(info.param);
}

// All three paths are listed on every machine; SetUp skips those the processor cannot run.
INSTANTIATE_TEST_SUITE_P(OutputChecksums, EveryKernelPath,
                         ::testing::Values(detail::kernelPathPlain, detail::kernelPathLanes, detail::kernelPathAvx2),
                         pathName);

}  // namespace
}  // namespace maridex
