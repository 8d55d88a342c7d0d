// `maridex filter` run as users run it, on synthetic 8- and 16-bit files with a realistic lens:
// the pixels it writes must be exactly those of the engine's kernel called directly on the same
// source, for every method.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "editor/files/document.h"
#include "editor/files/image_files.h"
#include "engine/lens_model.h"
#include "engine/resampling.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_folder.h"

namespace maridex::editor {
namespace {

// Starts the built program as a separate process and judges it by its exit code and the files it
// leaves. The parameterised test writes a synthetic picture, reads it back as the common source,
// then for each entry of methods runs both the program and the matching kernel on that source and
// compares the two pixel buffers. The lens is therefore stated twice, as option strings and as
// LensParameters fields, and both must give the same numbers. The last test passes unusable input
// and looks for leftovers in the scratch folder.
int runEditor(const std::vector<std::string>& arguments)
{
    test_support::ProgramRun run;
    run.arguments.push_back(MARIDEX_EDITOR);
    run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
    return test_support::runProgram(run);
}

struct Method {
    const char* option;
    std::int32_t id;
};

// The option text is passed to --interp and also names the output file, so it must be unique here;
// the id must select the kernel for that same method.
const Method methods[] = {{"bilinear", interpolationBilinear}, {"bicubic", interpolationBicubic},
                          {"lanczos6", interpolationLanczos6}, {"lanczos8", interpolationLanczos8},
                          {"lanczos12", interpolationLanczos12}};

class EditorMatchesKernels : public ::testing::TestWithParam<int> {};

TEST_P(EditorMatchesKernels, ForEveryMethod)
{
    const int depth = GetParam();
    const test_support::ScratchFolder scratch;
    const std::filesystem::path& folder = scratch.path();

    Document document;
    document.width = 317;
    document.height = 211;
    document.depth = depth;
    document.mode = ImageMode::rgb;
    document.colourChannels = 3;
    document.targeted.assign(3, true);
    document.pixels.resize(document.rowBytes() * 211);
    // The fixed seed makes the picture the same on each run.
    std::mt19937 generator(17);
    for (int y = 0; y < 211; ++y)
        for (int x = 0; x < 317; ++x)
            for (int c = 0; c < 3; ++c) {
                // The wave stays within 0.05 to 0.95 of the range, so flipping the low three bits
                // cannot leave it: at 8 bits the peak is 242, and 242 ^ 7 is 245.
                const double wave = 0.5 + 0.45 * std::sin(x * 0.21 + c) * std::cos(y * 0.17);
                // Full scale at 16 bits is 32768, not 65535, and must agree with maxValue below.
                const std::uint32_t top = depth == 16 ? 32768 : 255;
                document.setSample(x, y, c, static_cast<std::uint32_t>(wave * top) ^ (generator() & 7));
            }
    const std::string input = (folder / "input.png").string();
    std::string error;
    ASSERT_TRUE(writeImageFile(input, document, error)) << error;
    // The kernel has to start from the samples the program will decode, so the file is read back
    // instead of using document.
    Document source;
    ASSERT_TRUE(readImageFile(input, source, error)) << error;

    // Fields left at their defaults must match what the program assumes for options it is not
    // given.
    LensParameters lens = defaultLensParameters();
    lens.k1 = -0.09;
    lens.k2 = 0.012;
    lens.p1 = 0.001;
    lens.xc = 0.02;
    lens.width = source.width;
    lens.height = source.height;

    for (const Method& method : methods) {
        const std::string output = (folder / (std::string(method.option) + ".png")).string();
        // The tile size does not divide the picture: 317 is 3 * 100 + 17 and 211 is 3 * 64 + 19.
        // The kernel below gets the whole picture in one call, so a seam between tiles would show
        // as a difference.
        ASSERT_EQ(runEditor({"filter", input, "-o", output, "--k1", "-0.09", "--k2", "0.012", "--p1", "0.001", "--xc",
                             "0.02", "--interp", method.option, "--tile", "100x64", "--quiet", "--plugins",
                             MARIDEX_PLUGIN_FOLDER}),
                  0)
            << method.option;
        Document corrected;
        ASSERT_TRUE(readImageFile(output, corrected, error)) << error;

        // The copy supplies the size and layout; the kernel writes into it while reading from the
        // separate source buffer.
        Document expected = source;
        const std::int32_t rowBytes = static_cast<std::int32_t>(source.rowBytes());
        const std::int32_t pixelBytes = 3 * source.bytesPerSample();
        const std::int32_t maxValue = depth == 16 ? 32768 : 255;
        const PixelRegion sourceRegion{source.pixels.data(), 0, 0, source.width, source.height, rowBytes, pixelBytes, 3, maxValue};
        const PixelRegion destination{expected.pixels.data(), 0, 0, source.width, source.height, rowBytes, pixelBytes, 3, maxValue};
        findResampler(method.id, source.bytesPerSample())->kernel(&sourceRegion, &destination, mapCorrectedToSource, &lens);
        EXPECT_EQ(corrected.pixels, expected.pixels) << method.option << " at " << depth << " bits";
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, EditorMatchesKernels, ::testing::Values(8, 16),
                         [](const ::testing::TestParamInfo<int>& param) { return std::to_string(param.param) + "bit"; });

TEST(EditorCommandLine, BadInputWritesNothing)
{
    const test_support::ScratchFolder scratch;
    const std::filesystem::path& folder = scratch.path();
    const std::string output = (folder / "out.png").string();
    // A missing file may give any failure code, but the unreadable number must give 2 although the
    // file is missing as well, so the arguments are judged first.
    EXPECT_NE(runEditor({"filter", (folder / "missing.png").string(), "-o", output, "--quiet"}), 0);
    EXPECT_EQ(runEditor({"filter", (folder / "missing.png").string(), "-o", output, "--k1", "zero"}), 2);
    EXPECT_FALSE(std::filesystem::exists(output));
    // An empty folder also rules out a partial file left under some other name.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace maridex::editor
