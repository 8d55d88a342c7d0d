// The system paths that only a user reaches: with no dialog driver and no message sink, the
// platform's message box, open-file dialog, dialog timers and shell open are the system's own.
// The tests act as that user from the same thread: a thread timer ticks inside the system's
// modal loop, finds the window in front, reads what it shows and answers it as a user would.

#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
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

std::wstring textOf(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(std::max(GetWindowTextW(window, text.data(), length + 1), 0)));
    return text;
}

std::wstring classOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::string utf8(const std::wstring& text)
{
    return win32::narrow(text).value_or("<not UTF-16>");
}

// The window's children as "id class 'text'" lines, for failure messages.
std::string describe(HWND window)
{
    std::ostringstream out;
    out << "window '" << utf8(textOf(window)) << "':";
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        out << "\n  " << GetDlgCtrlID(child) << " " << utf8(classOf(child)) << " '"
            << utf8(textOf(child)) << "'" << (IsWindowVisible(child) ? "" : " hidden");
    return out.str();
}

// Acts as the user of this thread's modal windows from inside their loops. Every tick hands the
// window in front (the visible, enabled dialog-class window of this thread) to the next step,
// which returns whether it is done; a step that is not done gets the front window again on the
// next tick. After the time limit the windows are cancelled, then ended, so that a test fails
// instead of hanging.
class ThreadUser {
public:
    using Step = std::function<bool(HWND front)>;

    explicit ThreadUser(std::vector<Step> steps) : steps_(std::move(steps))
    {
        current = this;
        started_ = GetTickCount64();
        timer_ = SetTimer(nullptr, 0, 20, tick);
        EXPECT_NE(timer_, 0u);
    }
    ~ThreadUser()
    {
        KillTimer(nullptr, timer_);
        current = nullptr;
    }
    ThreadUser(const ThreadUser&) = delete;
    ThreadUser& operator=(const ThreadUser&) = delete;

    // Every step done, in time.
    bool finished() const { return next_ == steps_.size() && !timedOut_; }

private:
    static constexpr ULONGLONG timeLimit = 60000;

    static HWND frontWindow()
    {
        HWND front = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), findFront, reinterpret_cast<LPARAM>(&front));
        return front;
    }

    static BOOL CALLBACK findFront(HWND window, LPARAM found)
    {
        if (classOf(window) == L"#32770" && IsWindowVisible(window) && IsWindowEnabled(window)) {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }

    // Cancels every dialog of the thread, or with `hard` ends it.
    static BOOL CALLBACK giveUp(HWND window, LPARAM hard)
    {
        if (classOf(window) == L"#32770") {
            if (hard)
                EndDialog(window, IDCANCEL);
            else
                PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        }
        return TRUE;
    }

    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD)
    {
        ThreadUser* user = current;
        // A step's action may run a loop of its own; that loop's ticks wait for the step.
        if (!user || user->busy_)
            return;
        user->busy_ = true;
        user->act();
        user->busy_ = false;
    }

    void act()
    {
        const ULONGLONG elapsed = GetTickCount64() - started_;
        if (elapsed > timeLimit) {
            if (!timedOut_)
                ADD_FAILURE() << "no answer in time; steps done: " << next_;
            timedOut_ = true;
            EnumThreadWindows(GetCurrentThreadId(), giveUp, elapsed > timeLimit + 2000);
            return;
        }
        if (next_ == steps_.size())
            return;
        if (HWND front = frontWindow(); front && steps_[next_](front))
            ++next_;
    }

    static inline ThreadUser* current = nullptr;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    UINT_PTR timer_ = 0;
    ULONGLONG started_ = 0;
    bool busy_ = false;
    bool timedOut_ = false;
};

// Clicks a button of `window` as the user would. The click is posted: what it opens runs its
// loop after the step, where the next ticks reach it.
bool press(HWND window, int buttonId)
{
    HWND button = GetDlgItem(window, buttonId);
    EXPECT_NE(button, nullptr) << describe(window);
    if (!button)
        return false;
    PostMessageW(button, BM_CLICK, 0, 0);
    return true;
}

