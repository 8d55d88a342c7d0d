// `maridex correct` through the main dialog as far as the command line goes: the options that
// belong to it and their refusals, and the actions that the options become, in their order.

#include "editor/cli/correct_dialog.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace maridex::editor {
namespace {

// Copies each literal into an owned string, so a pointer such as scriptPath.c_str() has to stay
// valid only until the call returns.
std::vector<std::string> words(std::initializer_list<const char*> list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

TEST(CorrectDialogOptions, BelongToCorrectAndAreCheckedTogether)
{
    // Each row pairs a command line with a fragment of the expected message. The fragment is
    // searched for inside the whole error, so the wording around it may change without breaking
    // the row. In the long --k1 row it is the length of the text that is refused, not its value:
    // the same number passes at the end of this test, where no dialog option is given.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {words({"correct", "in.jpg", "-o", "out.jpg", "--focal", "35"}), "--focal is the focal length that --profile"},
        {words({"correct", "in.jpg", "-o", "out.jpg", "--profile", "z.mrd", "--focal", "x"}), "--focal needs a finite"},
        {words({"correct", "in.jpg", "-o", "out.jpg", "--crosshair"}), "--crosshair is drawn in the dialog's preview"},
        {words({"correct", "in.jpg", "-o", "out.jpg", "--profile", ""}), "--profile needs a file"},
        {words({"correct", "in.jpg", "-o", "out.jpg", "--preview="}), "--preview needs a file"},
        {words({"correct", "in.jpg", "-o", "out.jpg", "--dialog-script"}), "--dialog-script needs a value"},
        {words({"correct", "in.jpg", "-o", "out.jpg", "--profile", "z.mrd", "--k1", "0.000000000000000000001"}),
         "--k1 '0.000000000000000000001' is longer than the 20 characters"},
        {words({"filter", "in.jpg", "-o", "out.jpg", "--profile", "z.mrd"}), "belong to maridex correct"},
        {words({"replay", "a.json", "in.jpg", "-o", "out", "--preview", "p.png"}), "belong to maridex correct"},
    };
    for (const auto& c : cases) {
        // A new line and error for each row, so that a message left by one row cannot satisfy the
        // search of the next.
        CommandLine line;
        std::string error;
        EXPECT_FALSE(parseCommandLine(c.arguments, line, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // Without the dialog a long number is fine: it never passes through a field.
    CommandLine line;
    std::string error;
    EXPECT_TRUE(parseCommandLine(words({"correct", "in.jpg", "-o", "out.jpg", "--k1", "0.000000000000000000001"}),
                                 line, error))
        << error;
    // --k1 by itself does not bring in the dialog, which is why the length limit above did not
    // apply.
    EXPECT_FALSE(line.usesDialog());
}

// Turns an action into one line of text, so that whole sequences can be compared as strings and a
// mismatch prints legibly. Close, choose and wait return from inside the switch because their
// lines name no control. The other kinds fall through to the shared tail, which appends the
// control.
std::string describe(const DialogAction& action)
{
    std::string text;
    switch (action.kind) {
    case DialogActionKind::type: text = "type "; break;
    case DialogActionKind::set: text = "set "; break;
    case DialogActionKind::click: text = "click "; break;
    case DialogActionKind::check: text = "check "; break;
    case DialogActionKind::uncheck: text = "uncheck "; break;
    case DialogActionKind::close: return "close";
    case DialogActionKind::choose: return "choose " + action.text;
    case DialogActionKind::wait: return "wait " + std::to_string(action.milliseconds);
    case DialogActionKind::expectText: text = "expect "; break;
    case DialogActionKind::expectState: text = "expect "; break;
    }
    text += controlNameText(action.control);
    // Only set and type show their text. The value that an expect action compares with is left
    // out, so the script line "expect K1 = -0.02" is described as just: expect "K1".
    if (action.kind == DialogActionKind::set || action.kind == DialogActionKind::type)
        text += " " + action.text;
    return text;
}

std::vector<std::string> describeAll(const std::vector<DialogAction>& actions)
{
    std::vector<std::string> lines;
    for (const DialogAction& action : actions)
        lines.push_back(describe(action));
    return lines;
}

TEST(CorrectDialogOptions, BecomeWhatAUserDoesInTheDialogInOrder)
{
    const test_support::ScratchFolder scratch;
    const std::filesystem::path& folder = scratch.path();
    const std::string scriptPath = (folder / "extra.txt").string();
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before correctDialogActions reads it.
    std::ofstream(scriptPath) << "expect K1 = -0.02\n";

    CommandLine line;
    std::string error;
    ASSERT_TRUE(parseCommandLine(words({"correct", "in.jpg", "-o", "out.jpg", "--profile", "/lenses/zoom.mrd",
                                        "--focal", "47", "--k1", "-0.02", "--fisheye-radius", "1.5", "--expand",
                                        "custom", "--expand-left", "10", "--size-limit", "5000", "--interp",
                                        "lanczos6", "--crosshair", "--preview", "p.png", "--dialog-script",
                                        scriptPath.c_str()}),
                                 line, error))
        << error;
    EXPECT_TRUE(line.usesDialog());
    std::vector<DialogAction> actions;
    std::vector<DialogAction> finish;
    // The actions come back in two lists: the steps from the options, followed by the script's
    // own, and separately the steps that finish the dialog.
    ASSERT_TRUE(correctDialogActions(line, actions, finish, error)) << error;
    // Made absolute: on Windows a path from the root is on the current drive.
    const std::string chosen = "choose " + std::filesystem::absolute("/lenses/zoom.mrd").string();
    // The comparison is element by element, so order counts as well as content. One option can
    // give several steps: --focal 47 opens its dialog with 1031, fills 1030 and confirms with 1.
    // The sides are written as a group of four although only --expand-left was given: 10 goes to
    // 1026 and the other three get 0.
    const std::vector<std::string> expected = {
        "click 1014",  chosen,                                    // "File..."
        "click 1031",  "set 1030 47",            "click 1",       // the focal length dialog
        "click 1021",                                             // "Load Parameters"
        "click 1020",                                             // "Custom"
        "set 1001 -0.02", "check 1029", "set 1015 1.5", "set 1023 5000",
        "set 1004 0",  "set 1003 0",             "set 1026 10",   "set 1016 0",   // the sides
        "click 1046",                                             // "Lanczos 6x6"
        "check 1042",                                             // "Crosshair"
        "expect \"K1\"",                                          // the script's own
    };
    EXPECT_EQ(describeAll(actions), expected);
    // The last action came from the script, so its source is the script's path with the line
    // number, counted from 1.
    EXPECT_EQ(actions.back().source, scriptPath + ":1");
    // --preview puts two steps before the closing click: checking 1034 and a wait of 1000
    // milliseconds. Without it the click stands alone, as the plain run below shows.
    EXPECT_EQ(describeAll(finish), (std::vector<std::string>{"check 1034", "wait 1000", "click 1"}));

    // The defaults: inner canvas, bicubic, no crosshair, and "Execute" straight away.
    CommandLine plain;
    ASSERT_TRUE(parseCommandLine(words({"correct", "in.jpg", "-o", "out.jpg", "--dialog-script", scriptPath.c_str()}),
                                 plain, error))
        << error;
    // The vectors still hold the first run's entries. The exact comparisons below therefore also
    // require that correctDialogActions replaces their contents instead of appending.
    ASSERT_TRUE(correctDialogActions(plain, actions, finish, error)) << error;
    // Defaults are stated as actions, not left to whatever the dialog happens to show: the
    // crosshair is actively unchecked.
    EXPECT_EQ(describeAll(actions), (std::vector<std::string>{"click 1019", "click 1008", "uncheck 1042",
                                                              "expect \"K1\""}));
    EXPECT_EQ(describeAll(finish), (std::vector<std::string>{"click 1"}));

    // A script that does not read is the command's error, with its line.
    std::ofstream(scriptPath) << "click 1\nwiat 5\n";
    EXPECT_FALSE(correctDialogActions(plain, actions, finish, error));
    EXPECT_EQ(error, scriptPath + ":2: unknown action 'wiat' (type, set, click, check, uncheck, close, choose, "
                                  "wait or expect)");
}

}  // namespace
}  // namespace maridex::editor
