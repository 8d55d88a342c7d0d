// `maridex calibrate` on builds without OpenCV, which finds the chessboard corners: the command
// says that it is not there.
#include <cstdio>

#include "editor/cli/calibrate_command.h"
#include "editor/cli/command_line.h"

namespace maridex::editor {

int runCalibrateCommand(const std::vector<std::string>&)
{
    std::fputs("maridex: calibrate is not available in this build: it needs OpenCV, which this build was made "
               "without\n",
               stderr);
    return exitFailure;
}

std::string calibrateHelpText()
{
    return R"(  maridex calibrate ...                not available in this build (it needs OpenCV, which
                                       this build was made without, as on Windows)
)";
}

}  // namespace maridex::editor
