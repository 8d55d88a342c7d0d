/*
 * Puts the editor's path and the optional switches around the given arguments, has runProgram run
 * the result, and collects the exit code and the caught output. The streams go to fixed file names
 * in the scratch folder, so runs sharing a folder must not overlap.
 */
#include "tests/support/editor_run.h"

#include <filesystem>
#include <system_error>

#include "tests/support/run_program.h"

namespace maridex::test_support {

EditorRun runEditor(const std::string& editor, const ScratchFolder& folder, std::vector<std::string> arguments,
                    const EditorSetup& setup)
{
    arguments.insert(arguments.begin(), editor);
    if (!setup.plugins.empty())
        arguments.insert(arguments.end(), {"--plugins", setup.plugins});
    if (setup.quiet)
        arguments.push_back("--quiet");
    const std::string outPath = folder / "stdout.txt";
    const std::string errPath = folder / "stderr.txt";
    EditorRun run;
    run.code = runProgram({arguments, setup.catchOutput ? outPath : nullDevice, setup.catchErrors ? errPath : "",
                           setup.variables});
    // With an error code, a file that cannot be removed does not throw.
    std::error_code ignored;
    if (setup.catchOutput) {
        run.out = writtenText(outPath);
        std::filesystem::remove(outPath, ignored);
    }
    if (setup.catchErrors) {
        run.err = writtenText(errPath);
        std::filesystem::remove(errPath, ignored);
    }
    return run;
}

} // namespace maridex::test_support
