// The test chart: its lines sit where gridLinePositions says, are darker than anything behind
// them, and measure as straight.
#include "editor/measure/test_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "editor/measure/line_straightness.h"

namespace maridex::editor {
namespace {

TEST(TestChart, GridLinesFitBetweenTheMargins)
{
    const std::vector<double> positions = gridLinePositions(1201, {});
    ASSERT_EQ(positions.size(), 12u);  // 1120 px between the margins in 11 intervals
    EXPECT_DOUBLE_EQ(positions.front(), 40.0);
    EXPECT_NEAR(positions.back(), 1160.0, 1e-9);
    EXPECT_NEAR(positions[1] - positions[0], 1120.0 / 11.0, 1e-9);
    EXPECT_TRUE(gridLinePositions(80, {}).empty());
}

TEST(TestChart, LinesAreDarkOverABrightBackgroundAndStraight)
{
    Document chart;
    std::string problem;
    ASSERT_TRUE(renderTestChart(chart, 1200, 800, problem)) << problem;
    EXPECT_EQ(chart.mode, ImageMode::rgb);
    EXPECT_EQ(chart.depth, 8);
    EXPECT_TRUE(documentProblem(chart).empty());

    const std::vector<double> columns = gridLinePositions(1200, {});
    const std::vector<double> rows = gridLinePositions(800, {});
    const auto nearLine = [](const std::vector<double>& lines, int at) {
        return std::any_of(lines.begin(), lines.end(), [at](double line) { return std::abs(at - line) < 3.0; });
    };
    double darkestBackground = 255.0;
    double brightestLineCentre = 0.0;
    for (int y = 0; y < chart.height; ++y) {
        for (int x = 0; x < chart.width; ++x) {
            const double luminance = 0.299 * chart.sample(x, y, 0) + 0.587 * chart.sample(x, y, 1) +
                                     0.114 * chart.sample(x, y, 2);
            if (!nearLine(columns, x) && !nearLine(rows, y))
                darkestBackground = std::min(darkestBackground, luminance);
            // A pixel within half a pixel of a 3-pixel line's centre is fully covered by it.
            const bool onLine = std::any_of(columns.begin(), columns.end(),
                                            [x](double line) { return std::abs(x - line) <= 0.5; });
            if (onLine)
                brightestLineCentre = std::max(brightestLineCentre, luminance);
        }
    }
    EXPECT_GE(darkestBackground, 119.0);
    EXPECT_LE(brightestLineCentre, 20.0);

    const StraightnessReport report = measureStraightness(chart);
    EXPECT_EQ(report.horizontalLines, static_cast<std::int32_t>(rows.size()));
    EXPECT_EQ(report.verticalLines, static_cast<std::int32_t>(columns.size()));
    // Partly covered edge pixels over the textured background move a centroid by up to about a
    // tenth of a pixel; that is the measurement's own accuracy.
    EXPECT_LT(report.maximumDeviation, 0.15);
}

TEST(TestChart, RefusesAnImpossibleSize)
{
    Document chart;
    std::string problem;
    EXPECT_FALSE(renderTestChart(chart, 0, 800, problem));
    EXPECT_FALSE(problem.empty());
}

}  // namespace
}  // namespace maridex::editor
