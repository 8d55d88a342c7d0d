// What only the Win32 platform does: the registry as the settings store, UTF-16 at the system
// calls with the path limit, the shell's failure code, text colours through WM_CTLCOLORSTATIC,
// bordered child windows and message boxes closed for a driver.

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dialog_driver.h"
#include "platform/dialogs.h"
#include "platform/platform.h"
#include "platform/win32/win32_text.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace maridex::platform {
namespace {

// Checks the Win32 platform from both sides: a call goes through the platform's own functions, and
// the outcome is read back with plain system calls. The registry tests share a fixture that clears
// one test key before and after each test. The text and system tests need no state. The dialog
// test installs a driver whose script runs while runModalDialog is active, inspects the real
// windows, and ends the dialog by clicking OK.
constexpr const char* testKeyRoot = "Software\\Orvik\\MaridexPlatformTest";

class RegistryTest : public testing::Test {
protected:
    // A current user's registry of the test's own: the tests run in parallel.
    test_support::ScratchFolder folder;
    test_support::ScopedEnvironment scope{"XDG_CONFIG_HOME", folder.text()};

    // Clearing first matters when an earlier run ended before TearDown. The result is ignored
    // because the key is usually absent. The wide literal must name the same key as testKeyRoot,
    // or the tests would write outside what is cleared.
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Orvik\\MaridexPlatformTest"); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Orvik\\MaridexPlatformTest"); }

    // The default value's type and bytes as the registry holds them.
    static bool rawValue(const wchar_t* key, DWORD& type, std::string& bytes)
    {
        HKEY opened = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
            return false;
        DWORD size = 0;
        // Without a buffer the call reports just the type and size; the second call fills the
        // string sized from it. The W function returns the bytes of a string value as stored,
        // where the A function would convert them.
        RegQueryValueExW(opened, nullptr, nullptr, &type, nullptr, &size);
        bytes.assign(size, '\0');
        const LONG status = RegQueryValueExW(opened, nullptr, nullptr, &type,
                                             reinterpret_cast<BYTE*>(bytes.data()), &size);
        bytes.resize(size);
        RegCloseKey(opened);
        return status == ERROR_SUCCESS;
    }
};

TEST_F(RegistryTest, ValueIsTheUtf8BytesWithTheirTerminatorInTheKeyChain)
{
    const std::string key = std::string(testKeyRoot) + "\\Maridex\\LastFile";
    EXPECT_EQ(readSetting(key), std::nullopt);  // no key yet

    // This is 29 bytes of UTF-8, so at least 30 are expected in the registry with the terminator.
    // Stored as UTF-16 it would take 54, and the byte comparison below would fail.
    const std::string path = "C:\\Bilder\\Objektiv \xC3\xA4 \xE2\x82\xAC.mrd";
    ASSERT_TRUE(writeSetting(key, path));
    for (const wchar_t* level : {L"Software\\Orvik\\MaridexPlatformTest",
                                 L"Software\\Orvik\\MaridexPlatformTest\\Maridex",
                                 L"Software\\Orvik\\MaridexPlatformTest\\Maridex\\LastFile"}) {
        HKEY opened = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, level, 0, KEY_READ, &opened), ERROR_SUCCESS);
        // EXPECT lets the loop go on after a failed open so that each level is reported, which is
        // why the handle is tested before closing.
        if (opened)
            RegCloseKey(opened);
    }
    DWORD type = 0;
    std::string bytes;
    ASSERT_TRUE(rawValue(L"Software\\Orvik\\MaridexPlatformTest\\Maridex\\LastFile", type, bytes));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // The bytes as they are and their zero; the system may pad the value with more zeros.
    ASSERT_GE(bytes.size(), path.size() + 1);
    EXPECT_EQ(bytes.substr(0, path.size() + 1), path + std::string(1, '\0'));
    EXPECT_EQ(bytes.find_first_not_of('\0', path.size()), std::string::npos);
    EXPECT_EQ(readSetting(key), path);

    // An empty path is an empty string, still present.
    ASSERT_TRUE(writeSetting(key, ""));
    // An empty string differs from std::nullopt, which would mean that the value is missing.
    EXPECT_EQ(readSetting(key), std::string());
}

