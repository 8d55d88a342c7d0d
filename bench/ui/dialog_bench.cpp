// What the main dialog of the built automation plug-in costs a user on a 24-megapixel
// (6000 x 4000) 8-bit RGB photograph, with the corrected picture shown and Fit inner: one typed
// k1 followed by the edit timer (canvas fit, the filter's corrected preview, the bitmap), and a
// switch between the two pictures, which sends no request. The dialog runs headless; its edit
// timer runs on the virtual clock, so the 333 ms wait itself costs nothing here.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/host/automation_host.h"
#include "editor/host/plugin_loader.h"
#include "platform/dialog_driver.h"
#include "ui/main_dialog.h"

namespace {

using namespace maridex;
using namespace maridex::editor;

constexpr MxFourCC fourCC(const char (&text)[5])
{
    return MX_FOURCC(text[0], text[1], text[2], text[3]);
}

Document photograph()
{
    Document made;
    std::string problem;
    shapeDocument(made, ImageMode::rgb, 8, 6000, 4000, 0, problem);
    std::uint32_t state = 12345;
    for (std::uint8_t& sample : made.pixels) {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<std::uint8_t>(state >> 24);
    }
    return made;
}

enum class Action { typeK1, switchPictures };

// Runs the benchmark's loop inside the dialog, then cancels it.
class LoopingUser final : public platform::DialogDriver {
public:
    LoopingUser(benchmark::State& state, Action action) : state_(state), action_(action) {}

    void drive(platform::DialogUser& user) override
    {
        user.click(ui::control::corrected);
        std::int64_t iteration = 0;
        for (auto _ : state_) {
            if (action_ == Action::typeK1) {
                // Two values by turns, so that every edit changes the picture.
                user.replaceText(ui::control::k1, iteration % 2 == 0 ? "-0.11" : "-0.1");
                user.wait(ui::editDebounceMilliseconds);
            } else {
                user.click(iteration % 2 == 0 ? ui::control::original : ui::control::corrected);
            }
            ++iteration;
        }
        user.click(ui::control::cancel);
    }

private:
    benchmark::State& state_;
    Action action_;
};

void runDialog(benchmark::State& state, Action action)
{
    static PluginSet plugins = loadPluginFolder(MARIDEX_PLUGIN_FOLDER);
    LoadedPlugin* automation = findPluginByEvent(plugins, fourCC("MdxA"));
    if (automation == nullptr || findPluginByEvent(plugins, fourCC("MdxF")) == nullptr) {
        state.SkipWithError("the plug-ins are not built");
        return;
    }
    // The dialog reads and stores the remembered profile path: in a folder of its own.
    char folder[] = "/tmp/maridex-dialog-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("XDG_CONFIG_HOME", folder, 1);

    HostServices services;
    Document document = photograph();
    AutomationRunOptions options;
    options.playInfo = mxDialogDisplay;
    putItem(options.descriptor, floatItem(fourCC("paK1"), -0.1));
    options.hasDescriptor = true;
    LoopingUser user(state, action);
    platform::DialogDriver* previous = platform::setDialogDriver(&user);
    AutomationReport report;
    runAutomation(services, plugins, *automation, document, options, report);
    platform::setDialogDriver(previous);
    for (auto& plugin : plugins.plugins)
        releasePluginState(services, *plugin);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void BM_TypedCoefficientUntilItsPicture(benchmark::State& state)
{
    runDialog(state, Action::typeK1);
}

void BM_SwitchBetweenPictures(benchmark::State& state)
{
    runDialog(state, Action::switchPictures);
}

BENCHMARK(BM_TypedCoefficientUntilItsPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SwitchBetweenPictures)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
