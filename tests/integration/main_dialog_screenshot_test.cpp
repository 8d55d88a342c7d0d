// The built automation plug-in's main dialog on the screen: the corrected preview with the
// crosshair, copied from the screen into a DIB, checked and kept as main_dialog.png in the build
// folder.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"
#include "editor/host/automation_host.h"
#include "editor/files/document.h"
#include "editor/files/image_files.h"
#include "editor/host/plugin_loader.h"
#include "platform/dialog_driver.h"
#include "platform/platform.h"
#include "ui/dialog_templates.h"
#include "ui/main_dialog.h"

namespace maridex::editor {
namespace {

// Self-contained copy of what was on the screen: the rectangles are relative to the window's
// top-left corner, so they index straight into pixels, and nothing in it refers to a live window.
struct Screenshot {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;  // blue, green, red, rows top down, packed
    RECT client = {};                  // the dialog's client area within the picture
    RECT preview = {};                 // the preview window within the picture
    RECT expected = {};                // the client area that 615 x 270 dialog units make
};

// The dialog's window as it stands on the screen, into a 24-bit top-down DIB.
Screenshot capture(HWND dialog, HWND preview)
{
    Screenshot shot;
    RECT window{};
    // Screen coordinates of the whole window, frame and title included; the corner is subtracted
    // from the other rectangles further down.
    GetWindowRect(dialog, &window);
    shot.width = window.right - window.left;
    shot.height = window.bottom - window.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = shot.width;
    // A negative height makes the DIB top-down, so row 0 in memory is the top row of the window.
    info.bmiHeader.biHeight = -shot.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section)
        return shot;
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, section);
    // The window DC, unlike a client DC, starts at the frame's corner, so copying from (0, 0)
    // matches the size taken from the window rectangle.
    HDC screen = GetWindowDC(dialog);
    BitBlt(memory, 0, 0, shot.width, shot.height, screen, 0, 0, SRCCOPY);
    ReleaseDC(dialog, screen);
    // GDI may batch its calls; the copy has to be finished before the bits are read directly
    // through the pointer.
    GdiFlush();
    const std::size_t packed = static_cast<std::size_t>(shot.width) * 3;
    // DIB rows are padded to a multiple of 4 bytes. A width of 101 gives 303 packed bytes and a
    // stride of 304, so the rows are copied one at a time to drop the padding.
    const std::size_t stride = (packed + 3) & ~std::size_t{3};
    shot.pixels.resize(packed * static_cast<std::size_t>(shot.height));
    for (std::size_t row = 0; row < static_cast<std::size_t>(shot.height); ++row)
        std::memcpy(shot.pixels.data() + row * packed, static_cast<std::uint8_t*>(bits) + row * stride,
                    packed);
    // The section must be selected out of the DC before it can be deleted.
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(section);

    // Places relative to the window's top-left corner.
    const auto relative = [&](HWND of, bool clientArea) {
        RECT place{};
        if (clientArea) {
            GetClientRect(of, &place);
            // A client rectangle starts at (0, 0) of its own window. Treating it as two points
            // maps both corners to screen coordinates.
            MapWindowPoints(of, nullptr, reinterpret_cast<POINT*>(&place), 2);
        } else {
            GetWindowRect(of, &place);
        }
        // With the window at (100, 50), a client corner at (108, 81) on the screen becomes (8, 31)
        // in the picture.
        OffsetRect(&place, -window.left, -window.top);
        return place;
    };
    shot.client = relative(dialog, true);
    shot.preview = relative(preview, true);
    // Still in dialog units here; MapDialogRect converts them in place to pixels using the
    // dialog's own font. Left and top are 0, so right and bottom end up as the width and height.
    shot.expected = {0, 0, ui::mainDialogTemplate().width, ui::mainDialogTemplate().height};
    MapDialogRect(dialog, &shot.expected);
    return shot;
}

// Sets the dialog up, copies it while it is still open, then cancels. The test reads the members
// after the plug-ins have been unloaded.
class ScreenshotUser final : public platform::DialogDriver {
public:
    void drive(platform::DialogUser& user) override
    {
        const std::vector<platform::Window> windows = user.childWindows();
        ASSERT_EQ(windows.size(), 1u);
        user.replaceText(ui::control::k1, "-0.05");
        user.wait(400);
        // A click toggles the box, so it is clicked only when clear; an unconditional click would
        // switch off a crosshair that was already on.
        if (!user.checked(ui::control::crosshair))
            user.click(ui::control::crosshair);
        user.click(ui::control::corrected);
        user.wait(0);
        crosshair = user.checked(ui::control::crosshair);
        HWND dialog = reinterpret_cast<HWND>(user.window());
        // Raises the window without moving or resizing it, so that other windows do not cover what
        // is copied from the screen.
        SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        // RDW_UPDATENOW has the dialog and its children repainted before the call returns, so the
        // copy does not catch a pending paint.
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        user.wait(0);
        // Both records are taken from the same state of the window, with no click between them, so
        // the test can compare them.
        shot = capture(dialog, reinterpret_cast<HWND>(windows[0]));
        picture = platform::windowPicture(windows[0]);
        user.click(ui::control::cancel);
    }