// The system's own message boxes and dialogs, with nothing of ours in front of them.
class SystemPathsTest : public testing::Test {
protected:
    void SetUp() override
    {
        previousDriver_ = setDialogDriver(nullptr);
        previousSink_ = setMessageSink(nullptr, nullptr);
    }
    void TearDown() override
    {
        setMessageSink(previousSink_, nullptr);
        setDialogDriver(previousDriver_);
    }

private:
    DialogDriver* previousDriver_ = nullptr;
    MessageSink previousSink_ = nullptr;
};

// The static text of a message box: its only static control that shows text.
std::wstring messageText(HWND box)
{
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (classOf(child) == L"Static" && !(GetWindowLongW(child, GWL_STYLE) & SS_ICON) &&
            GetWindowTextLengthW(child) > 0)
            return textOf(child);
    return std::wstring();
}

enum class Owner { none, window, destroyedWindow };

struct MessageBoxCase {
    const char* name;
    Owner owner;
    const char* caption;
    const char* text;
    std::wstring shownCaption;
    std::wstring shownText;
};

TEST_F(SystemPathsTest, MessageBoxShowsItsTextsOverItsOwnerUntilOk)
{
    const MessageBoxCase cases[] = {
        {"plain, owned", Owner::window, "Orvik Maridex", "Profile saved.", L"Orvik Maridex",
         L"Profile saved."},
        {"non-ASCII, no owner", Owner::none, "Objektiv \xC3\xA4", "50 mm \xE2\x82\xAC \xF0\x9F\x98\x80",
         L"Objektiv \u00E4", L"50 mm \u20AC \U0001F600"},
        // A closed owner is no owner: the box still shows.
        {"malformed, closed owner", Owner::destroyedWindow, "Bad \xFF", "Text \xC3",
         L"Bad \uFFFD", L"Text \uFFFD"},
    };
    for (const MessageBoxCase& test : cases) {
        SCOPED_TRACE(test.name);
        HWND owner = nullptr;
        if (test.owner != Owner::none) {
            owner = CreateWindowExW(0, L"STATIC", L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                                    10, 200, 100, nullptr, nullptr, nullptr, nullptr);
            ASSERT_NE(owner, nullptr);
            if (test.owner == Owner::destroyedWindow)
                DestroyWindow(owner);
        }
        HWND shownBox = nullptr;
        ThreadUser user({[&](HWND box) {
            shownBox = box;
            EXPECT_EQ(textOf(box), test.shownCaption) << describe(box);
            EXPECT_EQ(messageText(box), test.shownText) << describe(box);
            if (test.owner == Owner::window) {
                EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
                EXPECT_FALSE(IsWindowEnabled(owner));  // modal over its owner
            } else {
                EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
            }
            return press(box, IDOK);
        }});
        showMessageBox(owner, test.caption, test.text);
        EXPECT_TRUE(user.finished());
        EXPECT_NE(shownBox, nullptr);
        EXPECT_FALSE(IsWindow(shownBox));
        if (test.owner == Owner::window) {
            EXPECT_TRUE(IsWindowEnabled(owner));
            DestroyWindow(owner);
        }
    }
}


// A dialog of ours with no driver: its one-shot timers are the system's.
constexpr std::int32_t timerId = 17;
constexpr std::int32_t followId = 18;
constexpr std::int32_t killedId = 19;
constexpr DialogControl timerControls[] = {
    {dialogResultOk, ControlKind::defaultButton, "OK", 4, 4, 40, 14, styleGroup},
};
constexpr DialogTemplate timerTemplate = {960, "Timers", 80, 30, "MS Sans Serif", 8, timerControls};

// Sets `timerId` and a timer it kills at once; when `timerId` fires, sets `followId`, which
// ends the dialog.
class TimerProcedure : public DialogProcedure {
public:
    std::vector<std::int32_t> fired;
    ULONGLONG started = 0;
    ULONGLONG firstAfter = 0;
    bool setAfterEnd = true;
    Window dialog = nullptr;

    void init(Window window) override
    {
        dialog = window;
        started = GetTickCount64();
        EXPECT_TRUE(setTimer(window, killedId, 10));
        EXPECT_TRUE(setTimer(window, timerId, 200));
        killTimer(window, killedId);
    }
    void timer(Window window, std::int32_t id) override
    {
        fired.push_back(id);
        if (id == timerId) {
            firstAfter = GetTickCount64() - started;
            // Long enough that a repeating timer 17 would fire again first.
            EXPECT_TRUE(setTimer(window, followId, 500));
        } else if (id == followId) {
            endDialog(window, dialogResultOk);
            setAfterEnd = setTimer(window, timerId, 10);
        }
    }
};

