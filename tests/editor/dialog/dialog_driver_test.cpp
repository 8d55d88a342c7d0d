// The scripted dialog driver on a small dialog of the test's own through the headless platform:
// controls by id and by label, a nested dialog and the open-file dialog taking the actions that
// follow the click that opened them, timers on the virtual clock, the preview picture, and what
// stops a script (a refused action, a failed expectation, a message box, actions left over).

#include "editor/dialog/dialog_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace maridex::editor {
namespace {

using platform::ControlKind;
using platform::DialogControl;
using platform::Window;

// Static texts have no id of their own. A script that names one by its label reaches the edit
// listed after it, so "Amount" means 100.
constexpr std::int32_t none = platform::noControlId;
constexpr std::uint32_t group = platform::styleGroup;

// The tests lean on these rows and their order. Two labels read "L", so that name could mean 101
// or 102; 103 is read-only and 105 disabled, so typing is refused for two different reasons; the
// caption of 110 has a line break where scripts write a space. 131 lacks the group style, so it
// shares the radio group of 130, and clicking B clears A, which starts checked.
constexpr DialogControl testControls[] = {
    {none, ControlKind::staticText, "Amount", 0, 0, 30, 8, group},
    {100, ControlKind::edit, "", 32, 0, 40, 12, group},
    {none, ControlKind::staticText, "L", 0, 14, 10, 8, group},
    {101, ControlKind::edit, "", 12, 14, 40, 12, group},
    {none, ControlKind::staticText, "L", 60, 14, 10, 8, group},
    {102, ControlKind::edit, "", 72, 14, 40, 12, group},
    {none, ControlKind::staticText, "Chosen", 0, 28, 30, 8, group},
    {103, ControlKind::edit, "", 32, 28, 80, 12, group | platform::styleReadOnly},
    {none, ControlKind::staticText, "Timer", 0, 42, 30, 8, group},
    {104, ControlKind::edit, "", 32, 42, 80, 12, group | platform::styleReadOnly},
    {105, ControlKind::edit, "", 32, 56, 40, 12, group | platform::styleDisabled},
    {110, ControlKind::checkBox, "Fish eye\nradius", 0, 70, 40, 18, group},
    {120, ControlKind::button, "Open...", 0, 90, 40, 14, group},
    {121, ControlKind::button, "More...", 44, 90, 40, 14, group},
    {122, ControlKind::button, "Warn", 88, 90, 40, 14, group},
    {130, ControlKind::radioButton, "A", 0, 106, 20, 10, group | platform::styleChecked},
    {131, ControlKind::radioButton, "B", 24, 106, 20, 10, 0},
    {1, ControlKind::defaultButton, "Execute", 0, 120, 50, 14, group},
    {2, ControlKind::button, "Cancel", 54, 120, 50, 14, group},
};

// Ids 1 and 2 mean OK and Cancel here, as in the outer dialog, while "Value" exists only here and
// "Amount" only there, so a label shows which dialog a script line reached.
constexpr DialogControl nestedControls[] = {
    {none, ControlKind::staticText, "Value", 0, 0, 30, 8, group},
    {200, ControlKind::edit, "", 32, 0, 40, 12, group},
    {1, ControlKind::defaultButton, "OK", 0, 20, 50, 14, group},
    {2, ControlKind::button, "Cancel", 54, 20, 50, 14, group},
};

// The titles "Test" and "Nested" appear in the expected refusal texts below and have to change
// with them.
constexpr platform::DialogTemplate testDialog = {500, "Test", 200, 140, "MS Sans Serif", 8, testControls};
constexpr platform::DialogTemplate nestedDialog = {501, "Nested", 120, 40, "MS Sans Serif", 8, nestedControls};

constexpr const char* pictureClass = "Driver Test Picture";

// A 3 x 2 picture drawn at (5, 4) of its window.
struct Picture {
    platform::Bitmap bitmap = nullptr;
    // The context is the Picture that TestProcedure::init passes along with the child window.
    // Drawing at (5, 4) leaves window area around the picture, so a 3 x 2 preview shows that the
    // picture's bounds are taken and not the whole child.
    static void paint(void* context, Window, platform::Painter& painter)
    {
        painter.drawBitmap(static_cast<Picture*>(context)->bitmap, 5, 4, 3, 2);
    }
};

// Two rows of 12 bytes: 9 for three pixels of 3 bytes, then 3 of padding. The first row's padding
// is 10, 11, 12 and not zeros, so pixels read without regard to the row stride come out wrong.
const std::vector<std::uint8_t> picturePixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                                 13, 14, 15, 16, 17, 18, 0, 0, 0, 0, 0, 0};

