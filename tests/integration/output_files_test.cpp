// What maridex filter and maridex correct do with the files they write, run as users run them
// with both built plug-ins: an output that names an input or another output however it is
// spelled, output folders that take no file, and runs stopped by a signal at each of their
// moments or by the file size limit. In every case the files that were there keep their bytes
// and no temporary is left.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#endif

#include "editor/document.h"
#include "editor/image_files.h"
#include "tests/integration/run_program.h"

namespace maridex::editor {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as it is. A file that cannot be opened gives an empty string, the
// same as an empty file.
std::string fileText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A scratch folder holding a photograph and whatever a case puts beside it.
class Scene {
public:
    // The process id separates test programs running at once, and the counter separates the scenes
    // within one program.
    Scene()
        : path_(fs::temp_directory_path() /
                ("maridex-outputs-" + std::to_string(getpid()) + "-" + std::to_string(counter_++)))
    {
        fs::create_directories(path_ / "sub");
        // Has to exist before a run, since the runs send their standard error to a file in it.
        fs::create_directories(path_ / "logs");
        Document document;
        std::string problem;
        EXPECT_TRUE(shapeDocument(document, ImageMode::rgb, 8, 320, 240, 0, problem)) << problem;
        // The product wraps in 32 bits and the shift keeps its top byte, so samples stay within 0
        // to 255. At the origin the sample is 0; one pixel to the right, 7 * 2654435761 wraps to
        // 1401181143 and gives 83. Neighbours therefore jump about instead of forming a smooth
        // ramp.
        for (std::int32_t y = 0; y < document.height; ++y)
            for (std::int32_t x = 0; x < document.width; ++x)
                for (std::int32_t c = 0; c < 3; ++c)
                    document.setSample(x, y, c, static_cast<std::uint32_t>((x * 7 + y * 13 + c * 29) * 2654435761u >> 24));
        EXPECT_TRUE(writeImageFile(*this / "in.png", document, problem)) << problem;
    }
    ~Scene()
    {
        // The overloads that take an error code do not throw, which matters in a destructor.
        std::error_code ignored;
        // A folder without write permission does not let its entries be removed, so the permission
        // is given back first. Most scenes have no such folder, and the error is then ignored.
        fs::permissions(path_ / "locked", fs::perms::owner_all, ignored);
        fs::remove_all(path_, ignored);
    }
    // A copy would delete the same folder a second time, possibly while the other scene still used
    // it.
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Returns a string, and / binds tighter than +, so expected messages can be built as text +
    // scene / name + text without parentheses.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }

    // Every file below the folder (the logs aside) with its bytes.
    std::map<std::string, std::string> files() const
    {
        std::map<std::string, std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(path_)) {
            const fs::path relative = entry.path().lexically_relative(path_);
            // The log changes with every run and would spoil a comparison. Symbolic links are left
            // out, and the iterator does not descend into linked folders, so a file reached
            // through one is not listed twice; a hard link is listed as a file of its own. Folders
            // are not recorded either.
            if (*relative.begin() == "logs" || entry.is_directory() || entry.is_symlink())
                continue;
            // Generic form gives keys with forward slashes, such as sub/in.png, on every system.
            found[relative.generic_string()] = fileText(entry.path());
        }
        return found;
    }