TEST_F(SystemPathsTest, DialogTimersFireOnceAfterTheirDelayAndKilledOnesNever)
{
    TimerProcedure procedure;
    // Only a guard: the dialog waits for its timers, not for the user.
    ThreadUser user({});
    EXPECT_EQ(runModalDialog(timerTemplate, nullptr, procedure), dialogResultOk);
    EXPECT_TRUE(user.finished());
    EXPECT_EQ(procedure.fired, (std::vector<std::int32_t>{timerId, followId}));
    // The system may round a delay down to its tick, never to nothing.
    EXPECT_GE(procedure.firstAfter, 150u);
    EXPECT_FALSE(procedure.setAfterEnd);
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(procedure.dialog)));
}

BOOL CALLBACK findEdit(HWND window, LPARAM found)
{
    if (classOf(window) != L"Edit")
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The file name field of the open-file dialog: the edit inside its combo box, or its edit.
HWND fileNameField(HWND dialog)
{
    HWND edit = nullptr;
    if (HWND combo = GetDlgItem(dialog, cmb13))
        EnumChildWindows(combo, findEdit, reinterpret_cast<LPARAM>(&edit));
    return edit ? edit : GetDlgItem(dialog, edt1);
}

std::vector<std::wstring> filterLabels(HWND dialog)
{
    HWND combo = GetDlgItem(dialog, cmb1);
    std::vector<std::wstring> labels;
    const LRESULT count = combo ? SendMessageW(combo, CB_GETCOUNT, 0, 0) : 0;
    for (LRESULT index = 0; index < count; ++index) {
        const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
        std::wstring label(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
        SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(label.data()));
        label.resize(static_cast<std::size_t>(std::max<LRESULT>(length, 0)));
        labels.push_back(label);
    }
    return labels;
}

// Types `path` into the file name field and presses Open.
ThreadUser::Step typeAndOpen(std::wstring path)
{
    return [path](HWND dialog) {
        HWND field = fileNameField(dialog);
        EXPECT_NE(field, nullptr) << describe(dialog);
        if (!field)
            return press(dialog, IDCANCEL);
        SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
        return press(dialog, IDOK);
    };
}

// A temporary folder with its path in UTF-16 and backslashes.
class FileDialogTest : public SystemPathsTest {
protected:
    std::wstring folder() const
    {
        return std::filesystem::path(temporary_.text()).make_preferred().wstring();
    }
    std::wstring makeFile(const std::wstring& name) const
    {
        const std::wstring path = folder() + L"\\" + name;
        std::ofstream(std::filesystem::path(path)) << "x";
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(path)));
        return path;
    }

private:
    test_support::ScratchFolder temporary_;
};

TEST_F(FileDialogTest, ShowsTheRequestAndGivesTheTypedPathAsUtf8)
{
    std::filesystem::create_directory(std::filesystem::path(folder() + L"\\Lenses"));
    const std::wstring chosen = makeFile(L"Lenses\\Objektiv \u00E4 \u20AC.mrd");
    OpenFileRequest request;
    request.title = "Open a lens profile \xC3\xA4";
    request.filters = {{"Maridex files (*.mrd)", "*.mrd"}, {"All files (*.*)", "*.*"}};
    request.selectedFilter = 1;
    request.initialPath = utf8(folder() + L"\\start.mrd");
    request.options = openFilePathMustExist | openFileFileMustExist | openFileHideReadOnly;
    wchar_t before[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, before);

    ThreadUser user({
        [&](HWND dialog) {
            EXPECT_EQ(textOf(dialog), L"Open a lens profile \u00E4");
            EXPECT_EQ(filterLabels(dialog),
                      (std::vector<std::wstring>{L"Maridex files (*.mrd)", L"All files (*.*)"}))
                << describe(dialog);
            EXPECT_EQ(SendDlgItemMessageW(dialog, cmb1, CB_GETCURSEL, 0, 0), 1);
            EXPECT_EQ(textOf(fileNameField(dialog)), L"start.mrd") << describe(dialog);
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, chx1))) << describe(dialog);
            return true;
        },
        // Into the folder first, then the bare name, which the dialog puts in that folder.
        typeAndOpen(folder() + L"\\Lenses"),
        typeAndOpen(L"Objektiv \u00E4 \u20AC.mrd"),
    });
    EXPECT_EQ(chooseOpenFile(request), utf8(chosen));
    EXPECT_TRUE(user.finished());
    // The dialog leaves the current folder where it was.
    wchar_t after[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, after);
    EXPECT_STREQ(after, before);
}