    Screenshot shot;
    platform::WindowPicture picture;
    bool crosshair = false;
};

Document gradientDocument(std::int32_t width, std::int32_t height)
{
    Document document;
    std::string problem;
    // The document needs its size before samples are set. EXPECT is used because the function
    // returns a value.
    EXPECT_TRUE(shapeDocument(document, ImageMode::rgb, 8, width, height, 0, problem)) << problem;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            for (std::int32_t channel = 0; channel < 3; ++channel)
                document.setSample(x, y, channel, static_cast<std::uint32_t>((x * 3 + y * 5 + channel * 70) % 256));
    return document;
}

TEST(MainDialogScreenshot, CorrectedPreviewWithCrosshairFillsThePreviewAndTheDialogHasItsSize)
{
    // The scratch settings are in place before the plug-ins are loaded and stay until the end of
    // the test.
    const test_support::ScratchFolder settings;
    const test_support::ScopedEnvironment configHome{"XDG_CONFIG_HOME", settings.text()};
    PluginSet plugins = loadPluginFolder(MARIDEX_PLUGIN_FOLDER);
    LoadedPlugin* automation = findPluginByEvent(plugins, MX_FOURCC('M', 'd', 'x', 'A'));
    ASSERT_NE(automation, nullptr);
    HostServices services;
    AutomationReport report;
    Document document = gradientDocument(160, 120);
    ScreenshotUser user;
    platform::DialogDriver* previous = platform::setDialogDriver(&user);
    AutomationRunOptions options;
    options.playInfo = mxDialogDisplay;
    // Not an ASSERT: the driver must be restored and the plug-ins released even when the result is
    // wrong.
    EXPECT_EQ(runAutomation(services, plugins, *automation, document, options, report), mxUserCancelled);
    platform::setDialogDriver(previous);
    // Each plug-in's state is released while its module is still loaded; unloading comes last.
    for (auto& plugin : plugins.plugins)
        releasePluginState(services, *plugin);
    unloadPlugins(plugins);

    const Screenshot& shot = user.shot;
    // The width is still 0 if the user's script stopped before the capture.
    ASSERT_GT(shot.width, 0);
    EXPECT_TRUE(user.crosshair);
    // The dialog has the size of its template.
    EXPECT_EQ(shot.client.right - shot.client.left, shot.expected.right);
    EXPECT_EQ(shot.client.bottom - shot.client.top, shot.expected.bottom);

    // The preview area shows the picture: neither blank nor all grey, with many colours.
    std::size_t painted = 0;
    std::set<std::uint32_t> colours;
    for (std::int32_t y = shot.preview.top; y < shot.preview.bottom; ++y) {
        for (std::int32_t x = shot.preview.left; x < shot.preview.right; ++x) {
            const std::uint8_t* pixel = shot.pixels.data() + (static_cast<std::size_t>(y) * shot.width + x) * 3;
            // Blue is the low byte: the bytes 10, 20, 30 in hex become 0x302010. The background
            // grey has three equal bytes, so the order does not affect the comparison with it.
            const std::uint32_t colour = pixel[0] | pixel[1] << 8 | pixel[2] << 16;
            colours.insert(colour);
            painted += colour != 0x808080u;
        }
    }
    const auto area = static_cast<std::size_t>(shot.preview.right - shot.preview.left) *
                      static_cast<std::size_t>(shot.preview.bottom - shot.preview.top);
    // An empty preview rectangle would make the share of painted pixels meaningless.
    ASSERT_GT(area, 0u);
    // More than a quarter has to be painted: over 30000 pixels for a 400 by 300 preview. The rest
    // may be grey background around the picture.
    EXPECT_GT(painted, area / 4);
    EXPECT_GT(colours.size(), 64u);
    // What the screen shows of the preview is what the window painted.
    EXPECT_EQ(user.picture.width, shot.preview.right - shot.preview.left);
    EXPECT_GT(user.picture.drawn.width, 0);

    Document image;
    std::string problem;
    ASSERT_TRUE(shapeDocument(image, ImageMode::rgb, 8, shot.width, shot.height, 0, problem)) << problem;
    // The capture stores blue first while the document takes red as channel 0, so the offset is 2
    // - channel: red reads byte 2, green byte 1, blue byte 0.
    for (std::int32_t y = 0; y < shot.height; ++y)
        for (std::int32_t x = 0; x < shot.width; ++x)
            for (std::int32_t channel = 0; channel < 3; ++channel)
                image.setSample(x, y, channel,
                                shot.pixels[(static_cast<std::size_t>(y) * shot.width + x) * 3 + 2 - channel]);
    const std::string path = std::string(MARIDEX_SCREENSHOT_FOLDER) + "/main_dialog.png";
    std::error_code ignored;
    // Removed first, so that a failed write does not leave an old picture looking like this run's.
    // The error is ignored because the file may not exist.
    std::filesystem::remove(path, ignored);  // the picture of an earlier run
    EXPECT_TRUE(writeImageFile(path, image, problem)) << problem;
}

}  // namespace
}  // namespace maridex::editor
