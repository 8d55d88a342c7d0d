// Dialog scripts: what a user does in the plug-ins' dialogs, written down one action a line, for
// `maridex correct --dialog-script FILE` (docs/dialog-script.md). The same actions are what the
// command line makes of --profile, --focal and the other options of a correction shown in the
// main dialog, so both run through one driver (dialog_driver.h).
//
// A line holds an action word and its arguments, separated by blanks; an argument with blanks is
// written in double quotes, in which \" and \\ stand for " and \. A '#' that begins a word starts
// a comment to the end of the line. A control is named by its id (digits) or by its label: the
// caption of a button, check box or radio, or for a field the label or frame just before it.
//
//   type CONTROL TEXT       type TEXT at the caret of a field (it takes the focus)
//   set CONTROL TEXT        select the whole field and type TEXT over it ("" empties it)
//   click CONTROL           click a button, check box or radio
//   check CONTROL           click a check box or radio unless it is checked already
//   uncheck CONTROL         click a check box if it is checked
//   close                   the dialog's close box
//   choose PATH             answer the open-file dialog that the action before opened
//   wait MILLISECONDS       let time pass, so that timers fire
//   expect CONTROL = TEXT   the control's text reads TEXT
//   expect CONTROL STATE    STATE: checked, unchecked, enabled, disabled, visible, hidden,
//                           focused
//
// Actions go to the innermost open dialog: after a click that opens another dialog the next
// actions act on that one until it ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace maridex::editor {

enum class DialogActionKind { type, set, click, check, uncheck, close, choose, wait, expectText, expectState };

enum class ControlState { checked, unchecked, enabled, disabled, visible, hidden, focused };

// A control as the script names it: by id, or by label when `label` is not empty.
struct ControlName {
    std::int32_t id = 0;
    std::string label;
};

struct DialogAction {
    DialogActionKind kind = DialogActionKind::click;
    ControlName control;          // type, set, click, check, uncheck, expect
    std::string text;             // type and set: what is typed; choose: the path; expect: the text
    std::int32_t milliseconds = 0;                  // wait
    ControlState state = ControlState::checked;    // expectState
    std::string source;           // where it comes from, for messages: "FILE:LINE" or the option
};

// The longest wait of one action, an hour on the virtual clock.
inline constexpr std::int32_t longestDialogWait = 3600000;

// Reads a script's text; `name` (the file) and the line number lead every action's source.
// False with one line in `error` ("FILE:LINE: reason") at the first malformed line.
bool parseDialogScript(const std::string& text, const std::string& name, std::vector<DialogAction>& actions,
                       std::string& error);

// Reads a script file: the same, with a line for a file that cannot be read.
bool readDialogScript(const std::string& path, std::vector<DialogAction>& actions, std::string& error);

// How the script writes a control and a state, for messages.
std::string controlNameText(const ControlName& control);
const char* controlStateWord(ControlState state);

}  // namespace maridex::editor