TEST_F(FileDialogTest, CancelGivesNothing)
{
    makeFile(L"lens.mrd");
    OpenFileRequest request;
    request.title = "Open";
    request.initialPath = utf8(folder() + L"\\lens.mrd");
    ThreadUser user({[](HWND dialog) { return press(dialog, IDCANCEL); }});
    EXPECT_EQ(chooseOpenFile(request), std::nullopt);
    EXPECT_TRUE(user.finished());
}

struct OptionCase {
    const char* name;
    std::uint32_t options;
    const wchar_t* typed;  // in the temporary folder
    bool warned;           // the dialog refuses the name with a message and stays
};

TEST_F(FileDialogTest, OptionsDecideWhichNamesTheDialogTakes)
{
    const OptionCase cases[] = {
        {"missing file, no options", openFileNone, L"new.mrd", false},
        {"missing file, file must exist", openFileFileMustExist, L"new.mrd", true},
        {"missing folder, path must exist", openFilePathMustExist, L"nowhere\\new.mrd", true},
    };
    for (const OptionCase& test : cases) {
        SCOPED_TRACE(test.name);
        OpenFileRequest request;
        request.title = "Open";
        request.filters = {{"All files (*.*)", "*.*"}};
        request.options = test.options;
        const std::wstring typed = folder() + L"\\" + test.typed;
        HWND fileDialog = nullptr;
        std::vector<ThreadUser::Step> steps = {
            [&](HWND dialog) {
                fileDialog = dialog;
                // Without the option to hide it, the read-only box is there.
                EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, chx1))) << describe(dialog);
                return true;
            },
            typeAndOpen(typed),
        };
        if (test.warned) {
            steps.push_back([&](HWND box) {
                if (box == fileDialog)
                    return false;  // not yet
                EXPECT_FALSE(IsWindowEnabled(fileDialog));
                EXPECT_FALSE(messageText(box).empty()) << describe(box);
                return press(box, IDOK);
            });
            steps.push_back([&](HWND dialog) {
                EXPECT_EQ(dialog, fileDialog);
                return press(dialog, IDCANCEL);
            });
        }
        ThreadUser user(std::move(steps));
        const std::optional<std::string> chosen = chooseOpenFile(request);
        EXPECT_TRUE(user.finished());
        if (test.warned)
            EXPECT_EQ(chosen, std::nullopt);
        else
            EXPECT_EQ(chosen, utf8(typed));
    }
}

TEST_F(FileDialogTest, PathMustFitTheCallersUnitsWithItsTerminator)
{
    // A name with characters of two and three UTF-8 bytes, padded to the length asked for.
    const auto pathOfUnits = [this](std::size_t units) {
        std::wstring path = folder() + L"\\\u00E4\u20AC";
        path.append(units > path.size() + 4 ? units - path.size() - 4 : 0, L'a');
        return path + L".mrd";
    };
    struct LengthCase {
        std::int32_t maxPathUnits;
        std::size_t pathUnits;
        bool taken;
    };
    const LengthCase cases[] = {
        {100, 99, true},
        {100, 100, false},
        {1024, 259, true},
    };
    for (const LengthCase& test : cases) {
        SCOPED_TRACE(std::to_string(test.pathUnits) + " units of " +
                     std::to_string(test.maxPathUnits));
        const std::wstring typed = pathOfUnits(test.pathUnits);
        ASSERT_EQ(typed.size(), test.pathUnits);
        OpenFileRequest request;
        request.title = "Open";
        request.maxPathUnits = test.maxPathUnits;
        ThreadUser user({typeAndOpen(typed)});
        const std::optional<std::string> chosen = chooseOpenFile(request);
        EXPECT_TRUE(user.finished());
        EXPECT_EQ(chosen, test.taken ? std::optional<std::string>(utf8(typed)) : std::nullopt);
    }
}

