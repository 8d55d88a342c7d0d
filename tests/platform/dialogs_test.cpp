// The dialogs: a small template run by a driver of the tests' own, with a procedure that
// records what reached it. The same tests run headless and on Windows, where the driver sends
// real messages to a real dialog.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialog_driver.h"
#include "platform/dialogs.h"
#include "tests/support/scratch_folder.h"

namespace maridex::platform {
namespace {

// A test stores a script in ScriptedDriver and runs a modal dialog; once init is over, the
// platform hands the driver a DialogUser, and the script clicks, types and waits through it. What
// these actions cause reaches RecordingProcedure, which keeps it as lines of text in order. Tests
// note the number of events when the script starts and compare what came after. A script that
// returns with the dialog still open makes the platform close it. The driver is a setting for the
// whole process, so the DialogTest fixture installs it before each test and puts the former one
// back afterwards.
constexpr std::int32_t plainEdit = 100;
constexpr std::int32_t digitsEdit = 101;
constexpr std::int32_t readOnlyEdit = 102;
constexpr std::int32_t disabledEdit = 103;
constexpr std::int32_t checkBox = 200;
constexpr std::int32_t firstRadio = 300;
constexpr std::int32_t secondRadio = 301;
constexpr std::int32_t thirdRadio = 302;
constexpr std::int32_t otherRadio = 500;
constexpr std::int32_t otherRadio2 = 501;
constexpr std::int32_t startTimerButton = 400;
constexpr std::int32_t disabledButton = 600;
constexpr std::int32_t nestedButton = 700;
constexpr std::int32_t timerId = 17;

// The order counts. The first control able to take the focus gets it, and a radio group runs from
// a control with styleGroup up to the next one that has it: A, B and C end at the Timer button, X
// and Y at the Off button. Without the style on those buttons the groups would run on.
constexpr DialogControl testControls[] = {
    {noControlId, ControlKind::staticText, "Label", 4, 4, 40, 8, styleGroup},
    {plainEdit, ControlKind::edit, "start", 4, 14, 40, 12, styleGroup},
    {digitsEdit, ControlKind::edit, "", 4, 28, 40, 12, styleGroup | styleDigitsOnly},
    {readOnlyEdit, ControlKind::edit, "fixed", 4, 42, 40, 12, styleGroup | styleReadOnly},
    {disabledEdit, ControlKind::edit, "", 4, 56, 40, 12, styleGroup | styleDisabled},
    {checkBox, ControlKind::checkBox, "Check", 50, 4, 40, 10, styleGroup},
    {firstRadio, ControlKind::radioButton, "A", 50, 16, 40, 10, styleGroup | styleChecked},
    {secondRadio, ControlKind::radioButton, "B", 50, 28, 40, 10, 0},
    {thirdRadio, ControlKind::radioButton, "C", 50, 40, 40, 10, 0},
    {startTimerButton, ControlKind::button, "Timer", 50, 52, 40, 14, styleGroup},
    {otherRadio, ControlKind::radioButton, "X", 96, 16, 40, 10, styleGroup | styleChecked},
    {otherRadio2, ControlKind::radioButton, "Y", 96, 28, 40, 10, 0},
    {disabledButton, ControlKind::button, "Off", 96, 52, 40, 14, styleGroup | styleDisabled},
    {nestedButton, ControlKind::button, "More", 96, 70, 40, 14, styleGroup},
    {dialogResultOk, ControlKind::defaultButton, "OK", 140, 4, 40, 14, styleGroup},
    {dialogResultCancel, ControlKind::button, "Cancel", 140, 20, 40, 14, styleGroup},
};

constexpr DialogTemplate testTemplate = {
    900, "Test", 200, 100, "MS Sans Serif", 8, testControls};

// The ids 100 and OK are used here again on purpose, as ids have to be unique only within one
// template.
constexpr DialogControl innerControls[] = {
    {plainEdit, ControlKind::edit, "", 4, 4, 40, 12, styleGroup},
    {dialogResultOk, ControlKind::defaultButton, "OK", 50, 4, 40, 14, styleGroup},
};

constexpr DialogTemplate innerTemplate = {901, "Inner", 100, 30, "MS Sans Serif", 8,
                                          innerControls};

// Ends with the id of the button clicked.
class ButtonsEnd : public DialogProcedure {
public:
    void command(Window dialog, std::int32_t controlId, Notification notification) override
    {
        // The inner dialog also has an edit field; without this test, typing into it would end the
        // dialog with the field's id.
        if (notification == Notification::clicked)
            endDialog(dialog, controlId);
    }
};

// Records what the dialog saw: "edit 100 focus 100" is an editChanged of 100 while 100 had the
// focus.
class RecordingProcedure : public DialogProcedure {
public:
    std::vector<std::string> events;
    // Called after the event is recorded. If it sets text itself, another editChanged arrives
    // before it returns, so it needs a condition that stops the recursion.
    std::function<void(Window, std::int32_t)> onEdit;
    std::int32_t innerResult = 0;
    // Set to false to play a procedure that ignores its close box.
    bool endOnClose = true;

