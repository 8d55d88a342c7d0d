// Throughput of the resampling kernels and of the lens mapping on 2500 x 1700 and 6000 x 4000
// three-plane images corrected for moderate barrel distortion. Every kernel runs once on the
// calling thread and once in bands on a pool with one worker per processor; the mapping runs
// alone, so its share of a kernel's time can be read off. Figures are megapixels of destination
// per second.
//
// The scaling table runs Bilinear, Bicubic and Lanczos 8x8 at 8 and 16 bits on the 6000 x 4000
// image with 1, 2, 4, 8 and all threads; "efficiency" is the rate over threads times the
// one-thread rate of the same kernel (shown when the one-thread row ran first in the process).
//
// Each benchmark runs for the library's default minimum of 0.5 s, which for the slow kernels is a
// single iteration; --benchmark_min_time and --benchmark_repetitions steady the figures.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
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
using Clock = std::chrono::steady_clock;

// fillGradientsWithNoise lists one base value per plane, so a larger count also needs further
// values there.
constexpr std::int32_t planeCount = 3;

struct ImageSize {
    std::int32_t width;
    std::int32_t height;

    // Widening width first makes the product 64-bit; the 6000 x 4000 image gives 24,000,000.
    std::int64_t pixels() const { return std::int64_t{width} * height; }
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

constexpr ImageSize smallImage{2500, 1700};
constexpr ImageSize largeImage{6000, 4000};

LensParameters benchLens(ImageSize size)
{
    LensParameters parameters = defaultLensParameters();
    parameters.k1 = -0.1;
    parameters.k2 = 0.01;
    parameters.width = size.width;
    parameters.height = size.height;
    return parameters;
}

std::int32_t allThreads()
{
    // hardware_concurrency may return 0 when the count is unknown; the floor of 1 keeps the
    // divisions by the thread count valid.
    return static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

// 16-bit samples run from 0 to 32768 inclusive, not to 65535. The noise fill and the kernels'
// regions both take their upper limit from here.
std::int32_t maxValueFor(std::int32_t bytesPerSample)
{
    return bytesPerSample == 2 ? 32768 : 255;
}

// Owns the samples and describes them as a region. region points into bytes, so a copied Image
// would still refer to the first one's buffer; here images are built in place and handed on by
// reference.
struct Image {
    std::vector<std::uint8_t> bytes;
    PixelRegion region{};

    Image(ImageSize size, std::int32_t bytesPerSample)
        : bytes(static_cast<std::size_t>(size.pixels() * planeCount * bytesPerSample))
    {
        // Rows are packed without padding: 6000 pixels of three 16-bit samples give a row stride
        // of 36000 bytes and a pixel stride of 6.
        region = {bytes.data(), 0.0, 0.0, size.width, size.height,
                  size.width * planeCount * bytesPerSample, planeCount * bytesPerSample,
                  planeCount, maxValueFor(bytesPerSample)};
    }
};

template <class Sample>
void fillGradientsWithNoise(Image& image)
{
    const double maximum = image.region.maxValue;
    // The fixed seed gives the same samples on each run, so figures from different runs rest on
    // the same input.
    std::mt19937 generator(20240611u);
    std::normal_distribution<double> noise(0.0, 0.04 * maximum);
    const std::int32_t width = image.region.width;
    const std::int32_t height = image.region.height;
    std::uint8_t* at = image.bytes.data();
    for (std::int32_t j = 0; j < height; ++j) {
        // Dividing by height - 1 takes v from 0 on the first row to exactly 1 on the last, and
        // needs at least two rows; u does the same for columns.
        const double v = j / double(height - 1);
        for (std::int32_t i = 0; i < width; ++i) {
            const double u = i / double(width - 1);
            // Each plane stays within 0.1 to 0.9 of the range, 2.5 standard deviations of the
            // noise away from either end, so few samples are clipped.
            const double base[planeCount] = {0.1 + 0.8 * u, 0.1 + 0.8 * v, 0.5 + 0.4 * (u - v)};
            // One pointer walks the whole buffer sample by sample, which works only because rows
            // have no padding.
            for (std::int32_t p = 0; p < planeCount; ++p, at += sizeof(Sample)) {
                // Clamping comes before the narrowing cast, which would wrap: a value of -3 would
                // become 253 in an 8-bit sample.
                const double value = std::clamp(base[p] * maximum + noise(generator), 0.0, maximum);
                const auto sample = static_cast<Sample>(std::lround(value));
                std::memcpy(at, &sample, sizeof sample);
            }
        }
    }
}

// One source per size and sample size, built on first use and shared by every benchmark.
const Image& sourceImage(ImageSize size, std::int32_t bytesPerSample)
{
    static std::map<std::pair<std::int64_t, std::int32_t>, std::unique_ptr<Image>> images;
    // The key holds the width in the upper 32 bits and the height in the lower. A first lookup
    // inserts a null pointer, which the test below takes as not yet built. The Image itself stays
    // at one address, so references returned earlier survive later insertions.
    std::unique_ptr<Image>& image = images[{std::int64_t{size.width} << 32 | size.height, bytesPerSample}];
    if (!image) {
        image = std::make_unique<Image>(size, bytesPerSample);
        switch (bytesPerSample) {
        case 1: fillGradientsWithNoise<std::uint8_t>(*image); break;
        case 2: fillGradientsWithNoise<std::uint16_t>(*image); break;
        default: fillGradientsWithNoise<std::uint32_t>(*image); break;
        }
    }
    return *image;
}

void reportThroughput(benchmark::State& state, ImageSize size)
{
    state.SetItemsProcessed(state.iterations() * size.pixels());
    // The counter holds the megapixels of one iteration, 4.25 for 2500 x 1700; the flag makes the
    // library multiply by the iterations and divide by the measured time.
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(size.pixels()) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

// The wall-clock rate of the timed loop in megapixels per second, 0 when it did not run.
double wallRate(const benchmark::State& state, ImageSize size, Clock::time_point started)
{
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (state.error_occurred() || state.iterations() == 0 || !(seconds > 0.0))
        return 0.0;
    // For example, 3 iterations over 24 megapixels in 0.6 s give 120.
    return static_cast<double>(size.pixels()) * static_cast<double>(state.iterations()) / 1e6 / seconds;
}

// Both return wallRate.
double kernelOnOneThread(benchmark::State& state, const ResamplerEntry* entry, ImageSize size)
{
    // The source is generated and the destination allocated and zeroed before the clock starts, so
    // neither counts towards the kernel's time.
    const Image& source = sourceImage(size, entry->bytesPerSample);
    Image destination(size, entry->bytesPerSample);
    const LensParameters lens = benchLens(size);
    const auto started = Clock::now();
    for (auto _ : state) {
        if (entry->kernel(&source.region, &destination.region, mapCorrectedToSource, &lens) != 0) {
            state.SkipWithError("kernel refused the regions");
            // SkipWithError does not leave a range-for loop by itself, so the break is needed.
            break;
        }
        // Nothing reads the destination afterwards; the barrier makes the compiler treat its
        // samples as used.
        benchmark::ClobberMemory();
    }
    const double rate = wallRate(state, size, started);
    reportThroughput(state, size);
    return rate;
}

double kernelOnPool(benchmark::State& state, const ResamplerEntry* entry, ImageSize size, std::int32_t threads)
{
    // The pool starts outside the timed loop, so thread start-up is not measured, and the deleter
    // ends it on each return path.
    const std::unique_ptr<WorkerPool, void (*)(WorkerPool*)> pool(createPool(threads, 2), destroyPool);
    if (!pool) {
        state.SkipWithError("createPool returned null");
        return 0.0;
    }
    // Aims at about 32 bands per thread: 4000 rows on 8 threads give 15 rows a job. With 64
    // threads, 1700 rows would give 0, hence the floor of 1.
    const std::int32_t rowsPerJob = std::max(1, size.height / (threads * 32));
    const Image& source = sourceImage(size, entry->bytesPerSample);
    Image destination(size, entry->bytesPerSample);
    const LensParameters lens = benchLens(size);
    const auto started = Clock::now();
    for (auto _ : state) {
        // Any other result is an error, so a run on the calling thread is never reported as a pool
        // figure.
        if (runBands(pool.get(), rowsPerJob, &source.region, &destination.region, entry,
                     mapCorrectedToSource, &lens) != bandsRanOnPool) {
            state.SkipWithError("runBands fell back to the calling thread");
            break;
        }
        benchmark::ClobberMemory();
    }
    const double rate = wallRate(state, size, started);
    state.counters["threads"] = poolThreadCount(pool.get());
    reportThroughput(state, size);
    return rate;
}

// One-thread rates of the scaling table, by kernel, for the efficiency of the rows after them.
std::map<const ResamplerEntry*, double>& oneThreadRates()
{
    static std::map<const ResamplerEntry*, double> rates;
    return rates;
}

void kernelScaling(benchmark::State& state, const ResamplerEntry* entry, std::int32_t threads)
{
    if (threads == 1) {
        // The library may call this several times while it settles the iteration count; the latest
        // rate replaces earlier ones. A failed run stores 0, which the efficiency test below
        // rejects.
        oneThreadRates()[entry] = kernelOnOneThread(state, entry, largeImage);
        return;
    }
    const double rate = kernelOnPool(state, entry, largeImage, threads);
    const auto one = oneThreadRates().find(entry);
    // With 100 MP/s on one thread, 640 MP/s on 8 threads is an efficiency of 0.8.
    if (rate > 0.0 && one != oneThreadRates().end() && one->second > 0.0)
        state.counters["efficiency"] = rate / (threads * one->second);
}

void mappingAlone(benchmark::State& state)
{
    const LensParameters lens = benchLens(smallImage);
    for (auto _ : state) {
        double sum = 0.0;
        for (std::int32_t j = 0; j < smallImage.height; ++j) {
            for (std::int32_t i = 0; i < smallImage.width; ++i) {
                double sx = 0.0;
                double sy = 0.0;
                mapCorrectedToSource(i, j, &sx, &sy, &lens);
                sum += sx + sy;
            }
        }
        // Consuming the sum keeps the compiler from dropping the mapping calls as unused.
        benchmark::DoNotOptimize(sum);
    }
    reportThroughput(state, smallImage);
}

std::string kernelName(const ResamplerEntry& entry)
{
    std::string method;
    switch (entry.method) {
    case interpolationBilinear: method = "Bilinear"; break;
    case interpolationBicubic: method = "Bicubic"; break;
    case interpolationPhasePattern: method = "PhasePattern"; break;
    default: method = "Lanczos" + std::to_string(entry.taps) + "x" + std::to_string(entry.taps); break;
    }
    // registerBenchmarks cuts the seven characters of "kernel/" off this name, so the prefix and
    // that count must change together.
    return "kernel/" + method + "/" + std::to_string(entry.bytesPerSample * 8) + "bit";
}

void registerBenchmarks()
{
    for (const ImageSize size : {smallImage, largeImage}) {
        // The benchmarks keep the address of entry and run after this function returns, so the
        // table must outlive it.
        for (const ResamplerEntry& entry : resamplerTable()) {
            const std::string name = kernelName(entry) + "/" + size.name();
            benchmark::RegisterBenchmark((name + "/1thread").c_str(),
                                         [](benchmark::State& state, const ResamplerEntry* e, ImageSize s) {
                                             kernelOnOneThread(state, e, s);
                                         }, &entry, size)
                ->Unit(benchmark::kMillisecond);
            // Pool rows are timed by the wall clock, because the calling thread's CPU time leaves
            // out the work done by the workers.
            benchmark::RegisterBenchmark((name + "/pool").c_str(),
                                         [](benchmark::State& state, const ResamplerEntry* e, ImageSize s) {
                                             kernelOnPool(state, e, s, allThreads());
                                         }, &entry, size)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    std::vector<std::int32_t> threadCounts;
    // Only counts below the processor count are taken before it is appended, so none appears twice
    // and 1 comes first, as kernelScaling needs: 6 processors give 1, 2, 4, 6.
    for (const std::int32_t threads : {1, 2, 4, 8})
        if (threads < allThreads())
            threadCounts.push_back(threads);
    threadCounts.push_back(allThreads());
    for (const std::int32_t method : {interpolationBilinear, interpolationBicubic, interpolationLanczos8}) {
        for (const std::int32_t bytesPerSample : {1, 2}) {
            // The result is dereferenced unchecked, so the table must hold each method listed here
            // at both sample sizes.
            const ResamplerEntry* entry = findResampler(method, bytesPerSample);
            for (const std::int32_t threads : threadCounts) {
                const std::string name = "scaling/" + kernelName(*entry).substr(7) + "/" + largeImage.name() +
                                         "/threads:" + std::to_string(threads);
                benchmark::RegisterBenchmark(name.c_str(), kernelScaling, entry, threads)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
    benchmark::RegisterBenchmark("mapping/mapCorrectedToSource", mappingAlone)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv)
{
    registerBenchmarks();
    // Initialize removes the library's own options from argv; whatever remains is reported as
    // unrecognised and ends the program with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
