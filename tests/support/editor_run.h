// The editor run as users run it, in a scratch folder that catches what it writes to standard
// output and error.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace maridex::test_support {

struct EditorRun {
    int code = -1;  // the exit code; -1 when the editor could not be run or did not exit
    std::string out;
    std::string err;
};

struct EditorSetup {
    std::string plugins{};        // given as --plugins after the arguments unless empty
    bool quiet = false;           // --quiet after that
    bool catchOutput = true;      // false: standard output is dropped
    bool catchErrors = true;      // false: standard error is the test's own
    std::vector<std::pair<std::string, std::string>> variables{};  // set for the editor alone
};

// Runs `editor` with the arguments. The output goes through stdout.txt and stderr.txt of the
// folder, which are removed once read.
EditorRun runEditor(const std::string& editor, const ScratchFolder& folder, std::vector<std::string> arguments,
                    const EditorSetup& setup = {});

} // namespace maridex::test_support
