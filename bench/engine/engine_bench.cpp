// Throughput of the resampling kernels and of the lens mapping on a 2500 x 1700 three-plane image
// corrected for moderate barrel distortion. Every kernel runs once on the calling thread and once
// in bands on a pool with one worker per processor; the mapping runs alone, so its share of a
// kernel's time can be read off. Figures are megapixels of destination per second.
//
// Each benchmark runs for the library's default minimum of 0.5 s, which for the slow kernels is a
// single iteration; --benchmark_min_time and --benchmark_repetitions steady the figures.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/lens_model.h"
#include "engine/resampling.h"
#include "engine/worker_pool.h"

namespace {

using namespace maridex;

constexpr std::int32_t regionWidth = 2500;
constexpr std::int32_t regionHeight = 1700;
constexpr std::int32_t planeCount = 3;
// Widening the first factor makes the product, 4,250,000, and the byte counts and item totals
// derived from it 64-bit.
constexpr std::int64_t pixelCount = std::int64_t{regionWidth} * regionHeight;

const LensParameters& benchLens()
{
    // Kernels and the mapping receive this object by address, so it is static and outlives every
    // run. Its width and height must match the regions, which share the same constants.
    static const LensParameters lens = [] {
        LensParameters parameters = defaultLensParameters();
        parameters.k1 = -0.1;
        parameters.k2 = 0.01;
        parameters.width = regionWidth;
        parameters.height = regionHeight;
        return parameters;
    }();
    return lens;
}

// Two-byte samples run from 0 to 32768, not to 65535; every other size uses 0 to 255, even when
// the sample itself is wider.
std::int32_t maxValueFor(std::int32_t bytesPerSample)
{
    return bytesPerSample == 2 ? 32768 : 255;
}

// Owns the pixels, with a region pointing into them. A copy's region would still point at the
// original's buffer, so images are built in place and passed by reference.
struct Image {
    std::vector<std::uint8_t> bytes;
    PixelRegion region{};