class NestedProcedure final : public platform::DialogProcedure {
public:
    std::string value;
    void command(Window dialog, std::int32_t id, platform::Notification notification) override
    {
        if (notification != platform::Notification::clicked)
            return;
        // The text is copied before endDialog, while the edit still exists. After Cancel, value
        // stays empty.
        if (id == 1)
            value = platform::controlText(dialog, 200);
        if (id == 1 || id == 2)
            platform::endDialog(dialog, id);
    }
};

// Owns the bitmap and is the context the child window paints from, so it must outlive
// runModalDialog; the tests declare it outside the block that runs the dialog. Its handlers give
// scripts something to expect: text in 103 and 104, a new Amount, a message or an end result.
class TestProcedure final : public platform::DialogProcedure {
public:
    explicit TestProcedure(bool withPicture) : withPicture_(withPicture) {}
    ~TestProcedure() override { platform::destroyBitmap(picture_.bitmap); }

    void init(Window dialog) override
    {
        if (!withPicture_)
            return;
        // The class has to be registered before a child of it is created, and the bitmap is made
        // before the window that paints it.
        platform::registerWindowClass({pictureClass, nullptr, &Picture::paint});
        picture_.bitmap = platform::createBitmap(3, 2, picturePixels.data(), 12);
        platform::createChildWindow(dialog, pictureClass, {0, 0, 20, 10}, true, &picture_);
    }

    void command(Window dialog, std::int32_t id, platform::Notification notification) override
    {
        if (notification == platform::Notification::editChanged) {
            // Only a change to Amount while it has the focus starts the 100 ms timer, as typing
            // does. Changes to the other edits end here too and never reach the switch.
            if (id == 100 && platform::keyboardFocus(dialog) == 100)
                platform::setTimer(dialog, 7, 100);
            return;
        }
        switch (id) {
        case 1:
        case 2: platform::endDialog(dialog, id); break;
        case 120: {
            platform::OpenFileRequest request;
            request.title = "Open";
            request.options = platform::openFilePathMustExist;
            // A cancelled dialog gives no path, and 103 then keeps the earlier one.
            if (const auto chosen = platform::chooseOpenFile(request))
                platform::setControlText(dialog, 103, *chosen);
            break;
        }
        case 121: {
            NestedProcedure nested;
            // The call returns only once the nested dialog has ended, so the script lines after
            // "click More..." run while that click is still being handled. Amount is replaced only
            // for result 1, the OK button.
            if (platform::runModalDialog(nestedDialog, dialog, nested) == 1)
                platform::setControlText(dialog, 100, nested.value);
            break;
        }
        case 122: platform::showMessageBox(dialog, "Test caption", "Something is wrong"); break;
        default: break;
        }
    }

    void timer(Window dialog, std::int32_t id) override
    {
        if (id == 7)
            platform::setControlText(dialog, 104, "fired");
    }

private:
    bool withPicture_;
    Picture picture_;
};

// EXPECT is used because ASSERT works only in functions that return void. The name "t" is what
// puts "t:1" or "t:2" in front of the expected failures.
std::vector<DialogAction> script(const std::string& text)
{
    std::vector<DialogAction> actions;
    std::string error;
    EXPECT_TRUE(parseDialogScript(text, "t", actions, error)) << error;
    return actions;
}

