// The built automation plug-in's main dialog, run by the editor with the built filter beside it
// and a user of the test's own: the filter's pictures reach the preview window, and "Execute"
// corrects the document with what was typed.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/documents.h"
#include "tests/support/four_cc.h"
#include "tests/support/loaded_plugin_folder.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"
#include "editor/host/automation_host.h"
#include "editor/files/document.h"
#include "editor/host/plugin_loader.h"
#include "platform/dialog_driver.h"
#include "platform/platform.h"
#include "ui/main_dialog.h"

namespace maridex::editor {
namespace {

using test_support::fourCC;

// Filled while the dialog is open and read by the tests after the run has returned, when the
// dialog's controls can no longer be asked.
struct Seen {
    platform::WindowPicture original;
    platform::WindowPicture corrected;
    std::string make;
    std::string width;
};

// One scripted session: picture, typing, second picture, then the closing click that decides how
// the run ends. The order matters, because each reading reflects the clicks and text before it.
class TypingUser final : public platform::DialogDriver {
public:
    explicit TypingUser(bool execute) : execute_(execute) {}

    void drive(platform::DialogUser& user) override
    {
        const std::vector<platform::Window> windows = user.childWindows();
        // A failed ASSERT returns from drive only, so the remaining steps, the closing click
        // included, are skipped and the test body goes on.
        ASSERT_EQ(windows.size(), 1u);
        seen.original = platform::windowPicture(windows[0]);
        user.replaceText(ui::control::k1, "-0.1");
        user.click(ui::control::corrected);
        seen.corrected = platform::windowPicture(windows[0]);
        seen.make = user.text(ui::control::make);
        // Read before the closing click, so this is the width the dialog announced, not one taken
        // from the finished document.
        seen.width = user.text(ui::control::canvasWidth);
        user.click(execute_ ? ui::control::execute : ui::control::cancel);
    }

    Seen seen;

private:
    bool execute_;
};

// Pixels of the picture that are not the background grey.
std::size_t paintedPixels(const platform::WindowPicture& picture)
{
    std::size_t painted = 0;
    // Three bytes make a pixel, and the bound skips an incomplete last triple. The bytes 128 128
    // 128 128 128 129 count as one painted pixel; an empty picture gives 0.
    for (std::size_t at = 0; at + 2 < picture.pixels.size(); at += 3)
        painted += !(picture.pixels[at] == 128 && picture.pixels[at + 1] == 128 && picture.pixels[at + 2] == 128);
    return painted;
}

Document gradientDocument(std::int32_t width, std::int32_t height)
{
    // For x 119, y 79, channel 2 the sum is 357 + 395 + 140 = 892, which wraps to 124.
    // Neighbouring channels lie 70 apart modulo 256, so no source pixel is the background grey.
    const auto sample = [](auto x, auto y, auto channel) { return (x * 3 + y * 5 + channel * 70) % 256; };
    return test_support::filledDocument(ImageMode::rgb, 8, width, height, sample);
}

class MainDialogPlugin : public test_support::LoadedPluginFolder {
protected:
    void TearDown() override
    {
        // run already clears the driver; this repeats it for a run left by an exception, since the
        // driver is a local of the test.
        platform::setDialogDriver(nullptr);
        LoadedPluginFolder::TearDown();
    }

    std::int32_t run(Document& document, TypingUser& user)
    {
        // The user is only borrowed and has to outlive the run.
        platform::setDialogDriver(&user);
        AutomationRunOptions options;
        options.playInfo = mxDialogDisplay;
        const std::int32_t result = runAutomation(services, plugins, *automation, document, options, report);
        platform::setDialogDriver(nullptr);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(report.leakedDescriptors, 0);
        EXPECT_EQ(report.heldSuites, 0);
        return result;
    }

    // Declared before configHome, whose initialiser reads it; destruction runs in reverse, so the
    // folder outlives the environment setting.
    const test_support::ScratchFolder settings;
    const test_support::ScopedEnvironment configHome{"XDG_CONFIG_HOME", settings.text()};
    AutomationReport report;
};

TEST_F(MainDialogPlugin, ExecuteCorrectsWithTheTypedCoefficientAfterBothPreviews)
{
    Document document = gradientDocument(120, 80);
    TypingUser user(true);
    ASSERT_EQ(run(document, user), mxNoError);
    EXPECT_TRUE(shownTexts().empty());

    // The filter's pictures were painted into the window; the corrected one is wider, for the
    // barrel correction grows the canvas.
    EXPECT_GT(paintedPixels(user.seen.original), 0u);
    // Equality means that the drawn rectangle is fully covered and nothing outside it is painted.
    EXPECT_EQ(paintedPixels(user.seen.original),
              static_cast<std::size_t>(user.seen.original.drawn.width) * user.seen.original.drawn.height);
    EXPECT_GT(user.seen.corrected.drawn.width, 0);
    EXPECT_NE(user.seen.corrected.pixels, user.seen.original.pixels);
    EXPECT_EQ(user.seen.make, "");  // a document without EXIF data

    // Previews, then the canvas and the correction.
    ASSERT_GE(report.plays.size(), 4u);
    // The first two and last two plays are indexed below, which is why at least four are required
    // above.
    EXPECT_EQ(report.plays[0].event, fourCC("MdxF"));
    EXPECT_EQ(report.plays[1].event, fourCC("MdxF"));
    EXPECT_EQ(report.plays[report.plays.size() - 2].event, fourCC("CnvS"));
    EXPECT_EQ(report.plays.back().event, fourCC("MdxF"));
    EXPECT_EQ(std::to_string(document.width), user.seen.width);
    EXPECT_GT(document.width, 120);
    ASSERT_TRUE(report.hasRecordedDescriptor);
    const DescriptorItem* k1 = findItem(report.recordedDescriptor, fourCC("paK1"));
    ASSERT_NE(k1, nullptr);
    // An exact comparison: a value rounded through float, about -0.10000000149, would fail it.
    EXPECT_EQ(k1->number, -0.1);
}

TEST_F(MainDialogPlugin, CancelLeavesTheDocumentAsItWas)
{
    const Document original = gradientDocument(60, 40);
    Document document = original;
    TypingUser user(false);
    EXPECT_EQ(run(document, user), mxUserCancelled);
    // Shows that the corrected preview had been painted before the cancel, so the unchanged
    // document is not just the result of a run that did nothing.
    EXPECT_GT(paintedPixels(user.seen.corrected), 0u);
    EXPECT_EQ(document.width, 60);
    EXPECT_EQ(document.pixels, original.pixels);
    EXPECT_FALSE(report.hasRecordedDescriptor);
    // With previews as the only permitted event, a canvas change fails here; an empty list of
    // plays would pass.
    for (const PlayRecord& play : report.plays)
        EXPECT_EQ(play.event, fourCC("MdxF"));
}

}  // namespace
}  // namespace maridex::editor
