// The atomic writer in a folder of the test's own: the target changes only on commit, nothing is
// left of a write that was abandoned or failed, and folders that take no file are named.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/atomic_file.h"
#include "tests/support/files.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace maridex::platform {
namespace {

using test_support::fileText;
using test_support::ScratchFolder;

// A write goes through create, write and commit in that order, with the new content kept in a
// temporary file beside the target until the commit puts it in place. An AtomicFile that is
// discarded or goes out of scope uncommitted takes its temporary with it. The tests check this
// from outside, by reading the target and listing the folder before and after. A refused create
// leaves the AtomicFile empty, with descriptor -1 and no temporary name, and replaceFile is
// checked for the same results in a single call.
TEST(AtomicFile, TheTargetChangesOnlyOnCommitAndKeepsItsPermissions)
{
    ScratchFolder folder;
    const std::string target = folder.text() + "/out.json";
    std::ofstream(target, std::ios::binary) << "old";
#ifndef _WIN32
    // 0640 is neither the usual mode of a new file nor the owner-only 0600, so finding it after
    // the commit shows that it was taken over from the old target.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
#endif
    std::string problem;
    {
        AtomicFile file;
        ASSERT_TRUE(createAtomicFile(target, file, problem)) << problem;
        ASSERT_TRUE(writeAtomicFile(file, "new content", problem)) << problem;
        const std::vector<std::string> during = folder.names();
        // The temporary sorts before the target because its name starts with a dot; rfind with
        // position 0 tests for that beginning.
        ASSERT_EQ(during.size(), 2u);
        EXPECT_EQ(during[0].rfind(".out.json.", 0), 0u) << during[0];
        EXPECT_EQ(fileText(target), "old");
        ASSERT_TRUE(commitAtomicFile(file, problem)) << problem;
    }
    EXPECT_EQ(fileText(target), "new content");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.json"});
#ifndef _WIN32
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
#endif
}

TEST(AtomicFile, AnAbandonedWriteLeavesTheTargetAndNoTemporary)
{
    ScratchFolder folder;
    const std::string target = folder.text() + "/out.png";
    std::ofstream(target, std::ios::binary) << "old";
    std::string problem;
    {
        // Neither commit nor discard is called in this block, so the clean-up is left to the end
        // of the scope.
        AtomicFile file;
        ASSERT_TRUE(createAtomicFile(target, file, problem)) << problem;
        ASSERT_TRUE(writeAtomicFile(file, "half", problem)) << problem;
    }
    {
        AtomicFile file;
        ASSERT_TRUE(createAtomicFile(target, file, problem)) << problem;
        discardAtomicFile(file);
        EXPECT_TRUE(file.temporary.empty());
        // After a discard there is nothing left to put in place, so the commit has to fail and
        // leave the target alone.
        EXPECT_FALSE(commitAtomicFile(file, problem));
    }
    EXPECT_EQ(fileText(target), "old");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.png"});
}

TEST(AtomicFile, FoldersThatTakeNoFileAreRefusedBeforeAnythingIsWritten)
{
    ScratchFolder folder;
    std::filesystem::create_directory(folder.text() + "/taken.png");
    struct Case {
        std::string target;
        std::string problem;
    };
    // The first problem ends in a colon because the reason that follows may differ between
    // systems, so the texts are compared by their beginning.
    const Case cases[] = {
        {folder.text() + "/missing/out.png", "cannot create a temporary file in '" + folder.text() + "/missing/': "},
        {folder.text() + "/taken.png", "it is a folder"},
        {folder.text() + "/", "it is a folder"},
    };
    for (const Case& c : cases) {
        AtomicFile file;
        std::string problem;
        EXPECT_FALSE(createAtomicFile(c.target, file, problem)) << c.target;
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
        EXPECT_EQ(file.descriptor, -1);
        EXPECT_TRUE(file.temporary.empty());
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"taken.png"});
}

TEST(AtomicFile, ReplaceFileMakesOwnerOnlyFilesWhenAsked)
{
    ScratchFolder folder;
    const std::string target = folder.text() + "/settings";
    std::string problem;
    ASSERT_TRUE(replaceFile(target, "a=1\n", problem, true)) << problem;
    EXPECT_EQ(fileText(target), "a=1\n");
#ifndef _WIN32
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
    // A missing folder is not created on the way.
    EXPECT_FALSE(replaceFile(folder.text() + "/no/settings", "a=1\n", problem));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"settings"});
}

}  // namespace
}  // namespace maridex::platform