struct ScriptRun {
    std::int32_t result;
    std::string failure;
    std::vector<std::string> messages;
};

// Plays `text` first and then `finish`, which clicks Execute by default. A result of 1 therefore
// means the script got through, unless it clicked Execute itself.
ScriptRun runScript(const std::string& text, const std::string& finish = "click Execute\n")
{
    ScriptedDialogDriver driver(script(text), script(finish), false);
    TestProcedure procedure(false);
    std::int32_t result = 0;
    {
        // The driver is installed for this block only; its failure and messages are read after the
        // registration is undone.
        ScriptedDialogDriver::Registration registration(driver);
        result = platform::runModalDialog(testDialog, nullptr, procedure);
    }
    return {result, driver.failure(), driver.messages()};
}

TEST(DialogDriver, ActionsReachTheInnermostDialogByIdOrLabel)
{
    // Amount goes from 12 to 7 by way of the nested dialog: "set Value 7" fills 200, OK ends the
    // nested run with 1, and the click handler writes the text to 100 before the next line reads
    // it.
    const ScriptRun run = runScript(
        "set Amount 12\n"
        "expect Amount = 12\n"
        "expect 100 focused\n"
        "check \"Fish eye radius\"\n"
        "check \"Fish eye radius\"\n"   // already checked: stays so
        "expect 110 checked\n"
        "click More...\n"
        "set Value 7\n"                 // in the nested dialog
        "click OK\n"
        "expect Amount = 7\n"           // back in the first
        "click Open...\n"
        "choose \"/tmp/a lens.mrd\"\n"
        "expect Chosen = \"/tmp/a lens.mrd\"\n"
        "click Open...\n"               // no choose follows: the open-file dialog is cancelled
        "expect Chosen = \"/tmp/a lens.mrd\"\n"
        "uncheck 110\n"
        "click B\n"
        "expect A unchecked\n");
    EXPECT_EQ(run.failure, "");
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(run.result, 1) << "the finishing click ends the dialog";
}

TEST(DialogDriver, TimersFireOnTheVirtualClockOnly)
{
    // Typing starts the 100 ms timer; 99 ms is one short, and 1 ms more reaches it. The
    // expectations in between must add no time, or the timer would fire early.
    const ScriptRun run = runScript(
        "type Amount 3\n"
        "expect Timer = \"\"\n"
        "wait 99\n"
        "expect Timer = \"\"\n"
        "wait 1\n"
        "expect Timer = fired\n");
    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(run.result, 1);
}

TEST(DialogDriver, TheFirstRefusalOrFailedExpectationStopsTheDialog)
{
    // Failures are compared whole. The number is the line within the script, so a "t:2" row also
    // shows that its first line went through.
    const struct {
        const char* script;
        const char* failure;
    } cases[] = {
        {"set Amount 4\nexpect Amount = 5\n", "t:2: expected \"Amount\" to read \"5\", it reads \"4\""},
        {"expect B checked\n", "t:1: expected \"B\" to be checked, it is not"},
        {"expect Amount disabled\n", "t:1: expected \"Amount\" to be disabled, it is not"},
        {"click L\n", "t:1: the label \"L\" names the controls 101 and 102; name one by its id"},
        {"click Nothing\n", "t:1: the dialog \"Test\" has no control labelled \"Nothing\""},
        {"click 999\n", "t:1: the dialog \"Test\" has no control 999"},
        {"type 103 x\n", "t:1: cannot type into 103: it does not take that"},
        {"set 105 1\n", "t:1: cannot type into 105: it is disabled"},
        {"choose /tmp/x.mrd\n", "t:1: no open-file dialog asks for a file here (choose follows the click that opens one)"},
        {"click Open...\nchoose /no/such/folder/x.mrd\n", "t:2: there is no folder /no/such/folder"},
        {"click More...\nset Amount 1\n", "t:2: the dialog \"Nested\" has no control labelled \"Amount\""},
        {"click Execute\nclick B\n", "t:2: the dialog had already ended"},
    };
    for (const auto& c : cases) {
        const ScriptRun run = runScript(c.script);
        EXPECT_EQ(run.failure, c.failure) << c.script;
        // "Execute" is clicked by the script itself in the last case only.
        const bool executed = std::string(c.script).starts_with("click Execute");
        // A failure cancels the dialog, the outer one too when the nested one was open, and the
        // finishing Execute is not played. In the last row the dialog had ended with 1 before the
        // leftover line was reported, so 1 stays.
        EXPECT_EQ(run.result, executed ? 1 : platform::dialogResultCancel) << c.script;
    }
}

