// Dialog scripts as read from text: every action with its arguments, quotes, escapes and
// comments, and malformed lines reported with their file and line.

#include "editor/dialog/dialog_script.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace maridex::editor {
namespace {

TEST(DialogScript, EveryActionIsReadWithItsArguments)
{
    const std::string text =
        "# set up a zoom lens\n"
        "\n"
        "click \"File...\"\n"
        "choose \"/tmp/my lens.mrd\"   # the open-file dialog\n"
        "click 1021\n"
        "set K1 -0.01\n"
        "type \"Fish eye radius\" \"\"\n"
        "check Custom\n"
        "uncheck Crosshair\n"
        "wait 400\r\n"
        "expect K1 = \"say \\\"hi\\\" \\\\\"\n"
        "expect 1021 disabled\n"
        "expect \"42\" focused\n"
        "close\n";
    std::vector<DialogAction> actions;
    std::string error;
    ASSERT_TRUE(parseDialogScript(text, "s.txt", actions, error)) << error;
    // An ASSERT, since the checks below index up to actions[11] and would run past the end of a
    // shorter list.
    ASSERT_EQ(actions.size(), 12u);

    EXPECT_EQ(actions[0].kind, DialogActionKind::click);
    EXPECT_EQ(actions[0].control.label, "File...");
    EXPECT_EQ(actions[0].source, "s.txt:3");
    EXPECT_EQ(actions[1].kind, DialogActionKind::choose);
    EXPECT_EQ(actions[1].text, "/tmp/my lens.mrd");
    EXPECT_EQ(actions[2].control.id, 1021);
    // Bare digits fill the id and leave the label empty.
    EXPECT_TRUE(actions[2].control.label.empty());
    EXPECT_EQ(actions[3].kind, DialogActionKind::set);
    EXPECT_EQ(actions[3].control.label, "K1");
    EXPECT_EQ(actions[3].text, "-0.01");
    EXPECT_EQ(actions[4].kind, DialogActionKind::type);
    // A quoted empty text counts as an argument; with nothing at all after the control the line
    // would be refused.
    EXPECT_EQ(actions[4].text, "");
    EXPECT_EQ(actions[5].kind, DialogActionKind::check);
    EXPECT_EQ(actions[6].kind, DialogActionKind::uncheck);
    EXPECT_EQ(actions[7].kind, DialogActionKind::wait);
    EXPECT_EQ(actions[7].milliseconds, 400);
    EXPECT_EQ(actions[8].kind, DialogActionKind::expectText);
    // In the script itself the text is "say \"hi\" \\", and its own escapes then give two plain
    // quotes and one backslash.
    EXPECT_EQ(actions[8].text, "say \"hi\" \\");
    // After the control, "=" makes an expectText and a bare state word an expectState.
    EXPECT_EQ(actions[9].kind, DialogActionKind::expectState);
    EXPECT_EQ(actions[9].state, ControlState::disabled);
    // Quoted digits are a label, not an id.
    EXPECT_EQ(actions[10].control.label, "42");
    EXPECT_EQ(actions[10].state, ControlState::focused);
    EXPECT_EQ(actions[11].kind, DialogActionKind::close);
    EXPECT_EQ(actions[11].source, "s.txt:14");
}

TEST(DialogScript, MalformedLinesNameTheirLineAndReason)
{
    // Each error is a piece to be found in the message, not the whole of it. 3600001 is one past
    // the longest wait. Quoted "checked" is refused because only the bare word names a state, and
    // "0\\n" puts a backslash and an n in the script, not a line break.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"clik K1\n", "s.txt:1: unknown action 'clik'"},
        {"click K1\nclick\n", "s.txt:2: click takes a control"},
        {"set K1\n", "s.txt:1: set takes a control and a text"},
        {"type K1 1 2\n", "s.txt:1: type takes a control and a text"},
        {"close now\n", "s.txt:1: close takes nothing"},
        {"\n\nset K1 \"0.1\n", "s.txt:3: the quote is not closed"},
        {"set K1 \"0\\n\"\n", "s.txt:1: in quotes a backslash"},
        {"set K1 \"0\"1\n", "s.txt:1: a closing quote must end its word"},
        {"wait -5\n", "s.txt:1: wait takes milliseconds from 0 to 3600000, not '-5'"},
        {"wait 3600001\n", "not '3600001'"},
        {"wait soon\n", "not 'soon'"},
        {"choose \"\"\n", "s.txt:1: choose needs a path"},
        {"expect K1 0.1\n", "s.txt:1: expect takes a control and '= TEXT'"},
        {"expect K1 \"checked\"\n", "expect takes"},
        {"expect K1 =\n", "expect takes"},
        {"click 99999999999\n", "s.txt:1: the control id 99999999999 is too large"},
        {"click \"\"\n", "a control needs an id or a label"},
        {"\"click\" K1\n", "begins with an action word"},
    };
    for (const auto& c : cases) {
        // One action is put in beforehand, so the size check below catches a failed read that adds
        // actions as well as one that clears them.
        std::vector<DialogAction> actions = {DialogAction{}};
        std::string error;
        EXPECT_FALSE(parseDialogScript(c.text, "s.txt", actions, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
        EXPECT_EQ(actions.size(), 1u) << "a failed read leaves the actions as they were";
    }
    // A zero byte inside a line is refused, not cut off.
    std::vector<DialogAction> actions;
    std::string error;
    // The length is given because a string made from the literal alone would stop at the zero byte
    // and leave "click K1", a valid line. The 11 are 8 characters, the zero, the x and the line
    // break.
    EXPECT_FALSE(parseDialogScript(std::string("click K1\0x\n", 11), "s.txt", actions, error));
    EXPECT_NE(error.find("s.txt:1: the line holds a zero byte"), std::string::npos) << error;
}

TEST(DialogScript, FilesAreReadOrRefusedByName)
{
    const test_support::ScratchFolder scratch;
    const std::filesystem::path& folder = scratch.path();
    const std::string path = (folder / "script.txt").string();
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the reader opens it.
    std::ofstream(path) << "click Cancel\n";
    std::vector<DialogAction> actions;
    std::string error;
    ASSERT_TRUE(readDialogScript(path, actions, error)) << error;
    ASSERT_EQ(actions.size(), 1u);
    // Actions read from a file carry the path as it was passed in, folder included, where parsed
    // text carries the name given by the caller.
    EXPECT_EQ(actions[0].source, path + ":1");

    EXPECT_FALSE(readDialogScript((folder / "missing.txt").string(), actions, error));
    EXPECT_NE(error.find("cannot read the dialog script"), std::string::npos) << error;

    // Something of a megabyte is no script.
    std::ofstream(path, std::ios::binary) << std::string((1u << 20) + 1, '#');
    // The file now holds 1048577 bytes, one more than 2^20. They are all '#', which would pass as
    // a single comment line, so only the size can be the reason for refusing it.
    EXPECT_FALSE(readDialogScript(path, actions, error));
    EXPECT_NE(error.find("is larger than"), std::string::npos) << error;
}

}  // namespace
}  // namespace maridex::editor
