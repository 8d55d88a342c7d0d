// The whole cost of correcting a photograph from the command line: `maridex filter` on a
// 24-megapixel (6000 x 4000) 8-bit RGB JPEG, written back as a JPEG, for bicubic and Lanczos 8x8
// with a realistic lens (k1 = -0.1, k2 = 0.01, a little tangential distortion). Each iteration
// spawns the built bin/maridex with posix_spawn and waits for it, so the time is the wall time of
// the whole process: start-up, plug-in loading, decode, the filter run, encode and the rename.
//
// How the share outside the kernels is found: after each spawned run the benchmark runs the
// engine's kernels itself on the same decoded image, with the same lens, the editor's default
// output tiles (1024 x 1024), a worker pool of the size the filter starts (the processor count,
// the calling thread included), the driver's band size and its order of tiles, each queued behind
// the one before, exactly as the filter runs them but with nothing else around them:
// no host, no copies, no files. "outside_kernels" is 1 - kernels / whole, where whole is the mean
// wall time of the spawned runs. Decode and encode are timed on their own too, with the editor's
// own image file code: the decode of the input, and the encode of the corrected pixels that the
// kernels gave, which are the filter's result (checked once, through a lossless output, before
// the runs; the corrected picture takes the encoder some 10 % longer than the source). The
// remaining "other" is process start and exit, plug-in loading, the first touch of the output's
// pages, the copy of the written areas into the document, and the filter's per-tile source
// mapping; "other_share" is other / whole. Each part is a mean over the same
// iterations as the whole. A timing breakdown printed by the editor itself would have to stop the
// clock inside the plug-in to separate kernels from host copies, which the host cannot see;
// running the kernels here measures them unchanged.
//
// The input is the editor's test chart with mild noise, encoded once at quality 92 into a
// temporary folder that is removed at the end.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "editor/files/document.h"
#include "editor/files/image_files.h"
#include "editor/measure/test_chart.h"
#include "engine/correction_driver.h"
#include "engine/lens_model.h"
#include "engine/resampling.h"
#include "engine/worker_pool.h"
#include "platform/platform.h"

extern char** environ;