    // The text of the latest run in this scene, as each run writes to the same log.
    std::string errors() const { return testing_support::writtenText(*this / "logs/stderr.txt"); }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

std::vector<std::string> editorArguments(const Scene& scene, const std::vector<std::string>& arguments)
{
    std::vector<std::string> all = {MARIDEX_EDITOR};
    // The search at position 0 tests for a prefix. Joining does not normalise the path, so
    // "@sub/../in.png" reaches the program with its sub/.. intact, which the spelling cases depend
    // on.
    for (const std::string& argument : arguments)
        all.push_back(argument.rfind("@", 0) == 0 ? scene / argument.substr(1) : argument);
    all.insert(all.end(), {"--plugins", MARIDEX_PLUGIN_FOLDER, "--quiet"});
    return all;
}

// Runs the editor in the scene; "@name" in the arguments is the file `name` of the scene.
int runEditor(const Scene& scene, const std::vector<std::string>& arguments)
{
    return testing_support::runProgram(
        {editorArguments(scene, arguments), testing_support::nullDevice, scene / "logs/stderr.txt", {}});
}

struct SameFileCase {
    const char* name;
    std::vector<std::string> arguments;
};

TEST(OutputPaths, AnOutputNamingAnInputOrAnotherOutputIsRefusedBeforeAnyWork)
{
    const SameFileCase cases[] = {
        {"action file over the input", {"correct", "@in.png", "-o", "@out.png", "--save-action", "@in.png"}},
        {"action file over the output", {"correct", "@in.png", "-o", "@out.png", "--save-action", "@out.png"}},
        {"action file over the output spelled ./", {"correct", "@in.png", "-o", "@out.png", "--save-action", "@./out.png"}},
        {"preview over the output spelled ./", {"correct", "@in.png", "-o", "@out.tif", "--preview", "@./out.tif"}},
        {"preview over the output through sub/..", {"correct", "@in.png", "-o", "@out.tif", "--preview", "@sub/../out.tif"}},
        {"preview over the input", {"correct", "@in.png", "-o", "@out.tif", "--preview", "@sub/../in.png"}},
        {"output over the input through sub/..", {"filter", "@in.png", "-o", "@sub/../in.png"}},
        {"output over the input through a hard link", {"filter", "@in.png", "-o", "@hard.png"}},
#ifndef _WIN32
        {"output over the input through a link", {"correct", "@in.png", "-o", "@link.png"}},
        {"action file over the output through a link to its folder",
         {"correct", "@in.png", "-o", "@sub/out.png", "--save-action", "@alias/out.png"}},
#endif
    };
    for (const SameFileCase& c : cases) {
        // A fresh scene for each case, so that files written by a failing case cannot affect the
        // next one.
        Scene scene;
        // Two names for one file with no link to resolve: comparing cleaned-up paths would not
        // reveal that they are the same.
        fs::create_hard_link(scene / "in.png", scene / "hard.png");
#ifndef _WIN32
        fs::create_symlink(scene / "in.png", scene / "link.png");
        // alias/out.png and sub/out.png name one file that does not exist yet, so only their
        // folders can show that they coincide.
        fs::create_directory_symlink(scene / "sub", scene / "alias");
#endif
        // Taken after the links are made, so that it covers the hard link too.
        const auto before = scene.files();
        EXPECT_EQ(runEditor(scene, c.arguments), 2) << c.name << ": " << scene.errors();
        EXPECT_NE(scene.errors().find(" is the same file as "), std::string::npos) << c.name << ": " << scene.errors();
        // Compared inside EXPECT_TRUE so that a failure does not print the files' binary contents.
        EXPECT_TRUE(scene.files() == before) << c.name;
    }
}

TEST(OutputPaths, DifferentFilesInOneFolderAreAllWritten)
{
    Scene scene;
    ASSERT_EQ(runEditor(scene, {"correct", "@in.png", "-o", "@sub/../out.png", "--save-action", "@./step.json"}), 0)
        << scene.errors();
    const auto files = scene.files();
    EXPECT_EQ(files.count("out.png"), 1u);
    EXPECT_EQ(files.count("step.json"), 1u);
    // The input, the output and the action file; a leftover temporary would make it four.
    EXPECT_EQ(files.size(), 3u);
}

struct FolderCase {
    const char* name;
    std::vector<std::string> arguments;
    // Relative to the scene and ending in a slash, because it is matched literally up to the
    // closing quote of the message.
    std::string folder;   // the folder the message names
};

// The correction is made to fail, so that a folder found only after it would be reported as
// the correction's failure instead.
TEST(OutputFolders, AFolderThatTakesNoFileIsFoundBeforeTheCorrection)
{
    std::vector<FolderCase> cases = {
        {"missing output folder", {"filter", "@in.png", "-o", "@missing/out.png"}, "missing/"},
        {"a file in the way", {"correct", "@in.png", "-o", "@in.png/out.png"}, "in.png/"},
        {"missing action file folder", {"correct", "@in.png", "-o", "@out.png", "--save-action", "@missing/step.json"},
         "missing/"},
        {"missing preview folder", {"correct", "@in.png", "-o", "@out.png", "--preview", "@missing/preview.png"},
         "missing/"},
    };
#ifndef _WIN32
    // Permission bits do not stop root from writing, so the read-only case would not fail for it.
    if (geteuid() != 0)
        cases.push_back({"read-only folder", {"correct", "@in.png", "-o", "@locked/out.png"}, "locked/"});
#endif
    for (const FolderCase& c : cases) {
        Scene scene;
        fs::create_directory(scene / "locked");
        // Read and execute without write: the folder can still be listed by files(), but takes no
        // new file.
        fs::permissions(scene / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        const auto before = scene.files();
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--k1", "-0.05", "--inject-fault", "advance:1"});
        EXPECT_EQ(runEditor(scene, arguments), 1) << c.name << ": " << scene.errors();
        // For the folder missing/ the text sought ends in "missing/'", so a message naming the
        // whole output path would not match.
        EXPECT_NE(scene.errors().find("cannot create a temporary file in '" + scene / c.folder + "'"), std::string::npos)
            << c.name << ": " << scene.errors();
        EXPECT_TRUE(scene.files() == before) << c.name;
    }
}

#ifndef _WIN32

// Waits for the stop point's line, so that the signal lands at that moment and no other.
struct StoppedRun {
    // Stays -1 when the pipe or the fork fails; the test checks for that before it sends a signal.
    pid_t child = -1;
    std::string reached;
};

StoppedRun startStopped(const Scene& scene, const std::vector<std::string>& arguments, const std::string& point)
{
    StoppedRun run;
    int line[2];
    if (pipe(line) != 0)
        return run;
    // argv points into these strings, so the vector must not change once the pointers are taken.
    std::vector<std::string> all = editorArguments(scene, arguments);
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    const std::string errPath = scene / "logs/stderr.txt";
    // The pipe's write end stays open across execv, and the program learns its number from the
    // environment.
    const std::string descriptor = std::to_string(line[1]);
    run.child = fork();
    if (run.child == 0) {
        close(line[0]);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, STDERR_FILENO);
        setenv("MARIDEX_TEST_STOP_AT", point.c_str(), 1);
        setenv("MARIDEX_TEST_STOP_FD", descriptor.c_str(), 1);
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit leaves without running the exit handlers or flushing
        // the buffers inherited from the test program.
        _exit(127);
    }
    // While the parent held its own write end, a child that died early would not produce an end of
    // file, and the loop below would wait forever.
    close(line[1]);
    char byte = 0;
    // Reads up to the newline, which is not stored. If the child ends first, read returns 0 and
    // reached is left empty or cut short, which the test reports.
    while (read(line[0], &byte, 1) == 1 && byte != '\n')
        run.reached += byte;
    close(line[0]);
    return run;
}

struct SignalCase {
    int signal;
    const char* name;
};

TEST(StopSignals, AtEveryMomentOfARunTheOldTargetsStayAndNoTemporaryIsLeft)
{
    const std::vector<std::vector<std::string>> runs = {
        {"filter", "@in.png", "-o", "@out.png", "--k1", "-0.05"},
        {"correct", "@in.png", "-o", "@out.png", "--k1", "-0.05", "--save-action", "@step.json"},
        // The signal reaches the batch, which passes it on to its worker and waits for it.
        {"correct", "@in.png", "--output-dir", "@sub", "--overwrite", "--jobs", "2", "--k1", "-0.05"},
    };
    const SignalCase signals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    for (const auto& arguments : runs) {
        for (const char* point : {"read", "correcting", "written"}) {
            for (const SignalCase& signal : signals) {
                // The third argument, -o or --output-dir, tells the two correct runs apart in the
                // messages.
                const std::string what = arguments[0] + " " + arguments[2] + " at " + point + " with " + signal.name;
                Scene scene;
                // Old files stand at the targets of all three runs. Their plain text is no image,
                // so replacing one is bound to show in the comparison.
                std::ofstream(scene / "out.png", std::ios::binary) << "the old result";
                std::ofstream(scene / "step.json", std::ios::binary) << "the old step";
                std::ofstream(scene / "sub/in.png", std::ios::binary) << "the old result";
                const auto before = scene.files();
                const StoppedRun run = startStopped(scene, arguments, point);
                // Must stop the test here: kill with -1 would signal every process that this user
                // may signal.
                ASSERT_GT(run.child, 0);
                EXPECT_EQ(run.reached, point) << what << ": " << scene.errors();
                kill(run.child, signal.signal);
                int status = 0;
                ASSERT_EQ(waitpid(run.child, &status, 0), run.child);
                // The program has to handle the signal and exit by itself; being ended by it fails
                // here.
                ASSERT_TRUE(WIFEXITED(status)) << what << " ended by signal " << WTERMSIG(status);
                // The shell's convention: 130 for SIGINT (2), 143 for SIGTERM (15), 129 for SIGHUP
                // (1).
                EXPECT_EQ(WEXITSTATUS(status), 128 + signal.signal) << what << ": " << scene.errors();
                EXPECT_TRUE(scene.files() == before) << what;
            }
        }
    }
}

TEST(StopSignals, AWritePastTheFileSizeLimitFailsWithItsReason)
{
    Scene scene;
    std::ofstream(scene / "out.tif", std::ios::binary) << "the old result";
    const auto before = scene.files();
    std::vector<std::string> all = editorArguments(scene, {"filter", "@in.png", "-o", "@out.tif", "--k1", "-0.05"});
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    // The list is complete before the fork, so the child uses its own copy of the same strings.
    argv.push_back(nullptr);
    const std::string errPath = scene / "logs/stderr.txt";
    const pid_t child = fork();
    if (child == 0) {
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, STDERR_FILENO);
        // 4096 bytes as both soft and hard limit, kept across execv. It applies to the child's log
        // as well, so the messages have to fit within it too.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. A normal exit
    // shows that the program survived to report the failure.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The match runs through the colon and space after the path, where the reason follows; its
    // wording is left open.
    EXPECT_NE(scene.errors().find("cannot write '" + scene / "out.tif" + "': "), std::string::npos) << scene.errors();
    EXPECT_TRUE(scene.files() == before);
}

#endif

}  // namespace
}  // namespace maridex::editor
