// Each built plug-in carries its own platform. Loaded by a host that does not connect it, it
// needs no library of ours and shows the system's own message box; loaded by the editor's
// loader, its dialogs, message boxes, shell open and timers go through the hooks that the host
// installs, even when they are installed after loading.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/four_cc.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"
#include "editor/host/automation_host.h"
#include "editor/files/document.h"
#include "editor/host/plugin_loader.h"
#include "host/api/mx_filter.h"
#include "platform/dialog_driver.h"
#include "platform/platform.h"
#include "ui/main_dialog.h"

namespace maridex::editor {
namespace {

using test_support::fourCC;

std::string narrowed(const wchar_t* text)
{
    std::string out;
    for (; *text; ++text)
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

// Message boxes that reach the screen: noted (caption and text) and closed with OK by a timer
// of the thread that shows them. The platform's own dialogs are left to their driver; one that
// nobody answers for five seconds is noted as "unanswered" and closed.
struct ScreenBoxes {
    static inline std::vector<std::string> seen;
    static inline int ticks = 0;

    static BOOL CALLBACK closeOne(HWND window, LPARAM)
    {
        wchar_t name[16] = {};
        if (GetClassNameW(window, name, 16) <= 0 || std::wstring(name) != L"#32770" || !IsWindowVisible(window))
            return TRUE;
        wchar_t caption[128] = {};
        GetWindowTextW(window, caption, 128);
        if (GetPropW(window, L"MaridexDialog") != nullptr) {
            if (ticks < 100)
                return TRUE;
            seen.push_back("unanswered: " + narrowed(caption));
            PostMessageW(window, WM_CLOSE, 0, 0);
            return FALSE;
        }
        wchar_t text[512] = {};
        GetDlgItemTextW(window, 0xFFFF, text, 512);
        seen.push_back(narrowed(caption) + ": " + narrowed(text));
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
        return FALSE;
    }

    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD)
    {
        ++ticks;
        EnumThreadWindows(GetCurrentThreadId(), closeOne, 0);
    }

    ScreenBoxes() : timer(SetTimer(nullptr, 0, 50, tick))
    {
        seen.clear();
        ticks = 0;
    }
    ~ScreenBoxes() { KillTimer(nullptr, timer); }

    UINT_PTR timer;
};

struct HostHooks {
    std::vector<std::string> messages;
    std::vector<std::string> opened;

    static void sink(void* context, void*, const char* caption, const char* text)
    {
        static_cast<HostHooks*>(context)->messages.push_back(std::string(caption) + ": " + text);
    }
    static bool open(void* context, const char* address)
    {
        static_cast<HostHooks*>(context)->opened.push_back(address);
        return false;  // as when no program takes the address
    }
};

// The filter's about box from a copy of the plug-in that nobody connects.
TEST(PluginPlatformConnection, AnUnconnectedPluginUsesTheSystemAndNoLibraryOfOurs)
{
    const test_support::ScratchFolder folder;
    const std::filesystem::path lone = std::filesystem::path(folder.text()) / "OrvikMaridexFilter.8bf";
    std::filesystem::copy_file(std::filesystem::path(MARIDEX_PLUGIN_FOLDER) / "OrvikMaridexFilter.8bf", lone);

    // The host's hooks are all set; the plug-in's own copy must not see them.
    HostHooks hooks;
    const platform::MessageSink previousSink = platform::setMessageSink(&HostHooks::sink, &hooks);
    HMODULE module = LoadLibraryW(lone.wstring().c_str());
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
    EXPECT_EQ(GetModuleHandleW(L"libmaridex_platform.dll"), nullptr);
    EXPECT_NE(GetProcAddress(module, "MaridexConnectPlatform"), nullptr);
    const auto entry = reinterpret_cast<MxFilterEntry>(reinterpret_cast<void*>(GetProcAddress(module, "PluginMain")));
    ASSERT_NE(entry, nullptr);

    MxAboutRecord about{};
    about.header.size = sizeof about;
    about.header.version = MX_ABOUT_RECORD_VERSION;
    intptr_t data = 0;
    std::int16_t result = 0;
    {
        ScreenBoxes screen;
        entry(mxFilterSelectorAbout, &about, &data, &result);
        ASSERT_EQ(ScreenBoxes::seen.size(), 1u);
        EXPECT_EQ(ScreenBoxes::seen[0].rfind("Orvik Maridex Filter: Orvik Maridex Filter 1.3.7", 0), 0u)
            << ScreenBoxes::seen[0];
    }
    EXPECT_TRUE(hooks.messages.empty());
    platform::setMessageSink(previousSink, nullptr);
    FreeLibrary(module);
}

// The automation plug-in's main dialog through the editor's loader: the driver, the message sink
// and the shell-open handler are installed only after loading.
class ConnectedPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugins = loadPluginFolder(MARIDEX_PLUGIN_FOLDER);
        automation = findPluginByEvent(plugins, fourCC("MdxA"));
        ASSERT_NE(automation, nullptr);
        previousSink = platform::setMessageSink(&HostHooks::sink, &hooks);
        previousShellOpen = platform::setShellOpenHandler(&HostHooks::open, &hooks);
    }