    // The vector zero-fills its bytes, so a destination's memory has already been written once
    // before timing starts.
    explicit Image(std::int32_t bytesPerSample)
        : bytes(static_cast<std::size_t>(pixelCount * planeCount * bytesPerSample))
    {
        // Planes are interleaved without row padding: with two-byte samples a pixel takes 6 bytes
        // and a row 15000.
        region = {bytes.data(), 0.0, 0.0, regionWidth, regionHeight,
                  regionWidth * planeCount * bytesPerSample, planeCount * bytesPerSample,
                  planeCount, maxValueFor(bytesPerSample)};
    }
};

// Plane 0 rises from left to right, plane 1 from top to bottom, and plane 2 follows their
// difference, each between 0.1 and 0.9 of the maximum before noise. Writing runs straight through
// the buffer, which works only because rows have no padding.
template <class Sample>
void fillGradientsWithNoise(Image& image)
{
    const double maximum = image.region.maxValue;
    std::mt19937 generator(20240611u);
    std::normal_distribution<double> noise(0.0, 0.04 * maximum);
    std::uint8_t* at = image.bytes.data();
    for (std::int32_t j = 0; j < regionHeight; ++j) {
        const double v = j / double(regionHeight - 1);
        for (std::int32_t i = 0; i < regionWidth; ++i) {
            const double u = i / double(regionWidth - 1);
            const double base[planeCount] = {0.1 + 0.8 * u, 0.1 + 0.8 * v, 0.5 + 0.4 * (u - v)};
            for (std::int32_t p = 0; p < planeCount; ++p, at += sizeof(Sample)) {
                // The noise is unbounded and its deviation is 4% of the maximum, so values near
                // 0.1 or 0.9 can leave the range. Unclamped, a rounded -3 would become 253 in an
                // 8-bit sample.
                const double value = std::clamp(base[p] * maximum + noise(generator), 0.0, maximum);
                const auto sample = static_cast<Sample>(std::lround(value));
                std::memcpy(at, &sample, sizeof sample);
            }
        }
    }
}

// One source per sample size, built on first use and shared by every benchmark.
const Image& sourceImage(std::int32_t bytesPerSample)
{
    // Indexed directly by bytes per sample, so five slots cover sizes up to 4 and some stay empty.
    static std::unique_ptr<Image> images[5];
    std::unique_ptr<Image>& image = images[bytesPerSample];
    if (!image) {
        image = std::make_unique<Image>(bytesPerSample);
        switch (bytesPerSample) {
        case 1: fillGradientsWithNoise<std::uint8_t>(*image); break;
        case 2: fillGradientsWithNoise<std::uint16_t>(*image); break;
        default: fillGradientsWithNoise<std::uint32_t>(*image); break;
        }
    }
    return *image;
}

void reportThroughput(benchmark::State& state)
{
    // Called after the timing loop, when the iteration count is final. An iteration counts 4.25
    // megapixels, so one of 17 ms reports 250 MP/s.
    state.SetItemsProcessed(state.iterations() * pixelCount);
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(pixelCount) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void kernelOnOneThread(benchmark::State& state, const ResamplerEntry* entry)
{
    const Image& source = sourceImage(entry->bytesPerSample);
    Image destination(entry->bytesPerSample);
    for (auto _ : state) {
        if (entry->kernel(&source.region, &destination.region, mapCorrectedToSource, &benchLens()) != 0) {
            state.SkipWithError("kernel refused the regions");
            break;
        }
        benchmark::ClobberMemory();
    }
    reportThroughput(state);
}

void kernelOnPool(benchmark::State& state, const ResamplerEntry* entry)
{
    // hardware_concurrency may return 0 when the count is unknown; the pool then gets one worker.
    const auto processors = static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    const std::unique_ptr<WorkerPool, void (*)(WorkerPool*)> pool(createPool(processors, 2), destroyPool);
    if (!pool) {
        state.SkipWithError("createPool returned null");
        return;
    }
    // Aims at about 32 bands per processor, so that uneven bands can still be shared out. With 8
    // processors, 1700 / 256 gives 6 rows and 284 bands; from 54 processors on the quotient is 0
    // and the minimum of one row applies.
    const std::int32_t rowsPerJob = std::max(1, regionHeight / (processors * 32));
    const Image& source = sourceImage(entry->bytesPerSample);
    Image destination(entry->bytesPerSample);
    for (auto _ : state) {
        // Any other result means the work did not run on the pool, and its time would be reported
        // under the wrong name.
        if (runBands(pool.get(), rowsPerJob, &source.region, &destination.region, entry,
                     mapCorrectedToSource, &benchLens()) != bandsRanOnPool) {
            state.SkipWithError("runBands fell back to the calling thread");
            break;
        }
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = poolThreadCount(pool.get());
    reportThroughput(state);
}

void mappingAlone(benchmark::State& state)
{
    const LensParameters& lens = benchLens();
    for (auto _ : state) {
        double sum = 0.0;
        for (std::int32_t j = 0; j < regionHeight; ++j) {
            for (std::int32_t i = 0; i < regionWidth; ++i) {
                double sx = 0.0;
                double sy = 0.0;
                mapCorrectedToSource(i, j, &sx, &sy, &lens);
                // Both coordinates feed a sum that is handed to DoNotOptimize, so the compiler
                // cannot drop the mapping calls as unused.
                sum += sx + sy;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    reportThroughput(state);
}

// An entry with 8 taps and two bytes per sample, handled by the default case, becomes
// kernel/Lanczos8x8/16bit.
std::string kernelName(const ResamplerEntry& entry)
{
    std::string method;
    switch (entry.method) {
    case interpolationBilinear: method = "Bilinear"; break;
    case interpolationBicubic: method = "Bicubic"; break;
    case interpolationPhasePattern: method = "PhasePattern"; break;
    default: method = "Lanczos" + std::to_string(entry.taps) + "x" + std::to_string(entry.taps); break;
    }
    return "kernel/" + method + "/" + std::to_string(entry.bytesPerSample * 8) + "bit";
}

void registerBenchmarks()
{
    // The benchmarks keep the address of their entry and read it only when they run, so the table
    // must outlive registration.
    for (const ResamplerEntry& entry : resamplerTable()) {
        const std::string name = kernelName(entry);
        benchmark::RegisterBenchmark((name + "/1thread").c_str(), kernelOnOneThread, &entry)
            ->Unit(benchmark::kMillisecond);
        // Wall time is used because the calling thread's processor time leaves out the work done
        // by the pool's threads.
        benchmark::RegisterBenchmark((name + "/pool").c_str(), kernelOnPool, &entry)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("mapping/mapCorrectedToSource", mappingAlone)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv)
{
    // The kernel benchmarks come from a table at run time, so they must be registered before
    // RunSpecifiedBenchmarks selects among them.
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows; anything left over stops the program before the
    // long runs begin.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
