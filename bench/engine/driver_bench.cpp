// The correction through the tiled driver as the filter runs it: runCorrection on a 6000 x 4000
// three-plane image (k1 = -0.1, k2 = 0.01), the editor's default tiles, a pool started for each
// run, and a host that hands out rectangles of two whole images in place. Bilinear, Bicubic and
// Lanczos 8x8 at 8 and 16 bits run with 1, 2, 4, 8 and all threads; "efficiency" is the rate over
// threads times the one-thread rate of the same kernel (shown when the one-thread row ran first
// in the process). Beside the engine benchmark's scaling table, which runs the kernels in bands
// of the whole image, the gap between the two is what the driver costs.
//
// The "others-busy" rows run the one thread while every other processor runs the same kernel
// on bands of the image: the one-thread rate at the clock that all processors busy allow.
// "clock" is that rate over the plain one-thread rate, and the all-threads rows add
// "efficiency_busy", their rate over threads times it, which leaves out what the processor's
// lower clock under full load costs and shows what the driver itself costs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/engine/in_place_host.h"
#include "engine/correction_driver.h"
#include "engine/lens_model.h"
#include "engine/resampling.h"

namespace {

using namespace maridex;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t planeCount = 3;
constexpr std::int32_t imageWidth = 6000;
constexpr std::int32_t imageHeight = 4000;
constexpr double megapixels = imageWidth * double{imageHeight} / 1e6;

std::int32_t allThreads()
{
    return static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

// Gradients with noise over the whole sample range, one image per sample size.
const std::vector<std::uint8_t>& sourceBytes(std::int32_t bytesPerSample)
{
    static std::map<std::int32_t, std::vector<std::uint8_t>> images;
    std::vector<std::uint8_t>& bytes = images[bytesPerSample];
    if (bytes.empty()) {
        const double maximum = bytesPerSample == 2 ? 32768.0 : 255.0;
        bytes.resize(std::size_t{imageWidth} * imageHeight * planeCount * static_cast<std::size_t>(bytesPerSample));
        std::mt19937 generator(20270104u);
        std::normal_distribution<double> noise(0.0, 0.04 * maximum);
        std::uint8_t* at = bytes.data();
        for (std::int32_t j = 0; j < imageHeight; ++j) {
            for (std::int32_t i = 0; i < imageWidth; ++i) {
                const double u = i / double(imageWidth - 1);
                const double v = j / double(imageHeight - 1);
                const double base[planeCount] = {0.1 + 0.8 * u, 0.1 + 0.8 * v, 0.5 + 0.4 * (u - v)};
                for (std::int32_t p = 0; p < planeCount; ++p, at += bytesPerSample) {
                    const auto sample = static_cast<std::uint16_t>(
                        std::clamp(base[p] * maximum + noise(generator), 0.0, maximum));
                    if (bytesPerSample == 2)
                        std::memcpy(at, &sample, 2);
                    else
                        *at = static_cast<std::uint8_t>(sample);
                }
            }
        }
    }
    return bytes;
}

using RateTable = std::map<std::pair<std::int32_t, std::int32_t>, double>;

RateTable& oneThreadRates()
{
    static RateTable rates;
    return rates;
}

RateTable& busyOneThreadRates()
{
    static RateTable rates;
    return rates;
}

// Every processor but the calling thread's runs `method` on bands of the whole source, one after
// the other down the image, into a destination of its own until the object goes. The
// destinations (destinationRows each, written through before the clock starts) are larger than
// the caches, so that the memory sees the traffic of a full run.
class BusyOthers {
public:
    BusyOthers(std::int32_t method, std::int32_t bytesPerSample, const std::vector<std::uint8_t>& source)
    {
        const ResamplerEntry* entry = findResampler(method, bytesPerSample);
        if (!entry)
            return;
        lens_ = defaultLensParameters();
        lens_.k1 = -0.1;
        lens_.k2 = 0.01;
        lens_.width = imageWidth;
        lens_.height = imageHeight;
        const std::int32_t rowBytes = imageWidth * planeCount * bytesPerSample;
        const std::int32_t maxValue = bytesPerSample == 2 ? 32768 : 255;
        const PixelRegion from{const_cast<std::uint8_t*>(source.data()), 0.0, 0.0, imageWidth, imageHeight,
                               rowBytes, planeCount * bytesPerSample, planeCount, maxValue};
        const std::int32_t others = allThreads() - 1;
        destinations_.resize(static_cast<std::size_t>(others));
        for (std::int32_t i = 0; i < others; ++i) {
            std::vector<std::uint8_t>& bytes = destinations_[static_cast<std::size_t>(i)];
            bytes.resize(static_cast<std::size_t>(rowBytes) * destinationRows);
            threads_.emplace_back([this, entry, from, rowBytes, maxValue, bytesPerSample, i, &bytes] {
                // Each thread starts at a band of its own and walks down the image.
                for (std::int32_t band = i; !stop_.load(std::memory_order_relaxed); ++band) {
                    const std::int32_t top = band * bandRows % (imageHeight - bandRows);
                    const std::int32_t row = band * bandRows % destinationRows;
                    const PixelRegion to{bytes.data() + static_cast<std::size_t>(row) * rowBytes, 0.0,
                                         static_cast<double>(top), imageWidth, bandRows, rowBytes,
                                         planeCount * bytesPerSample, planeCount, maxValue};
                    entry->kernel(&from, &to, mapCorrectedToSource, &lens_);
                }
            });
        }
    }

    ~BusyOthers()
    {
        stop_.store(true, std::memory_order_relaxed);
        for (std::thread& thread : threads_)
            thread.join();
    }

    BusyOthers(const BusyOthers&) = delete;
    BusyOthers& operator=(const BusyOthers&) = delete;

private:
    static constexpr std::int32_t bandRows = 32;
    static constexpr std::int32_t destinationRows = 512;
    LensParameters lens_{};
    std::atomic<bool> stop_{false};
    std::vector<std::vector<std::uint8_t>> destinations_;
    std::vector<std::thread> threads_;
};

void throughDriver(benchmark::State& state, std::int32_t method, std::int32_t bytesPerSample, std::int32_t threads,
                   bool othersBusy)
{
    const std::vector<std::uint8_t>& source = sourceBytes(bytesPerSample);
    std::vector<std::uint8_t> destination(source.size());
    const std::int32_t rowBytes = imageWidth * planeCount * bytesPerSample;
    bench::InPlaceHost host({const_cast<std::uint8_t*>(source.data()), imageWidth, imageHeight, rowBytes},
                            {destination.data(), imageWidth, imageHeight, rowBytes}, planeCount, bytesPerSample * 8);
    LensParameters lens = defaultLensParameters();
    lens.k1 = -0.1;
    lens.k2 = 0.01;
    const ResamplerEntry* resampler = nullptr;
    std::int16_t result = 0;
    CorrectionRun run{&host.record, &result, method, 0, 0, 0, 0, &lens, &resampler, threads, false};
    runCorrection(run);  // pages of the destination touched before the clock starts
    std::unique_ptr<BusyOthers> busy;
    if (othersBusy)
        busy = std::make_unique<BusyOthers>(method, bytesPerSample, source);
    const auto started = Clock::now();
    for (auto _ : state) {
        runCorrection(run);
        if (result != 0) {
            state.SkipWithError("runCorrection failed");
            return;
        }
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    busy.reset();
    const double rate = megapixels * static_cast<double>(state.iterations()) / seconds;
    state.counters["MP/s"] = rate;
    const std::pair<std::int32_t, std::int32_t> key{method, bytesPerSample};
    const auto ratioTo = [&](const RateTable& rates, std::int32_t times, const char* counter) {
        if (const auto one = rates.find(key); one != rates.end() && one->second > 0.0)
            state.counters[counter] = rate / (times * one->second);
    };
    if (othersBusy) {
        busyOneThreadRates()[key] = rate;
        ratioTo(oneThreadRates(), 1, "clock");
    } else if (threads == 1) {
        oneThreadRates()[key] = rate;
    } else {
        ratioTo(oneThreadRates(), threads, "efficiency");
        if (threads == allThreads())
            ratioTo(busyOneThreadRates(), threads, "efficiency_busy");
    }
}

const char* methodName(std::int32_t method)
{
    switch (method) {
    case interpolationBilinear: return "Bilinear";
    case interpolationBicubic: return "Bicubic";
    default: return "Lanczos8x8";
    }
}

void registerBenchmarks()
{
    std::vector<std::int32_t> threadCounts;
    for (const std::int32_t threads : {1, 2, 4, 8})
        if (threads < allThreads())
            threadCounts.push_back(threads);
    threadCounts.push_back(allThreads());
    for (const std::int32_t method : {interpolationBilinear, interpolationBicubic, interpolationLanczos8}) {
        for (const std::int32_t bytesPerSample : {1, 2}) {
            const std::string prefix = std::string("driver/") + methodName(method) + "/" +
                                       std::to_string(bytesPerSample * 8) + "bit/6000x4000/threads:";
            for (const std::int32_t threads : threadCounts) {
                benchmark::RegisterBenchmark((prefix + std::to_string(threads)).c_str(), throughDriver, method,
                                             bytesPerSample, threads, false)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
                if (threads == 1 && allThreads() > 1)
                    benchmark::RegisterBenchmark((prefix + "1/others-busy").c_str(), throughDriver, method,
                                                 bytesPerSample, 1, true)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime();
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