    void init(Window dialog) override
    {
        // This is events[0], and the change of text that follows is events[1], which is why tests
        // skip the events before their script.
        events.push_back("init");
        // Program changes during init come while no control has the focus.
        setControlText(dialog, plainEdit, "from init");
    }

    void command(Window dialog, std::int32_t controlId, Notification notification) override
    {
        if (notification == Notification::editChanged) {
            events.push_back("edit " + std::to_string(controlId) + " focus " +
                             std::to_string(keyboardFocus(dialog)));
            if (onEdit)
                onEdit(dialog, controlId);
            // Anything other than editChanged is taken as a click from here on.
            return;
        }
        events.push_back("click " + std::to_string(controlId));
        if (controlId == startTimerButton)
            setTimer(dialog, timerId, 333);
        if (controlId == dialogResultOk || controlId == dialogResultCancel)
            endDialog(dialog, controlId);
        if (controlId == nestedButton) {
            ButtonsEnd inner;
            // The inner dialog runs to its end inside this call, so innerResult is set by the time
            // the outer script's click returns.
            innerResult = runModalDialog(innerTemplate, dialog, inner);
        }
    }

    void timer(Window, std::int32_t id) override
    {
        // The virtual time goes into the text, so a timer that fires too early or too late changes
        // the event.
        events.push_back("timer " + std::to_string(id) + " at " + std::to_string(virtualTime()));
    }

    void close(Window dialog) override
    {
        events.push_back("close");
        if (endOnClose)
            endDialog(dialog, dialogResultCancel);
    }

    // The events from `from` on, without the ones of init.
    std::vector<std::string> after(std::size_t from) const
    {
        // `from` must not be greater than the number of events; tests take it from events.size()
        // at an earlier moment.
        return {events.begin() + static_cast<std::ptrdiff_t>(from), events.end()};
    }
};

// Each function may be left unset: a missing script leaves the dialog to be closed by the
// platform, and a missing file answer counts as no choice.
class ScriptedDriver : public DialogDriver {
public:
    std::function<void(DialogUser&)> script;
    std::function<void(DialogUser&)> innerScript;
    std::function<std::optional<std::string>(const OpenFileRequest&)> fileAnswer;

    void drive(DialogUser& user) override
    {
        // The driver is called again for a nested dialog while the outer script is still in its
        // click, so the template's id decides which script is played.
        if (user.templateId() == innerTemplate.id) {
            if (innerScript)
                innerScript(user);
        } else if (script) {
            script(user);
        }
    }

    std::optional<std::string> chooseFile(const OpenFileRequest& request) override
    {
        return fileAnswer ? fileAnswer(request) : std::nullopt;
    }
};

class DialogTest : public testing::Test {
protected:
    // The platform keeps a pointer to this member, so it has to be replaced in TearDown, before
    // the fixture is destroyed.
    void SetUp() override { previous_ = setDialogDriver(&driver); }
    void TearDown() override { setDialogDriver(previous_); }

    std::int32_t run() { return runModalDialog(testTemplate, nullptr, procedure); }

