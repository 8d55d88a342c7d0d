// `maridex correct` through the automation plug-in's main dialog: the options become what a user
// does in it, played by the scripted dialog driver (dialog_driver.h).
#pragma once

#include <string>
#include <vector>

#include "editor/cli/command_line.h"
#include "editor/dialog/dialog_script.h"

namespace maridex::editor {

// The actions for the options of `commandLine`: the profile chosen with "File...", the focal
// length dialog when --focal is given, "Load Parameters", the number options typed into their
// fields, the expand mode, the interpolation, the crosshair, and then the --dialog-script's own
// actions. `finish` ends the dialog when the actions leave it open: "Corrected" and time for the
// preview when one is to be saved, then "Execute". False with `error` when the script cannot be
// read.
bool correctDialogActions(const CommandLine& commandLine, std::vector<DialogAction>& actions,
                          std::vector<DialogAction>& finish, std::string& error);

}  // namespace maridex::editor
