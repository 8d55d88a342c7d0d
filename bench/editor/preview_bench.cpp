// What a preview costs: the editor's area-averaged read of one channel of a 24-megapixel
// (6000 x 4000) 8-bit RGB document down to a 274 x 183 preview, the conversion of one batch of
// 16000 pixels to monitor RGB for each colour space, and a whole uncorrected preview played
// through the built filter plug-in, as the automation plug-in plays it (three channel reads, the
// conversion and the repacking), with a corrected preview from it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/suites/channel_ports_suite.h"
#include "editor/suites/color_space_suite.h"
#include "editor/cli/command_line.h"
#include "editor/host/filter_host.h"
#include "editor/host/plugin_loader.h"
#include "host/api/mx_events.h"

namespace {

using namespace maridex;
using namespace maridex::editor;

constexpr std::int32_t imageWidth = 6000;
constexpr std::int32_t imageHeight = 4000;
// The 274 x 183 preview keeps the shape of the 6000 x 4000 source: 6000 / 274 and 4000 / 183 are
// both about 21.9, so one preview pixel stands for some 480 source pixels.
constexpr std::int32_t previewWidth = 274;
constexpr std::int32_t previewHeight = 183;

const Document& photograph()
{
    // Filled on the first call and shared from then on, so the benchmarks read the same pixels and
    // the fill is paid once. The fixed start value makes the bytes the same in each process.
    static const Document document = [] {
        Document made;
        std::string problem;
        shapeDocument(made, ImageMode::rgb, 8, imageWidth, imageHeight, 0, problem);
        std::uint32_t state = 12345;
        for (std::uint8_t& sample : made.pixels) {
            state = state * 1664525u + 1013904223u;
            // The top byte is kept because the low bits of such a generator, which wraps at 32
            // bits, repeat after short periods.
            sample = static_cast<std::uint8_t>(state >> 24);
        }
        return made;
    }();
    return document;
}

void BM_ScaledChannelRead(benchmark::State& state)
{
    const Document& document = photograph();
    std::vector<std::uint8_t> pixels(4 * static_cast<std::size_t>(previewWidth) * previewHeight);
    // Strides are in bits: 32 from pixel to pixel and 32 * 274 = 8768, or 1096 bytes, from row to
    // row. The one channel read therefore fills every fourth byte of the buffer.
    const MxPixelMemory memory{pixels.data(), 32 * previewWidth, 32, 8, 8, pixels.size()};
    const MxRect32 area{0, 0, previewHeight, previewWidth};
    const MxScaling scaling{{0, 0, imageHeight, imageWidth}, area};
    for (auto _ : state) {
        if (readScaledChannel(document, 1, &area, &memory, &scaling) != 0)
            state.SkipWithError("the read was refused");
        benchmark::DoNotOptimize(pixels.data());
    }
    // The library multiplies the value by the iterations and divides by the time: 24 megapixels at
    // 10 ms a read would show as 2400.
    state.counters["source_megapixels_per_s"] = benchmark::Counter(
        static_cast<double>(imageWidth) * imageHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ScaledChannelRead)->Unit(benchmark::kMillisecond);

void BM_ConvertBatch(benchmark::State& state)
{
    const auto space = static_cast<std::int16_t>(state.range(0));
    constexpr std::uint32_t batch = 16000;
    std::vector<std::uint8_t> source(4 * batch);
    // The i / 7 term keeps the pixels varied: with i * 37 alone, the four-byte pixels would repeat
    // after 64.
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
    std::vector<std::uint8_t> destination(source.size());
    for (auto _ : state) {
        convertToMonitorRGB(space, source.data(), destination.data(), batch);
        benchmark::DoNotOptimize(destination.data());
    }
    state.counters["pixels_per_s"] = benchmark::Counter(batch, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ConvertBatch)
    ->ArgName("space")
    ->Arg(mxColorSpaceRGB)
    ->Arg(mxColorSpaceHSB)
    ->Arg(mxColorSpaceCMYK)
    ->Arg(mxColorSpaceLab)
    ->Arg(mxColorSpaceGray)
    ->Arg(mxColorSpaceHSL)
    ->Unit(benchmark::kMicrosecond);

std::string addressText(const void* address)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", address);
    return text;
}

// range(0): 0 for the uncorrected preview alone, 1 for both pictures with a barrel lens.
void BM_PreviewThroughThePlugin(benchmark::State& state)
{
    LoadedPlugin plugin{};
    std::string error;
    if (!loadPlugin(MARIDEX_FILTER_PLUGIN, plugin, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Document document = photograph();
    const bool corrected = state.range(0) != 0;
    // Rows are padded to a multiple of four bytes: 3 * 274 = 822 becomes 824.
    const std::int32_t rowBytes = (3 * previewWidth + 3) / 4 * 4;
    std::vector<std::uint8_t> uncorrectedPixels(static_cast<std::size_t>(rowBytes) * previewHeight);
    std::vector<std::uint8_t> correctedPixels(uncorrectedPixels.size());
    MxPreviewRequest uncorrectedRequest{1, previewWidth, previewHeight, rowBytes, uncorrectedPixels.data()};
    MxPreviewRequest correctedRequest{1, previewWidth, previewHeight, rowBytes, correctedPixels.data()};

    CorrectionOptions correction;
    correction.k1 = -0.1;
    correction.k2 = 0.01;
    FilterRunOptions options;
    options.hasDescriptor = true;
    options.descriptor = correctionDescriptor(correction);
    // The request travels as its address in text, so the record and its pixel buffer must stay in
    // place until the last run is over.
    putItem(options.descriptor, textItem(MX_KEY_UNCORRECTED_PREVIEW, addressText(&uncorrectedRequest)));
    putItem(options.descriptor,
            textItem(MX_KEY_CORRECTED_PREVIEW, addressText(corrected ? &correctedRequest : nullptr)));
    HostServices services;
    FilterRunReport report;
    for (auto _ : state) {
        // Raised again for each iteration, so that no run depends on what the one before left in
        // the records.
        uncorrectedRequest.requested = 1;
        correctedRequest.requested = 1;
        // A served preview ends as a cancelled run, so any other result, success included, counts
        // as a failure.
        if (runFilter(services, plugin, document, options, report) != mxUserCancelled) {
            state.SkipWithError("the preview was not served");
            // Leaves the loop only, so that the clean-up below still happens.
            break;
        }
        benchmark::DoNotOptimize(uncorrectedPixels.data());
        benchmark::DoNotOptimize(correctedPixels.data());
    }
    // The state is released while the plug-in is still loaded; unloading comes last.
    releasePluginState(services, plugin);
    unloadPlugin(plugin);
}
// Both rows use the same lens settings, so their difference is what the corrected picture adds.
BENCHMARK(BM_PreviewThroughThePlugin)->ArgName("corrected")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
