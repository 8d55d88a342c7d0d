// The editor's commands on image files that need a word on standard error: a multi-page TIFF.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/files/document.h"
#include "editor/files/image_files.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_folder.h"

namespace maridex::editor {
namespace {

// The generator steps once per sample from a seed taken by value, so equal arguments give equal
// pages. A failed shape is reported with EXPECT_TRUE because ASSERT_TRUE returns without a value
// and cannot stand in a function that returns a Document.
Document filled(ImageMode mode, std::int32_t depth, std::int32_t width, std::int32_t height, std::uint32_t seed)
{
    Document document;
    std::string problem;
    EXPECT_TRUE(shapeDocument(document, mode, depth, width, height, 0, problem)) << problem;
    // Unsigned arithmetic wraps at 32 bits by definition, and the shift by 25 keeps the top seven
    // bits, so the samples run from 0 to 127.
    for (std::uint8_t& sample : document.pixels)
        sample = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 25);
    return document;
}

TEST(MultiPageTiff, FilterSaysWhatBecomesOfTheOtherPages)
{
    const test_support::ScratchFolder scratch;
    const std::filesystem::path& folder = scratch.path();
    Document document = filled(ImageMode::rgb, 8, 40, 30, 1);
    auto others = std::make_shared<OtherPages>();
    others->pages.push_back(filled(ImageMode::grey, 8, 12, 9, 2));
    document.otherPages = others;
    const std::string input = (folder / "pages.tif").string();
    std::string error;
    ASSERT_TRUE(writeImageFile(input, document, error)) << error;

    for (const char* name : {"out.tif", "out.png"}) {
        SCOPED_TRACE(name);
        const std::string output = (folder / name).string();
        test_support::ProgramRun run;
        run.arguments = {MARIDEX_EDITOR, "filter", input, "-o", output, "--k1", "-0.05", "--quiet",
                         "--plugins", MARIDEX_PLUGIN_FOLDER};
        run.errPath = (folder / "err").string();
        ASSERT_EQ(test_support::runProgram(run), 0) << test_support::writtenText(run.errPath);
        // Compared whole below, so even with --quiet the notice must be there, and nothing else
        // beside it.
        const std::string said = test_support::writtenText(run.errPath);
        Document written;
        ASSERT_TRUE(readImageFile(output, written, error)) << error;
        // The width tells the first page from the other one, which is 12 wide.
        EXPECT_EQ(written.width, 40);
        if (std::string(name) == "out.tif") {
            EXPECT_EQ(said, "maridex: '" + input + "' has 2 pages: only the first is corrected; the other 1 is "
                            "written after it unchanged\n");
            ASSERT_NE(written.otherPages, nullptr);
            // This list leaves out the first page: the 2 pages of the message are the document
            // itself and this one.
            ASSERT_EQ(written.otherPages->pages.size(), 1u);
            // The list in memory still holds the samples as they were before writing, so equality
            // shows that the second page came through uncorrected.
            EXPECT_EQ(written.otherPages->pages[0].pixels, others->pages[0].pixels);
        } else {
            EXPECT_EQ(said, "maridex: '" + input + "' has 2 pages: only the first is corrected and written, for a "
                            "PNG file holds one page\n");
        }
    }
}

}  // namespace
}  // namespace maridex::editor