namespace {

using namespace maridex;

constexpr std::int32_t imageWidth = 6000;
constexpr std::int32_t imageHeight = 4000;
constexpr std::int32_t tileSide = 1024;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Input {
    std::filesystem::path folder;
    std::string path;
    editor::Document source;  // the file as the editor decodes it
    std::string problem;

    Input()
    {
        folder = std::filesystem::temp_directory_path() / ("maridex-editor-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        path = (folder / "input.jpg").string();
        editor::Document chart;
        if (!editor::renderTestChart(chart, imageWidth, imageHeight, problem))
            return;
        std::mt19937 generator(20261222u);
        std::uniform_int_distribution<int> noise(-3, 3);
        for (std::uint8_t& sample : chart.pixels)
            sample = static_cast<std::uint8_t>(std::clamp(sample + noise(generator), 0, 255));
        if (!editor::writeImageFile(path, chart, problem) || !editor::readImageFile(path, source, problem))
            source = {};
    }
    ~Input() { std::filesystem::remove_all(folder); }
};

const Input& input()
{
    static const Input shared;
    return shared;
}

LensParameters benchLens()
{
    LensParameters lens = defaultLensParameters();
    lens.k1 = -0.1;
    lens.k2 = 0.01;
    lens.p1 = 0.0005;
    lens.width = imageWidth;
    lens.height = imageHeight;
    return lens;
}

bool runFilterProcess(const std::string& method, const std::string& output)
{
    std::vector<std::string> arguments = {MARIDEX_EDITOR, "filter", input().path, "-o", output,
                                          "--interp", method, "--k1", "-0.1", "--k2", "0.01", "--p1", "0.0005",
                                          "--quiet", "--plugins", MARIDEX_PLUGIN_FOLDER};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The kernels as the filter runs them: tile by tile on a pool started for the run, each tile's
// bands queued behind the ones of the tiles before, two tiles ahead of the one awaited, the
// calling thread taking bands too, and the pool closed once the last tile is queued.
double kernelSeconds(std::int32_t method, std::vector<std::uint8_t>& output)
{
    const editor::Document& source = input().source;
    const auto rowBytes = static_cast<std::int32_t>(source.rowBytes());
    output.assign(source.pixels.size(), 0);
    const LensParameters lens = benchLens();
    const ResamplerEntry* entry = findResampler(method, 1);
    const PixelRegion sourceRegion{const_cast<std::uint8_t*>(source.pixels.data()), 0.0, 0.0, source.width,
                                   source.height, rowBytes, 3, 3, 255};

    const auto start = Clock::now();
    const std::int32_t workers = std::max(platform::processorCount(), 1);
    WorkerPool* pool = workers >= 2 ? createPool(workers - 1, 1) : nullptr;
    QueuedBands* running[3] = {};  // the driver's order: two tiles queued beyond the one awaited
    std::int32_t queuedTiles = 0;
    for (std::int32_t top = 0; top < source.height; top += tileSide) {
        for (std::int32_t left = 0; left < source.width; left += tileSide) {
            const std::int32_t rows = std::min(tileSide, source.height - top);
            const std::int32_t columns = std::min(tileSide, source.width - left);
            const PixelRegion tile{output.data() + static_cast<std::size_t>(top) * rowBytes + left * 3,
                                   static_cast<double>(left), static_cast<double>(top), columns, rows, rowBytes, 3, 3,
                                   255};
            QueuedBands* queued = pool != nullptr ? queueBands(pool, rowsPerJob(rows, workers), &sourceRegion, &tile,
                                                               entry, mapCorrectedToSource, &lens)
                                                  : nullptr;
            if (queued == nullptr)
                entry->kernel(&sourceRegion, &tile, mapCorrectedToSource, &lens);
            QueuedBands*& slot = running[queuedTiles++ % 3];
            awaitBands(pool, slot);
            slot = queued;
        }
    }
    closePool(pool);
    for (QueuedBands* bands : running)
        awaitBands(pool, bands);
    destroyPool(pool);
    return secondsSince(start);
}

void BM_MaridexFilter(benchmark::State& state, const char* method, std::int32_t methodId)
{
    if (!input().problem.empty() || input().source.pixels.empty()) {
        state.SkipWithError(("cannot make the input: " + input().problem).c_str());
        return;
    }
    const std::string output = (input().folder / (std::string(method) + ".jpg")).string();
    const std::string encoded = (input().folder / "encoded.jpg").string();
    std::vector<std::uint8_t> corrected;
    std::string error;
    {
        const std::string lossless = (input().folder / (std::string(method) + ".tif")).string();
        editor::Document written;
        kernelSeconds(methodId, corrected);
        if (!runFilterProcess(method, lossless) || !editor::readImageFile(lossless, written, error)) {
            state.SkipWithError(("maridex filter to a TIFF failed: " + error).c_str());
            return;
        }
        std::filesystem::remove(lossless);
        if (written.pixels != corrected) {
            state.SkipWithError("the kernels run here do not give the filter's result");
            return;
        }
    }
    // The parts are timed in the same iteration as the whole, so that a change of load on the
    // machine moves them alike.
    double wholeSeconds = 0.0;
    double kernelSum = 0.0;
    double decodeSum = 0.0;
    double encodeSum = 0.0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!runFilterProcess(method, output)) {
            state.SkipWithError("maridex filter failed");
            return;
        }
        wholeSeconds += secondsSince(start);

        state.PauseTiming();
        kernelSum += kernelSeconds(methodId, corrected);
        editor::Document decoded;
        start = Clock::now();
        const bool read = editor::readImageFile(input().path, decoded, error);
        decodeSum += secondsSince(start);
        // The result as the filter writes it: the source's record with the corrected pixels.
        decoded.pixels.swap(corrected);
        start = Clock::now();
        if (!read || !editor::writeImageFile(encoded, decoded, error)) {
            state.SkipWithError(("decode or encode failed: " + error).c_str());
            return;
        }
        encodeSum += secondsSince(start);
        decoded.pixels.swap(corrected);
        state.ResumeTiming();
    }
    const auto iterations = static_cast<double>(state.iterations());
    const double whole = wholeSeconds / iterations;
    const double kernels = kernelSum / iterations;
    const double decode = decodeSum / iterations;
    const double encode = encodeSum / iterations;

    state.counters["whole_s"] = whole;
    state.counters["kernels_s"] = kernels;
    state.counters["decode_s"] = decode;
    state.counters["encode_s"] = encode;
    state.counters["other_s"] = whole - kernels - decode - encode;
    state.counters["outside_kernels"] = 1.0 - kernels / whole;
    state.counters["other_share"] = (whole - kernels - decode - encode) / whole;
    state.counters["MP/s"] = static_cast<double>(imageWidth) * imageHeight / 1e6 / whole;
}

BENCHMARK_CAPTURE(BM_MaridexFilter, bicubic, "bicubic", interpolationBicubic)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK_CAPTURE(BM_MaridexFilter, lanczos8, "lanczos8", interpolationLanczos8)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