    ScriptedDriver driver;
    RecordingProcedure procedure;

private:
    DialogDriver* previous_ = nullptr;
};

#ifndef _WIN32
// On Windows a dialog without a driver is shown to the user.
TEST(DialogWithoutDriver, IsCancelledWithoutRunningTheProcedure)
{
    DialogDriver* previous = setDialogDriver(nullptr);
    // The driver is put back by hand at the end, and the checks are EXPECT ones so that a failure
    // does not return before that.
    RecordingProcedure procedure;
    EXPECT_EQ(runModalDialog(testTemplate, nullptr, procedure), dialogResultCancel);
    EXPECT_TRUE(procedure.events.empty());
    EXPECT_EQ(chooseOpenFile(OpenFileRequest{}), std::nullopt);
    setDialogDriver(previous);
}
#endif

TEST_F(DialogTest, TemplateBecomesTheControlTable)
{
    // In the headless case the edit at 4, 14 of 40 x 12 units has its top at 14 * 13 / 8 = 22.75,
    // so 23, and its bottom at 26 * 13 / 8 = 42.25, so 42. Its height is thus 19, where scaling
    // the 12 by itself would give 20.
    driver.script = [](DialogUser& user) {
        EXPECT_EQ(user.caption(), "Test");
        EXPECT_EQ(user.text(readOnlyEdit), "fixed");
        EXPECT_EQ(user.text(plainEdit), "from init");
        EXPECT_FALSE(user.enabled(disabledEdit));
        EXPECT_TRUE(user.checked(firstRadio));
        EXPECT_FALSE(user.checked(secondRadio));
        // The label carries noControlId, yet that id must not find it.
        EXPECT_FALSE(user.hasControl(noControlId));
        EXPECT_FALSE(user.hasControl(12345));
        // The first control that can take the focus has it once init is over.
        EXPECT_EQ(user.focusedControl(), plainEdit);
#ifdef _WIN32
        // Dialog units follow the dialog's font.
        EXPECT_EQ(controlRect(user.window(), plainEdit),
                  dialogUnitsToPixels(user.window(), {4, 14, 40, 12}));
#else
        // Dialog units: 6 x 13 base units, edges mapped one by one.
        EXPECT_EQ(controlRect(user.window(), plainEdit), (Rect{6, 23, 60, 19}));
#endif
        EXPECT_EQ(activeWindow(), user.window());
    };
    // The script ends nothing, so the result is that of the dialog being closed.
    EXPECT_EQ(run(), dialogResultCancel);
    EXPECT_EQ(activeWindow(), nullptr);
}

TEST_F(DialogTest, BadTemplatesAreRefused)
{
    // Two controls share the id 5, so a lookup by id could not tell them apart.
    const DialogControl duplicate[] = {
        {5, ControlKind::edit, "", 0, 0, 10, 10, 0},
        {5, ControlKind::button, "", 0, 0, 10, 10, 0},
    };
    DialogTemplate bad = {902, "Bad", 100, 100, "MS Sans Serif", 8, duplicate};
    EXPECT_EQ(runModalDialog(bad, nullptr, procedure), -1);
    // The controls are taken away so that the zero width is the one fault this time. -1 keeps a
    // refused template apart from a cancelled dialog.
    bad.controls = {};
    bad.width = 0;
    EXPECT_EQ(runModalDialog(bad, nullptr, procedure), -1);
    EXPECT_TRUE(procedure.events.empty());
}

TEST_F(DialogTest, TypingNotifiesPerCharacterWithTheFocusOnTheField)
{
    std::size_t mark = 0;
    driver.script = [&](DialogUser& user) {
        mark = procedure.events.size();
        // Moving the focus away first shows that typing brings it to the field: both characters
        // are then recorded with focus 100.
        ASSERT_TRUE(user.focus(checkBox));
        ASSERT_TRUE(user.type(plainEdit, "4é"));
        EXPECT_EQ(user.text(plainEdit), "4éfrom init");  // the caret was at the start
        // The position counts characters, so it is 2 although the é takes two bytes in UTF-8.
        EXPECT_EQ(user.selection(plainEdit).start, 2);
        // A change by the program while another control has the focus.
        ASSERT_TRUE(user.focus(checkBox));
        // A change made by the program is notified as well, but it leaves the focus on the check
        // box, hence focus 200.
        setControlText(user.window(), plainEdit, "set");
    };
    run();
    EXPECT_EQ(procedure.events[1], "edit 100 focus -1");  // the one of init
    EXPECT_EQ(procedure.after(mark), (std::vector<std::string>{
                                         "edit 100 focus 100", "edit 100 focus 100",
                                         "edit 100 focus 200", "close"}));
}

TEST_F(DialogTest, TypingIsRefusedOrFilteredWhereAUserCouldNotType)
{
    std::size_t mark = 0;
    driver.script = [&](DialogUser& user) {
        mark = procedure.events.size();
        // Read-only, disabled, of the wrong kind and not there at all: each is refused, and no
        // event may come of it.
        EXPECT_FALSE(user.type(readOnlyEdit, "1"));
        EXPECT_FALSE(user.type(disabledEdit, "1"));
        EXPECT_FALSE(user.type(checkBox, "1"));
        EXPECT_FALSE(user.type(4242, "1"));
        EXPECT_EQ(user.text(readOnlyEdit), "fixed");
        // The digits field drops the letter and the dash one by one. They cause no notification
        // either, so four characters typed give two events.
        ASSERT_TRUE(user.type(digitsEdit, "1a-2"));
        EXPECT_EQ(user.text(digitsEdit), "12");
    };
    run();
    EXPECT_EQ(procedure.after(mark), (std::vector<std::string>{"edit 101 focus 101",
                                                               "edit 101 focus 101", "close"}));
}

TEST_F(DialogTest, ReplacingTextAndTheProcedureMovingTheCaret)
{
    // Like a field that keeps only its first 3 characters and puts the caret at the end.
    procedure.onEdit = [](Window dialog, std::int32_t controlId) {
        const std::string text = controlText(dialog, controlId);
        if (controlId == plainEdit && text.size() > 3) {
            // This calls the procedure again with 3 characters, which no longer passes the size
            // test, so the recursion stops after one round.
            setControlText(dialog, controlId, text.substr(0, 3));
            // Done after the text is set, so that the end of the shortened text is meant; the
            // script then finds the caret at 3.
            setEditSelection(dialog, controlId, -1, -1);
        }
    };
    driver.script = [](DialogUser& user) {
        ASSERT_TRUE(user.replaceText(plainEdit, "12345"));
        EXPECT_EQ(user.text(plainEdit), "123");
        EXPECT_EQ(user.selection(plainEdit).start, 3);
        EXPECT_EQ(user.selection(plainEdit).end, 3);
        ASSERT_TRUE(user.replaceText(plainEdit, ""));
        EXPECT_EQ(user.text(plainEdit), "");
    };
    run();
}

TEST_F(DialogTest, ClicksToggleCheckBoxesAndKeepOneRadioPerGroup)
{
    std::size_t mark = 0;
    driver.script = [&](DialogUser& user) {
        mark = procedure.events.size();
        ASSERT_TRUE(user.click(checkBox));
        EXPECT_TRUE(user.checked(checkBox));
        EXPECT_EQ(user.focusedControl(), checkBox);
        ASSERT_TRUE(user.click(checkBox));
        EXPECT_FALSE(user.checked(checkBox));

        // The third button clears the first, which the template had checked, and stops at its own
        // group.
        ASSERT_TRUE(user.click(thirdRadio));
        EXPECT_FALSE(user.checked(firstRadio));
        EXPECT_FALSE(user.checked(secondRadio));
        EXPECT_TRUE(user.checked(thirdRadio));
        EXPECT_TRUE(user.checked(otherRadio));  // another group

        // Checking a button from the program follows the same group rule but sends no click, so
        // 501 is absent from the events below.
        checkRadioButton(user.window(), otherRadio2);
        EXPECT_FALSE(user.checked(otherRadio));
        EXPECT_TRUE(user.checked(thirdRadio));

        // A refused click returns false and is not recorded. The one "click 600" below comes from
        // the moment when the button is both enabled and visible.
        EXPECT_FALSE(user.click(disabledButton));
        EXPECT_FALSE(user.click(plainEdit));
        setControlEnabled(user.window(), disabledButton, true);
        EXPECT_TRUE(user.click(disabledButton));
        setControlVisible(user.window(), disabledButton, false);
        EXPECT_FALSE(user.click(disabledButton));

        ASSERT_TRUE(user.click(dialogResultOk));
        EXPECT_TRUE(user.ended());
        // Once the dialog has ended, the user object still answers, but refuses every further
        // action tried here.
        EXPECT_FALSE(user.click(checkBox));
        EXPECT_FALSE(user.type(plainEdit, "1"));
    };
    EXPECT_EQ(run(), dialogResultOk);
    // There is no "close" at the end, as the procedure had already ended the dialog itself.
    EXPECT_EQ(procedure.after(mark),
              (std::vector<std::string>{"click 200", "click 200", "click 302", "click 600",
                                        "click 1"}));
}

TEST_F(DialogTest, OneShotTimersFireOnceOnTheVirtualClock)
{
    std::int64_t start = 0;
    std::size_t mark = 0;
    driver.script = [&](DialogUser& user) {
        start = virtualTime();
        mark = procedure.events.size();
        user.click(startTimerButton);
        // One millisecond before it is due the timer is silent, so the click is still the single
        // new event; the next wait of 1 reaches 333.
        user.wait(332);
        EXPECT_EQ(procedure.events.size(), mark + 1);
        user.wait(1);
        user.wait(2000);  // fired once only
        // Setting it again restarts it.
        user.click(startTimerButton);
        user.wait(200);
        // The waits so far add up to 333 + 2000 + 200 = 2533, and this click starts the 333 again.
        // The timer is thus due at 2866, which the waits of 200 and 133 reach exactly; without the
        // restart it would have fired at 2666.
        user.click(startTimerButton);
        user.wait(200);
        user.wait(133);
        // Killed before it is due.
        user.click(startTimerButton);
        killTimer(user.window(), timerId);
        user.wait(1000);
        // Still running when the dialog ends: it never fires.
        user.click(startTimerButton);
        user.click(dialogResultOk);
        user.wait(1000);
    };
    run();
    // Times are given from the start of the script, because the clock need not stand at 0 then.
    const auto at = [&](std::int64_t offset) {
        return "timer 17 at " + std::to_string(start + offset);
    };
    EXPECT_EQ(procedure.after(mark),
              (std::vector<std::string>{"click 400", at(333), "click 400", "click 400", at(2866),
                                        "click 400", "click 400", "click 1"}));
}

TEST_F(DialogTest, DialogLeftOpenIsClosedAndCancelled)
{
    driver.script = [](DialogUser& user) { user.type(plainEdit, "1"); };
    EXPECT_EQ(run(), dialogResultCancel);
    EXPECT_EQ(procedure.events.back(), "close");

    // A close box that does nothing still cannot keep the dialog open.
    RecordingProcedure stubborn;
    // The procedure records the close but does not end the dialog, and runModalDialog must return
    // all the same.
    stubborn.endOnClose = false;
    EXPECT_EQ(runModalDialog(testTemplate, nullptr, stubborn), dialogResultCancel);
    EXPECT_EQ(stubborn.events.back(), "close");
}

TEST_F(DialogTest, NestedDialogsComeBackToTheDriver)
{
    driver.innerScript = [](DialogUser& user) {
        EXPECT_EQ(user.caption(), "Inner");
        EXPECT_EQ(activeWindow(), user.window());
        user.type(plainEdit, "7");
        user.click(dialogResultOk);
    };
    driver.script = [&](DialogUser& user) {
        ASSERT_TRUE(user.click(nestedButton));
        // Checked right after the click, because the whole inner dialog ran within it; the outer
        // window must then be the active one again.
        EXPECT_EQ(procedure.innerResult, dialogResultOk);
        EXPECT_EQ(activeWindow(), user.window());
        user.click(dialogResultOk);
    };
    EXPECT_EQ(run(), dialogResultOk);
}

TEST_F(DialogTest, OpenFileAnswersAreCheckedAgainstTheOptions)
{
    const test_support::ScratchFolder scratch;
    const std::string folder = scratch.text();
    const std::string existing = folder + "/lens.mrd";
    // An empty file is enough, as just its being there matters.
    FILE* file = std::fopen(existing.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);

    OpenFileRequest request;
    request.title = "Open";
    request.filters = {{"Maridex files (*.mrd)", "*.mrd"}, {"All files (*.*)", "*.*"}};
    request.initialPath = "before.mrd";
    request.options = openFilePathMustExist | openFileHideReadOnly;

    std::string answer;
    OpenFileRequest seen;
    // The answer is captured by reference, so the loop changes what the driver gives back, and
    // `seen` ends up with the last request asked.
    driver.fileAnswer = [&](const OpenFileRequest& asked) {
        seen = asked;
        return std::optional<std::string>(answer);
    };
    struct Case {
        std::string answer;
        std::uint32_t options;
        std::int32_t maxPathUnits;
        bool taken;
    };
    // The missing file new.mrd is taken when just its folder must exist and refused when the file
    // must. The last two cases show the limit on length: a path needs one unit more than it has
    // characters, so a maximum equal to its length is refused. An empty answer is no choice
    // whatever the options.
    const Case cases[] = {
        {existing, openFilePathMustExist, 1024, true},
        {std::string(folder) + "/new.mrd", openFilePathMustExist, 1024, true},
        {std::string(folder) + "/new.mrd", openFileFileMustExist, 1024, false},
        {std::string(folder) + "/missing/lens.mrd", openFilePathMustExist, 1024, false},
        {std::string(folder) + "/missing/lens.mrd", openFileNone, 1024, true},
        {"", openFileNone, 1024, false},
        {existing, openFileNone, static_cast<std::int32_t>(existing.size()), false},
        {existing, openFileNone, static_cast<std::int32_t>(existing.size()) + 1, true},
    };
    for (const Case& c : cases) {
        answer = c.answer;
        request.options = c.options;
        request.maxPathUnits = c.maxPathUnits;
        const std::optional<std::string> chosen = chooseOpenFile(request);
        EXPECT_EQ(chosen.has_value(), c.taken) << c.answer;
        if (c.taken && chosen) {
            EXPECT_EQ(*chosen, c.answer);
        }
    }
    EXPECT_EQ(seen.title, "Open");
    ASSERT_EQ(seen.filters.size(), 2u);
    EXPECT_EQ(seen.filters[0].pattern, "*.mrd");
    EXPECT_EQ(seen.initialPath, "before.mrd");
}

TEST(Bitmaps, ImpossibleSizesAreRefusedAndPixelsArePacked)
{
    // Two rows of 8 bytes, of which 6 are pixels and 2 are padding that must not turn up in the
    // bitmap.
    const std::uint8_t pixels[2 * 8] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    EXPECT_EQ(createBitmap(0, 2, pixels, 8), nullptr);
    EXPECT_EQ(createBitmap(2, -1, pixels, 8), nullptr);
    EXPECT_EQ(createBitmap(2, 2, pixels, 5), nullptr);  // rows shorter than 3 * width
    EXPECT_EQ(createBitmap(2, 2, nullptr, 8), nullptr);
    // This width would need 3145728 bytes a row, far more than the 8 given.
    EXPECT_EQ(createBitmap(1 << 20, 1, pixels, 8), nullptr);

    Bitmap bitmap = createBitmap(2, 2, pixels, 8);
    ASSERT_NE(bitmap, nullptr);
    const BitmapPixels read = bitmapPixels(bitmap);
    EXPECT_EQ(read.width, 2);
    EXPECT_EQ(read.height, 2);
    // The rows are now 6 bytes each and follow one another directly, whatever row length the
    // bitmap was made from.
    EXPECT_EQ(read.pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    destroyBitmap(bitmap);
    EXPECT_EQ(bitmapPixels(bitmap).width, 0);  // a handle that has gone reads as nothing
}

// Handed to the child window as its context, so it must live until the window has gone; the test
// keeps it outside the script for that reason.
struct PaintState {
    Bitmap bitmap = nullptr;
    std::int32_t x = 0;
    std::int32_t y = 0;
    int paints = 0;
};

void paintPicture(void* context, Window, Painter& painter)
{
    auto& state = *static_cast<PaintState*>(context);
    // Counted even when there is no bitmap yet, so that the number stands for repaints and not for
    // drawings.
    ++state.paints;
    if (state.bitmap)
        painter.drawBitmap(state.bitmap, state.x, state.y, 4, 4);
}

TEST_F(DialogTest, ChildWindowsPaintBitmapsOverGrey)
{
    const WindowClass windowClass = {"Test Picture", moduleContaining(reinterpret_cast<const void*>(&paintPicture)),
                                     &paintPicture};
    ASSERT_TRUE(registerWindowClass(windowClass));
    ASSERT_TRUE(registerWindowClass(windowClass));  // again, as each dialog does

    std::vector<std::uint8_t> red(4 * 4 * 3);
    // The third byte of each pixel is red, as bitmaps are stored blue, green, red.
    for (std::size_t i = 0; i < red.size(); i += 3)
        red[i + 2] = 255;
    PaintState state;
    Window child = nullptr;
    driver.script = [&](DialogUser& user) {
        EXPECT_EQ(createChildWindow(user.window(), "No Such Class", {0, 0, 8, 8}, true, &state),
                  nullptr);
        // Without a border the client area is the whole place on every platform.
        child = createChildWindow(user.window(), "Test Picture", {0, 0, 8, 6}, false, &state);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(user.childWindows(), std::vector<Window>{child});

        state.bitmap = createBitmap(4, 4, red.data(), 12);
        state.x = 2;
        state.y = 1;
        // Changing the state does not cause a repaint, so the window has to be marked as out of
        // date.
        invalidateWindow(child, true);
        user.wait(0);  // painting happens after each action
        WindowPicture picture = windowPicture(child);
        ASSERT_EQ(picture.width, 8);
        ASSERT_EQ(picture.height, 6);
        // The 4 x 4 bitmap at (2, 1) covers columns 2 to 5 and rows 1 to 4. So (5, 4) is the last
        // red pixel, and (6, 4) and (5, 5) lie just outside.
        EXPECT_EQ(picture.drawn, (Rect{2, 1, 4, 4}));
        // The picture is captured by reference, so after it is read anew below, the same function
        // looks at the new pixels.
        const auto pixel = [&](int x, int y) {
            const std::size_t at = (static_cast<std::size_t>(y) * 8 + static_cast<std::size_t>(x)) * 3;
            return std::vector<std::uint8_t>(picture.pixels.begin() + static_cast<std::ptrdiff_t>(at),
                                             picture.pixels.begin() + static_cast<std::ptrdiff_t>(at + 3));
        };
        EXPECT_EQ(pixel(1, 1), (std::vector<std::uint8_t>{128, 128, 128}));
        EXPECT_EQ(pixel(2, 1), (std::vector<std::uint8_t>{0, 0, 255}));
        EXPECT_EQ(pixel(5, 4), (std::vector<std::uint8_t>{0, 0, 255}));
        EXPECT_EQ(pixel(6, 4), (std::vector<std::uint8_t>{128, 128, 128}));
        EXPECT_EQ(pixel(5, 5), (std::vector<std::uint8_t>{128, 128, 128}));

        // Partly outside: clipped, never written past the picture.
        state.x = 6;
        state.y = -2;
        invalidateWindow(child, true);
        user.wait(0);
        picture = windowPicture(child);
        // Columns 6 to 9 are cut to 6 and 7 by the width of 8, and rows -2 to 1 are cut to 0 and
        // 1, which leaves 2 x 2.
        EXPECT_EQ(picture.drawn, (Rect{6, 0, 2, 2}));
        // This pixel was red before, so its grey shows that the background is painted again ahead
        // of the bitmap.
        EXPECT_EQ(pixel(2, 1), (std::vector<std::uint8_t>{128, 128, 128}));

        // No repaint without asking for one.
        const int paints = state.paints;
        user.wait(0);
        EXPECT_EQ(state.paints, paints);
    };
    run();
    EXPECT_EQ(windowPicture(child).width, 0);  // the window went with its dialog
    // Destroyed after the dialog and its child have gone, so no later paint can ask for it.
    destroyBitmap(state.bitmap);
}

}  // namespace
}  // namespace maridex::platform
