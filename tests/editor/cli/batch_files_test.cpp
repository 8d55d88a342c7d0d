// A batch's inputs as folders give them (image files by extension in any case, in the order of
// their paths, hidden entries, links to folders and earlier results passed over) and where each
// one's result goes.

#include "editor/cli/batch_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/scratch_folder.h"

namespace maridex::editor {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> relatives(const std::vector<BatchInput>& inputs)
{
    std::vector<std::string> names;
    for (const BatchInput& input : inputs)
        names.push_back(fs::path(input.relative).generic_string());
    return names;
}

TEST(BatchFiles, FoldersGiveTheirImageFilesInTheOrderOfTheirPaths)
{
    const test_support::ScratchFolder scratch;
    const fs::path& root = scratch.path();
    for (const char* name : {"in/b.JPG", "in/a.tiff", "in/z/c.png", "in/z/y/d.Jpeg", "in/.hidden.png", "in/.cache/e.png",
                             "in/notes.txt", "in/png", "in/b_corr.jpg", "in/out/old.png", "other/f.tif"}) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name) << "x";
    }
#ifndef _WIN32
    fs::create_directory_symlink(root / "other", root / "in/link");
#endif
    const std::string in = (root / "in").string();
    const struct {
        const char* name;
        BatchListing listing;
        std::vector<std::string> expected;
    } cases[] = {
        {"flat", {}, {"a.tiff", "b.JPG", "b_corr.jpg"}},
        {"recursive", {true, "", ""}, {"a.tiff", "b.JPG", "b_corr.jpg", "out/old.png", "z/c.png", "z/y/d.Jpeg"}},
        {"the output folder and earlier results left out", {true, (root / "in/out").string(), "_corr"},
         {"a.tiff", "b.JPG", "z/c.png", "z/y/d.Jpeg"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relatives(listBatchInputs({in}, c.listing)), c.expected) << c.name;

    // A file given is taken as it is, whatever its name; a missing one too, to fail when read.
    const std::vector<BatchInput> given = listBatchInputs({(root / "in/notes.txt").string(), "missing.png", in}, {});
    ASSERT_EQ(given.size(), 5u);
    EXPECT_EQ(given[0].relative, "notes.txt");
    EXPECT_EQ(given[1].path, "missing.png");
    EXPECT_EQ(given[2].path, (root / "in" / "a.tiff").string());
}

TEST(BatchFiles, AResultKeepsThePathUnderItsFolderOrGoesBesideItsInput)
{
    const BatchInput nested{"photos/2024/IMG_1.JPG", "2024/IMG_1.JPG", ""};
    const BatchInput alone{"IMG_2.tif", "IMG_2.tif", ""};
    const auto path = [](const std::string& text) { return fs::path(text).generic_string(); };
    EXPECT_EQ(path(batchOutputPath(nested, "out", "")), "out/2024/IMG_1.JPG");
    EXPECT_EQ(path(batchOutputPath(nested, "out", "_corr")), "out/2024/IMG_1_corr.JPG");
    EXPECT_EQ(path(batchOutputPath(nested, "", "_corr")), "photos/2024/IMG_1_corr.JPG");
    EXPECT_EQ(path(batchOutputPath(alone, "", "-v2")), "IMG_2-v2.tif");
    EXPECT_EQ(path(batchOutputPath(alone, "out", "")), "out/IMG_2.tif");
    // A forced format gives the name its extension, after the suffix; one that names it already stays.
    EXPECT_EQ(path(batchOutputPath(nested, "out", "_corr", FileFormat::png)), "out/2024/IMG_1_corr.png");
    EXPECT_EQ(path(batchOutputPath(nested, "", "", FileFormat::jpeg)), "photos/2024/IMG_1.JPG");
    EXPECT_EQ(path(batchOutputPath(alone, "", "_c", FileFormat::jpeg)), "IMG_2_c.jpg");
    EXPECT_TRUE(isImageFileName("a.TiF"));
    EXPECT_FALSE(isImageFileName(".png"));
    EXPECT_FALSE(isImageFileName("a.png.txt"));
}

}  // namespace
}  // namespace maridex::editor
