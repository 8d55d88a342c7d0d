// Every file the editor reads whole (image, lens profile, dialog script, action file) is refused
// at once, with the reason, when it is not a regular file. A FIFO nobody writes to is the case
// that used to hang: each reader runs beside the test, and if it is still waiting after a while
// the test opens the FIFO's other end itself so that the reader returns and the test fails.
#include "editor/actions/action_files.h"
#include "editor/dialog/dialog_script.h"
#include "editor/files/image_files.h"
#include "platform/regular_file.h"
#include "profiles/lens_profile.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace maridex::editor {
namespace {

#ifndef _WIN32

using test_support::ScratchFolder;

// Runs `read` and gives its error text; fails when it blocks.
std::string errorOf(const std::string& fifo, const std::function<std::string()>& read)
{
    auto result = std::async(std::launch::async, read);
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        const int writer = ::open(fifo.c_str(), O_WRONLY);
        if (writer >= 0)
            ::close(writer);
        result.wait();
        ADD_FAILURE() << "the reader waited on the FIFO";
        return {};
    }
    return result.get();
}

TEST(InputFiles, EveryReaderRefusesAFifoWithoutWaiting)
{
    ScratchFolder folder;
    const std::string fifo = (folder.path() / "pipe.tif").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const struct {
        const char* reader;
        std::function<std::string()> read;
        std::string expected;
    } cases[] = {
        {"image", [&] { Document document; std::string error; readImageFile(fifo, document, error); return error; },
         "cannot read '" + fifo + "': it is not a regular file (a FIFO)"},
        {"dialog script", [&] { std::vector<DialogAction> actions; std::string error;
                                readDialogScript(fifo, actions, error); return error; },
         "cannot read the dialog script " + fifo + ": it is not a regular file (a FIFO)"},
        {"action file", [&] { ActionStep step; std::string error; readActionFile(fifo, step, error); return error; },
         fifo + ": cannot be read: it is not a regular file (a FIFO)"},
        {"lens profile", [&] { LensProfile* profile = readLensProfile(fifo.c_str());
                               const bool read = profile != nullptr;
                               releaseLensProfile(profile);
                               return std::string(read ? "read" : "refused"); },
         "refused"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.reader);
        EXPECT_EQ(errorOf(fifo, each.read), each.expected);
    }
}

TEST(InputFiles, OnlyRegularFilesOpen)
{
    ScratchFolder folder;
    const std::string regular = (folder.path() / "file").string();
    std::ofstream(regular) << "bytes";
    const std::string fifo = (folder.path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = (folder.path() / "link").string();
    std::filesystem::create_symlink(regular, link);

    const struct {
        std::string path;
        std::string problem;  // empty: opens
    } cases[] = {
        {regular, ""},
        {link, ""},
        {folder.path().string(), "it is a folder"},
        {fifo, "it is not a regular file (a FIFO)"},
        {"/dev/null", "it is not a regular file (a character device)"},
        {(folder.path() / "missing").string(), std::strerror(ENOENT)},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.path);
        std::string problem;
        std::FILE* stream = platform::openRegularFileStream(each.path.c_str(), problem);
        EXPECT_EQ(problem, each.problem);
        ASSERT_EQ(stream != nullptr, each.problem.empty());
        if (stream != nullptr) {
            // Blocking again: a read sees the data, not EAGAIN.
            const int flags = ::fcntl(::fileno(stream), F_GETFL);
            EXPECT_EQ(flags & O_NONBLOCK, 0);
            EXPECT_EQ(std::fgetc(stream), 'b');
            std::fclose(stream);
        }
    }
}

#endif

} // namespace
} // namespace maridex::editor
