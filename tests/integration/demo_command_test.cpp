// `maridex demo` run as users run it: the three pictures it writes must decode, the chart must be
// the one the editor renders, the distorted picture's grid lines must be clearly bent and the
// corrected one's straight, measured again here on the decoded pixels, and the figures it prints
// must be those of its files.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/files/document.h"
#include "editor/files/image_files.h"
#include "editor/measure/line_straightness.h"
#include "editor/measure/test_chart.h"
#include "profiles/lens_profile.h"
#include "tests/support/editor_run.h"
#include "tests/support/scratch_folder.h"


namespace maridex::editor {
namespace {

using test_support::EditorRun;

// Runs the editor with standard output caught in a file of `folder`.
EditorRun runEditor(const test_support::ScratchFolder& folder, const std::vector<std::string>& arguments)
{
    return test_support::runEditor(MARIDEX_EDITOR, folder, arguments, {.catchErrors = false});
}

// The maximum deviation printed on the picture's line of the table.
double printedMaximum(const std::string& output, const std::string& picture)
{
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        std::string plus;
        int horizontal = 0;
        int vertical = 0;
        int points = 0;
        double maximum = -1.0;
        // A row has the form "chart.png 5 + 8 1200 0.041", with the sixth word as the result.
        // Lines of another shape fail an extraction and are passed over. The name must match
        // exactly, so a line that starts with a full path does not count.
        if (words >> name >> horizontal >> plus >> vertical >> points >> maximum && name == picture)
            return maximum;
    }
    // No deviation is negative, so a missing row fails the comparison in the caller instead of
    // passing for a perfect picture.
    return -1.0;
}

TEST(DemoCommand, DistortsAndCorrectsTheChartThroughTheFilter)
{
    const test_support::ScratchFolder scratch;
    const std::filesystem::path out = scratch.path() / "out";
    const EditorRun outcome = runEditor(scratch, {"demo", out.string(), "--size", "900x600", "--interp", "lanczos6",
                                                     "--quiet", "--plugins", MARIDEX_PLUGIN_FOLDER});
    ASSERT_EQ(outcome.code, 0) << outcome.out;

    Document chart;
    Document distorted;
    Document corrected;
    std::string error;
    ASSERT_TRUE(readImageFile((out / "chart.png").string(), chart, error)) << error;
    ASSERT_TRUE(readImageFile((out / "distorted.png").string(), distorted, error)) << error;
    ASSERT_TRUE(readImageFile((out / "corrected.png").string(), corrected, error)) << error;
    for (const Document* picture : {&chart, &distorted, &corrected}) {
        EXPECT_EQ(picture->width, 900);
        EXPECT_EQ(picture->height, 600);
        EXPECT_EQ(picture->mode, ImageMode::rgb);
        EXPECT_EQ(picture->depth, 8);
    }
    Document rendered;
    ASSERT_TRUE(renderTestChart(rendered, 900, 600, error)) << error;
    EXPECT_EQ(chart.pixels, rendered.pixels);

    const StraightnessReport chartLines = measureStraightness(chart);
    const StraightnessReport bent = measureStraightness(distorted);
    const StraightnessReport straight = measureStraightness(corrected);
    EXPECT_LT(chartLines.maximumDeviation, 0.15);
    EXPECT_GT(bent.maximumDeviation, 3.0);
    EXPECT_LT(straight.maximumDeviation, 0.3);
    // Most of the grid is followed in every picture, so the figures speak for the whole of it.
    for (const StraightnessReport* report : {&chartLines, &bent, &straight}) {
        EXPECT_GE(report->horizontalLines, 4);
        EXPECT_GE(report->verticalLines, 7);
    }

    EXPECT_NEAR(printedMaximum(outcome.out, "chart.png"), chartLines.maximumDeviation, 0.0005);
    EXPECT_NEAR(printedMaximum(outcome.out, "distorted.png"), bent.maximumDeviation, 0.0005);
    EXPECT_NEAR(printedMaximum(outcome.out, "corrected.png"), straight.maximumDeviation, 0.0005);
    for (const char* name : {"chart.png", "distorted.png", "corrected.png"})
        EXPECT_NE(outcome.out.find((out / name).string()), std::string::npos) << name;

#ifdef MARIDEX_HAVE_CALIBRATION
    // The distorted chart calibrated from its own grid lines: the profile reads back, holds the
    // lens's centre, and corrects the chart as straight as the correction fitted to the lens.
    Document calibrated;
    ASSERT_TRUE(readImageFile((out / "calibrated.png").string(), calibrated, error)) << error;
    const StraightnessReport calibratedLines = measureStraightness(calibrated);
    EXPECT_LT(calibratedLines.maximumDeviation, 0.3);
    EXPECT_GE(calibratedLines.horizontalLines, 4);
    EXPECT_GE(calibratedLines.verticalLines, 7);
    EXPECT_NEAR(printedMaximum(outcome.out, "calibrated.png"), calibratedLines.maximumDeviation, 0.0005);
    LensProfile* profile = readLensProfile((out / "calibrated.mrd").string().c_str());
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(profile->entries.size(), 1u);
    EXPECT_NEAR(profile->entries[0].xc, 0.02, 0.002);
    EXPECT_NEAR(profile->entries[0].yc, -0.01, 0.002);
    EXPECT_NEAR(profile->entries[0].k1, -0.05, 0.003);
    releaseLensProfile(profile);
#endif
}

TEST(DemoCommand, FailuresWriteNothing)
{
    const test_support::ScratchFolder scratch;
    const std::filesystem::path out = scratch.path() / "out";
    const std::filesystem::path empty = scratch.path() / "no-plugins";
    std::filesystem::create_directories(empty);
    EXPECT_EQ(runEditor(scratch, {"demo", out.string(), "--size", "300x256", "--plugins", empty.string()}).code, 1);
    EXPECT_TRUE(std::filesystem::is_empty(out));

    const std::filesystem::path file = scratch.path() / "file";
    std::ofstream(file) << "in the way";
    EXPECT_EQ(runEditor(scratch, {"demo", file.string(), "--size", "300x256"}).code, 1);

    EXPECT_EQ(runEditor(scratch, {"demo", out.string(), "--k1", "0.1"}).code, 2);
    EXPECT_EQ(runEditor(scratch, {"demo", out.string(), "--size", "100x100"}).code, 2);
    EXPECT_EQ(runEditor(scratch, {"demo"}).code, 2);
    EXPECT_TRUE(std::filesystem::is_empty(out));
}

}  // namespace
}  // namespace maridex::editor
