// What the automation plug-in's path costs on a 24-megapixel (6000 x 4000) 8-bit RGB photograph,
// k1 = -0.1, bicubic: the built filter played alone by the editor, the same correction as a run of
// the built automation plug-in without canvas change (history snapshot, descriptors, nested play),
// and the run with Fit outer, which enlarges the canvas to 8264 x 5508 before the filter.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "editor/host/automation_host.h"
#include "editor/host/filter_host.h"
#include "editor/host/plugin_loader.h"

namespace {

using namespace maridex;
using namespace maridex::editor;

// The parameter type admits only arrays of four characters plus the terminator, so a literal of
// another length does not compile.
constexpr MxFourCC fourCC(const char (&text)[5])
{
    return MX_FOURCC(text[0], text[1], text[2], text[3]);
}

const Document& photograph()
{
    static const Document document = [] {
        Document made;
        std::string problem;
        shapeDocument(made, ImageMode::rgb, 8, 6000, 4000, 0, problem);
        std::uint32_t state = 12345;
        for (std::uint8_t& sample : made.pixels) {
            // The fixed seed gives the same pixels in each program run. Unsigned arithmetic wraps
            // at 32 bits, and the top byte is taken because the low bits of such a generator
            // repeat after short periods.
            state = state * 1664525u + 1013904223u;
            sample = static_cast<std::uint8_t>(state >> 24);
        }
        return made;
    }();
    return document;
}

// Members are initialised in declaration order, and both lookups read set, so it must stay first.
struct Plugins {
    PluginSet set = loadPluginFolder(MARIDEX_PLUGIN_FOLDER);
    LoadedPlugin* filter = findPluginByEvent(set, fourCC("MdxF"));
    LoadedPlugin* automation = findPluginByEvent(set, fourCC("MdxA"));
};

Plugins& plugins()
{
    static Plugins loaded;
    return loaded;
}

void reportMegapixels(benchmark::State& state)
{
    // The rate multiplies 24 by the iterations and divides by the time: 10 runs in 2 s give 120.
    // It counts source pixels, so the Fit outer figure stays comparable although its canvas is
    // larger.
    state.counters["source_megapixels_per_s"] =
        benchmark::Counter(24.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FilterAlone(benchmark::State& state)
{
    Plugins& loaded = plugins();
    if (loaded.filter == nullptr) {
        state.SkipWithError("the filter plug-in is not built");
        return;
    }
    HostServices services;
    FilterRunOptions options;
    options.hasDescriptor = true;
    putItem(options.descriptor, floatItem(fourCC("paK1"), -0.1));
    for (auto _ : state) {
        // Each iteration starts from an uncorrected copy, and the copying is kept out of the
        // measured time.
        state.PauseTiming();
        Document document = photograph();
        state.ResumeTiming();
        FilterRunReport report;
        // A failed run marks the benchmark as an error, so its time is not taken for a result.
        if (runFilter(services, *loaded.filter, document, options, report) != 0)
            state.SkipWithError(report.message.c_str());
        benchmark::DoNotOptimize(document.pixels.data());
    }
    releasePluginState(services, *loaded.filter);
    reportMegapixels(state);
}

void runAutomationPlugin(benchmark::State& state, MxFourCC mode)
{
    Plugins& loaded = plugins();
    // Both are needed: the automation plug-in has the filter played from within its own run, out
    // of the set passed to runAutomation.
    if (loaded.automation == nullptr || loaded.filter == nullptr) {
        state.SkipWithError("the plug-ins are not built");
        return;
    }
    HostServices services;
    AutomationRunOptions options;
    options.hasDescriptor = true;
    putItem(options.descriptor, floatItem(fourCC("paK1"), -0.1));
    // The mode is the only input that differs between the two automation benchmarks, so their
    // difference in time is the cost of the canvas change and the larger picture.
    putItem(options.descriptor, enumeratedItem(fourCC("expM"), fourCC("expT"), mode));
    for (auto _ : state) {
        state.PauseTiming();
        Document document = photograph();
        state.ResumeTiming();
        AutomationReport report;
        if (runAutomation(services, loaded.set, *loaded.automation, document, options, report) != 0)
            state.SkipWithError(report.message.c_str());
        benchmark::DoNotOptimize(document.pixels.data());
    }
    releasePluginState(services, *loaded.filter);
    reportMegapixels(state);
}

void BM_AutomationRunWithoutCanvasChange(benchmark::State& state)
{
    runAutomationPlugin(state, fourCC("exno"));
}

void BM_AutomationRunFitOuter(benchmark::State& state)
{
    runAutomationPlugin(state, fourCC("exou"));
}

// Wall-clock time also covers work done on other threads, which the main thread's CPU time would
// miss.
BENCHMARK(BM_FilterAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutomationRunWithoutCanvasChange)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutomationRunFitOuter)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