    void TearDown() override
    {
        platform::setDialogDriver(nullptr);
        platform::setShellOpenHandler(previousShellOpen, nullptr);
        platform::setMessageSink(previousSink, nullptr);
        for (auto& plugin : plugins.plugins)
            releasePluginState(services, *plugin);
        unloadPlugins(plugins);
    }

    // Runs the automation plug-in with its dialog on a small RGB document.
    std::int32_t runWithDialog(Document& document)
    {
        std::string problem;
        EXPECT_TRUE(shapeDocument(document, ImageMode::rgb, 8, 40, 30, 0, problem)) << problem;
        AutomationRunOptions options;
        options.playInfo = mxDialogDisplay;
        AutomationReport report;
        return runAutomation(services, plugins, *automation, document, options, report);
    }

    const test_support::ScratchFolder settings;
    const test_support::ScopedEnvironment configHome{"XDG_CONFIG_HOME", settings.text()};
    HostServices services;
    PluginSet plugins;
    LoadedPlugin* automation = nullptr;
    HostHooks hooks;
    platform::MessageSink previousSink = nullptr;
    platform::ShellOpenHandler previousShellOpen = nullptr;
};

class WebThenCancel final : public platform::DialogDriver {
public:
    void drive(platform::DialogUser& user) override
    {
        ++dialogs;
        caption = user.caption();
        // The plug-in's preview window and bitmaps, read by this program's copy of the platform.
        const std::vector<platform::Window> children = user.childWindows();
        if (!children.empty())
            preview = platform::windowPicture(children.front());
        orientation = platform::bitmapPixels(user.bitmap(ui::control::orientation));
        const std::int64_t before = platform::virtualTime();
        user.wait(250);
        waited = platform::virtualTime() - before;
        user.click(ui::control::web);
        user.click(ui::control::cancel);
    }

    int dialogs = 0;
    std::string caption;
    platform::WindowPicture preview;
    platform::BitmapPixels orientation;
    std::int64_t waited = -1;
};

TEST_F(ConnectedPlugin, TheDialogAndItsMessagesReachTheHostsHooks)
{
    WebThenCancel user;
    platform::setDialogDriver(&user);
    Document document;
    std::int32_t result = 0;
    {
        ScreenBoxes screen;
        result = runWithDialog(document);
        EXPECT_TRUE(ScreenBoxes::seen.empty()) << ScreenBoxes::seen.front();
    }
    EXPECT_EQ(result, mxUserCancelled);
    EXPECT_EQ(user.dialogs, 1);
    EXPECT_FALSE(user.caption.empty());
    EXPECT_GT(user.preview.width, 0);
    EXPECT_EQ(user.preview.pixels.size(), static_cast<std::size_t>(user.preview.width) * user.preview.height * 3u);
    EXPECT_GT(user.orientation.width, 0);
    EXPECT_EQ(user.orientation.pixels.size(),
              static_cast<std::size_t>(user.orientation.width) * user.orientation.height * 3u);
    EXPECT_EQ(user.waited, 250) << "the plug-in's timers run on the host's clock";
    ASSERT_EQ(hooks.opened.size(), 1u);
    EXPECT_EQ(hooks.opened[0].rfind("https://", 0), 0u) << hooks.opened[0];
    EXPECT_EQ(hooks.messages, std::vector<std::string>{"Orvik Maridex: Could not open web page"});
}

class ThrowingUser final : public platform::DialogDriver {
public:
    void drive(platform::DialogUser&) override
    {
        ++dialogs;
        throw std::runtime_error("the test's user gives up");
    }

    int dialogs = 0;
};

// What the host's driver throws stays on the host's side: the plug-in's dialog is cancelled.
TEST_F(ConnectedPlugin, ADriverThatThrowsCancelsThePluginsDialog)
{
    ThrowingUser user;
    platform::setDialogDriver(&user);
    Document document;
    EXPECT_EQ(runWithDialog(document), mxUserCancelled);
    EXPECT_EQ(user.dialogs, 1);
    EXPECT_EQ(document.width, 40);
    EXPECT_TRUE(hooks.messages.empty());
}

}  // namespace
}  // namespace maridex::editor