// Hands every message on to the sink installed before the driver, with that sink's context.
void captureMessage(void* context, void*, const char* caption, const char* text)
{
    // The "caption: text" form is the one the driver records, which lets the two lists be compared
    // directly.
    static_cast<std::vector<std::string>*>(context)->push_back(std::string(caption) + ": " + text);
}

TEST(DialogDriver, AMessageBoxEndsTheScriptAndIsHandedOn)
{
    std::vector<std::string> handedOn;
    void* beforeContext = nullptr;
    // Installed before runScript so that the driver finds it as the sink to hand on to. The
    // earlier sink and its context are kept together, as both are needed to put it back.
    const platform::MessageSink before = platform::setMessageSink(&captureMessage, &handedOn, &beforeContext);
    const ScriptRun run = runScript("click Warn\nset Amount 1\n");
    void* restoredContext = nullptr;
    // The call puts the earlier sink back, since handedOn is about to go out of scope, and returns
    // the one that was current: captureMessage only if the driver restored it.
    EXPECT_EQ(platform::setMessageSink(before, beforeContext, &restoredContext), &captureMessage);
    EXPECT_EQ(restoredContext, &handedOn) << "the sink before the driver is put back with its context";
    // A message box is not a failure, even with "set Amount 1" left over.
    EXPECT_EQ(run.failure, "");
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0], "Test caption: Something is wrong");
    EXPECT_EQ(handedOn, run.messages);
    EXPECT_EQ(run.result, platform::dialogResultCancel) << "nothing after the message runs, not even Execute";
}

TEST(DialogDriver, ThePreviewIsWhatTheChildWindowShowsWhenExecuteIsClicked)
{
    for (const bool withPicture : {true, false}) {
        // With no first script the finishing click is the only action, so the preview has to be
        // taken before that click ends the dialog.
        ScriptedDialogDriver driver({}, script("click Execute\n"), true);
        TestProcedure procedure(withPicture);
        std::int32_t result = 0;
        {
            ScriptedDialogDriver::Registration registration(driver);
            result = platform::runModalDialog(testDialog, nullptr, procedure);
        }
        EXPECT_EQ(result, 1);
        if (withPicture) {
            ASSERT_TRUE(driver.hasPreview());
            EXPECT_EQ(driver.preview().width, 3);
            EXPECT_EQ(driver.preview().height, 2);
            // Bytes 0 to 8 are the first row and 12 to 20 the second: 3 x 2 x 3 = 18 bytes,
            // without the padding between them.
            const std::vector<std::uint8_t> packed(picturePixels.begin(), picturePixels.begin() + 9);
            std::vector<std::uint8_t> expected = packed;
            expected.insert(expected.end(), picturePixels.begin() + 12, picturePixels.begin() + 21);
            EXPECT_EQ(driver.preview().pixels, expected);
        } else {
            // Without a child window the driver gives a reason instead of a blank picture, and the
            // dialog still ends with 1.
            EXPECT_FALSE(driver.hasPreview());
            EXPECT_EQ(driver.previewProblem(), "the dialog has no preview window");
        }
    }
}

}  // namespace
}  // namespace maridex::editor