TEST_F(RegistryTest, MalformedKeyPathsAndOtherValueTypesAreRefused)
{
    EXPECT_FALSE(writeSetting("", "x"));
    // The doubled backslash leaves an empty name in the middle of the path, and the trailing one
    // below leaves an empty name at its end. The byte FF cannot occur in UTF-8, so that key has no
    // UTF-16 form.
    EXPECT_FALSE(writeSetting("Software\\\\Orvik", "x"));
    EXPECT_FALSE(writeSetting(std::string(testKeyRoot) + "\\bad\xFF", "x"));
    EXPECT_EQ(readSetting(std::string(testKeyRoot) + "\\"), std::nullopt);

    // A value that is not a string is not ours.
    HKEY key = nullptr;
    // Written to the key's default value, the same place rawValue finds a setting, so the type is
    // what makes the read fail.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Orvik\\MaridexPlatformTest\\Number", 0,
                              nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD number = 7;
    RegSetValueExW(key, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
    EXPECT_EQ(readSetting(std::string(testKeyRoot) + "\\Number"), std::nullopt);
}

TEST(Win32Text, PathsOverTheLimitAndMalformedTextAreRefused)
{
    // The system's limit of 260 counts the terminating zero, which leaves 259 units for the text.
    EXPECT_TRUE(win32::widenPath(std::string(259, 'a')).has_value());
    EXPECT_FALSE(win32::widenPath(std::string(260, 'a')).has_value());
    // 259 units of a character that takes 2 UTF-8 bytes, then one more.
    std::string wide;
    for (int i = 0; i < 259; ++i)
        wide += "\xC3\xA4";
    // The limit counts UTF-16 units, not bytes: these 518 bytes make 259 units and pass, while 520
    // bytes make 260 and fail.
    EXPECT_TRUE(win32::widenPath(wide).has_value());
    EXPECT_FALSE(win32::widenPath(wide + "\xC3\xA4").has_value());
    // The explicit length keeps the zero inside the string. Built from the pointer alone it would
    // be just "a", a valid path.
    EXPECT_FALSE(win32::widenPath(std::string("a\0b", 3)).has_value());
    EXPECT_FALSE(win32::widen("\xC3").has_value());
    EXPECT_FALSE(win32::widen("\xED\xA0\x80").has_value());  // an encoded surrogate
    EXPECT_FALSE(win32::narrow(std::wstring(1, static_cast<wchar_t>(0xD800))).has_value());
    // The second character lies above U+FFFF, so the wide string holds it as a surrogate pair,
    // which must become one sequence of four bytes and not two of three.
    EXPECT_EQ(win32::narrow(L"\u00E4\U0001F600"), "\xC3\xA4\xF0\x9F\x98\x80");
}

TEST(Win32System, ProcessorCountAndShellFailures)
{
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    EXPECT_EQ(processorCount(), static_cast<std::int32_t>(info.dwNumberOfProcessors));
    // The shell's code of 32 or less is a failure.
    EXPECT_FALSE(shellOpen("C:\\no\\such\\folder\\file.mrd"));
    EXPECT_FALSE(shellOpen(""));
    EXPECT_FALSE(shellOpen("-h"));
    EXPECT_FALSE(shellOpen("\xFF"));
}

constexpr std::int32_t redField = 100;
constexpr std::int32_t messageButton = 101;
// The edit field is read-only for a reason: such a field asks its parent for colours with
// WM_CTLCOLORSTATIC, while an editable one sends WM_CTLCOLOREDIT.
constexpr DialogControl controls[] = {
    {redField, ControlKind::edit, "1234", 4, 4, 40, 12, styleGroup | styleReadOnly},
    {messageButton, ControlKind::button, "Say", 4, 20, 40, 14, styleGroup},
    {dialogResultOk, ControlKind::defaultButton, "OK", 50, 4, 40, 14, styleGroup},
};
constexpr DialogTemplate dialogTemplate = {950, "Win32", 120, 60, "MS Sans Serif", 8, controls};

class Speaker : public DialogProcedure {
public:
    int said = 0;
    void command(Window dialog, std::int32_t controlId, Notification notification) override
    {
        if (notification != Notification::clicked)
            return;
        if (controlId == messageButton) {
            showMessageBox(dialog, "Orvik Maridex", "Hello");
            // Counted after showMessageBox returns, so a count of one proves that the box was
            // opened and closed again.
            ++said;
        } else if (controlId == dialogResultOk) {
            endDialog(dialog, dialogResultOk);
        }
    }
};

class Script : public DialogDriver {
public:
    // Must be set before the dialog runs, since calling an empty std::function throws.
    std::function<void(DialogUser&)> script;
    void drive(DialogUser& user) override { script(user); }
};

void paintNothing(void*, Window, Painter&) {}

TEST(Win32Dialogs, ColoursBordersAndMessageBoxes)
{
    Script driver;
    DialogDriver* previous = setDialogDriver(&driver);
    Speaker procedure;
    driver.script = [&](DialogUser& user) {
        HWND dialog = reinterpret_cast<HWND>(user.window());
        HWND field = GetDlgItem(dialog, redField);
        ASSERT_NE(field, nullptr);
        HDC context = GetDC(field);
        const auto colourAsked = [&] {
            // A device context keeps its last text colour, so it is first set to a value no check
            // expects. Otherwise the red from the first request would still be there after the
            // colour is removed.
            SetTextColor(context, RGB(1, 2, 3));
            return SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(context),
                                reinterpret_cast<LPARAM>(field));
        };
        setControlTextColour(user.window(), redField, Colour{200, 0, 0});
        // The reply to this message is a brush handle; zero would mean that the dialog left the
        // message to default handling.
        EXPECT_NE(colourAsked(), 0);
        EXPECT_EQ(GetTextColor(context), RGB(200, 0, 0));
        EXPECT_EQ(user.textColour(redField), (Colour{200, 0, 0}));
        setControlTextColour(user.window(), redField, std::nullopt);
        colourAsked();
        EXPECT_NE(GetTextColor(context), RGB(200, 0, 0));
        ReleaseDC(field, context);

        // The address of paintNothing serves twice: as the paint function and to find the module
        // that the class belongs to.
        const WindowClass windowClass = {"Win32 Test Picture",
                                         moduleContaining(reinterpret_cast<const void*>(&paintNothing)),
                                         &paintNothing};
        ASSERT_TRUE(registerWindowClass(windowClass));
        Window child = createChildWindow(user.window(), "Win32 Test Picture", {2, 3, 40, 30}, true, nullptr);
        ASSERT_NE(child, nullptr);
        // The client area is the place asked for, the border round it.
        RECT client{};
        GetClientRect(reinterpret_cast<HWND>(child), &client);
        // The two corners are mapped as two points, from the child's client area to the dialog's:
        // (0,0) and (40,30) should become (2,3) and (42,33).
        MapWindowPoints(reinterpret_cast<HWND>(child), dialog, reinterpret_cast<POINT*>(&client), 2);
        EXPECT_EQ(client.left, 2);
        EXPECT_EQ(client.top, 3);
        EXPECT_EQ(client.right - client.left, 40);
        EXPECT_EQ(client.bottom - client.top, 30);
        RECT frame{};
        GetWindowRect(reinterpret_cast<HWND>(child), &frame);
        // GetWindowRect gives screen coordinates, and a null source window stands for the screen.
        // The outer frame must start left of 2 and be wider than 40, which shows that the border
        // was added outside the requested area.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&frame), 2);
        EXPECT_LT(frame.left, 2);
        EXPECT_GT(frame.right - frame.left, 40);
        const WindowPicture picture = windowPicture(child);
        EXPECT_EQ(picture.width, 40);
        EXPECT_EQ(picture.height, 30);

        // The box is shown for real and closed as the user would.
        EXPECT_TRUE(user.click(messageButton));
        EXPECT_EQ(procedure.said, 1);
        // Has to come last: the click reaches endDialog, which lets runModalDialog return
        // dialogResultOk.
        EXPECT_TRUE(user.click(dialogResultOk));
    };
    EXPECT_EQ(runModalDialog(dialogTemplate, nullptr, procedure), dialogResultOk);
    // The driver is a local object, so the previous one is put back before it goes out of scope.
    setDialogDriver(previous);
}

}  // namespace
}  // namespace maridex::platform