// A URL scheme of the test's own among the current user's classes, removed afterwards. Where
// the system's classes root does not take in the user's classes, the scheme goes among the
// machine's classes too.
class ShellSchemeTest : public SystemPathsTest {
protected:
    void SetUp() override
    {
        SystemPathsTest::SetUp();
        std::random_device random;
        scheme_ = L"maridex-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(random());
    }
    void TearDown() override
    {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            RegDeleteTreeW(root, key().c_str());
            RegDeleteKeyW(root, key().c_str());
        }
        SystemPathsTest::TearDown();
    }

    std::string scheme() const { return utf8(scheme_); }

    // Registers the scheme with `command` as its open command.
    void registerScheme(const std::wstring& command)
    {
        ASSERT_TRUE(writeScheme(HKEY_CURRENT_USER, command));
        HKEY seen = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, scheme_.c_str(), 0, KEY_READ, &seen) == ERROR_SUCCESS)
            RegCloseKey(seen);
        else
            ASSERT_TRUE(writeScheme(HKEY_LOCAL_MACHINE, command));
    }

    test_support::ScratchFolder folder_;

private:
    std::wstring key() const { return L"Software\\Classes\\" + scheme_; }

    bool writeScheme(HKEY root, const std::wstring& command) const
    {
        const auto setString = [](HKEY key, const wchar_t* name, const std::wstring& value) {
            return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) ==
                   ERROR_SUCCESS;
        };
        HKEY key = nullptr;
        if (RegCreateKeyExW(root, this->key().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr) != ERROR_SUCCESS)
            return false;
        HKEY open = nullptr;
        bool written = setString(key, nullptr, L"URL:Maridex test") &&
                       setString(key, L"URL Protocol", L"") &&
                       RegCreateKeyExW(key, L"shell\\open\\command", 0, nullptr, 0, KEY_ALL_ACCESS,
                                       nullptr, &open, nullptr) == ERROR_SUCCESS;
        if (open) {
            written = written && setString(open, nullptr, command);
            RegCloseKey(open);
        }
        RegCloseKey(key);
        return written;
    }

    std::wstring scheme_;
};

std::wstring systemProgram(const wchar_t* name)
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder, length) + L"\\" + name;
}

TEST_F(ShellSchemeTest, OpenStartsTheSchemesProgramWithTheAddressAsGiven)
{
    const std::wstring output =
        std::filesystem::path(folder_.text()).make_preferred().wstring() + L"\\address.txt";
    // The command interpreter writes its argument, as the shell put it in, to the file in
    // UTF-16.
    registerScheme(L"\"" + systemProgram(L"cmd.exe") + L"\" /u /c echo %1> \"" + output + L"\"");
    const std::string address = scheme() + ":lens/42?name=Objektiv_\xC3\xA4_\xE2\x82\xAC,focal=50";
    ThreadUser guard({});
    EXPECT_TRUE(shellOpen(address));

    // The program runs on its own; its line is complete once it ends with the line break.
    std::wstring written;
    const ULONGLONG started = GetTickCount64();
    while (GetTickCount64() - started < 20000) {
        std::ifstream file(std::filesystem::path(output), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        written.assign(bytes.size() / 2, L'\0');
        std::memcpy(written.data(), bytes.data(), written.size() * sizeof(wchar_t));
        if (written.size() >= 2 && written.compare(written.size() - 2, 2, L"\r\n") == 0)
            break;
        Sleep(20);
    }
    EXPECT_EQ(utf8(written), address + "\r\n");
    EXPECT_TRUE(guard.finished());
}

TEST_F(ShellSchemeTest, OpenWhoseProgramCannotStartIsAFailure)
{
    registerScheme(L"\"C:\\no\\such\\folder\\program.exe\" \"%1\"");
    ThreadUser guard({});
    EXPECT_FALSE(shellOpen(scheme() + ":lens/42"));
    EXPECT_TRUE(guard.finished());
}

}  // namespace
}  // namespace maridex::platform
