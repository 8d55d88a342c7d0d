// `maridex profile import`: a zoom profile (.mrd) made from all the entries of one lens of the
// published lens database.
//
//   maridex profile import --maker M --lens L -o FILE.mrd [--crop C] [--size WxH] [--database DIR]
//
// The coefficients are converted for photographs of WxH pixels (default 4000 pixels wide in the
// calibration's aspect ratio) taken at crop factor C (default the calibration's). A lens with
// calibrations at several crop factors uses the one nearest C. An entry whose fit leaves more
// than half a pixel is refused, and nothing is written.
#pragma once

#include <string>
#include <vector>

namespace maridex::editor {

// Whether the arguments (after the program name) are one of the commands here.
bool isLensCommand(const std::vector<std::string>& arguments);

// Runs it: the exit code, with one line on standard error for a failure.
int runLensCommand(const std::vector<std::string>& arguments);

// The help lines of these commands.
std::string lensCommandHelp();

}  // namespace maridex::editor
