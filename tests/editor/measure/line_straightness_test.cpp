// The straightness measurement on drawn pictures whose lines are known exactly: straight grids
// (with crossings, and running into an empty black area) must measure as straight, and bowed
// lines must give the deviations of a parabola from its least-squares line.

#include "editor/measure/line_straightness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace maridex::editor {
namespace {

constexpr double backgroundLevel = 200.0;
constexpr double inkLevel = 20.0;
constexpr double lineWidth = 3.0;

// A line across the whole picture: its centre runs from `position` at both ends to
// `position + sag` in the middle, along a parabola, with a slope of `slant` on top.
struct Stroke {
    bool horizontal;
    double position;
    double slant = 0.0;
    double sag = 0.0;
};

struct Picture {
    std::int32_t width = 640;
    std::int32_t height = 480;
    std::vector<Stroke> strokes;
    double blackLeftOf = -1.0;  // columns left of this, anti-aliased, are empty (black)
};

double overlap(double low, double high, double pixel) {
    return std::max(0.0, std::min(high, pixel + 0.5) - std::max(low, pixel - 0.5));
}

// Each stroke covers a box of lineWidth across it, centred on its curve at every pixel centre
// along it, so the true centre of every column (or row) of the stroke is known exactly.
Document draw(const Picture& picture) {
    Document image;
    std::string problem;
    if (!shapeDocument(image, ImageMode::rgb, 8, picture.width, picture.height, 0, problem))
        ADD_FAILURE() << problem;
    for (std::int32_t j = 0; j < picture.height; ++j) {
        for (std::int32_t i = 0; i < picture.width; ++i) {
            double clear = 1.0;
            for (const Stroke& stroke : picture.strokes) {
                const double along = stroke.horizontal ? i : j;
                const double across = stroke.horizontal ? j : i;
                const double extent = (stroke.horizontal ? picture.width : picture.height) - 1.0;
                const double t = 2.0 * along / extent - 1.0;
                const double centre = stroke.position + stroke.slant * along + stroke.sag * (1.0 - t * t);
                clear *= 1.0 - std::min(1.0, overlap(centre - lineWidth / 2, centre + lineWidth / 2, across));
            }
            double value = backgroundLevel * clear + inkLevel * (1.0 - clear);
            value *= 1.0 - std::min(1.0, overlap(-1e9, picture.blackLeftOf, i));
            std::uint8_t* pixel = image.pixels.data() + 3 * (static_cast<std::size_t>(j) * picture.width + i);
            pixel[0] = pixel[1] = pixel[2] = static_cast<std::uint8_t>(std::lround(value));
        }
    }
    return image;
}

// Five horizontal and seven vertical lines at assorted sub-pixel positions.
std::vector<Stroke> straightGrid() {
    std::vector<Stroke> strokes;
    for (const double y : {40.3, 130.75, 221.5, 310.1, 432.6}) {
        strokes.push_back({true, y});
    }
    for (const double x : {130.4, 211.0, 290.65, 371.2, 452.9, 530.35, 601.5}) {
        strokes.push_back({false, x});
    }
    return strokes;
}

// A parabola over t in [-t0, t0] deviates from its least-squares line by 2/3 of its sag there at
// the ends, with an RMS of sqrt(1/5 - 1/9) = 0.298 of that sag. A line is measured up to the
// edge margin, which sets t0.
double measuredSagFraction(std::int32_t extent) {
    const double t0 = 1.0 - 2.0 * StraightnessOptions{}.edgeMargin / (extent - 1.0);
    return t0 * t0;
}

struct Case {
    std::string name;
    Picture picture;
    std::int32_t step;
    std::int32_t horizontalLines;
    std::int32_t verticalLines;
    double maximumDeviation;
    double rmsDeviation;
    double tolerance;
};

TEST(LineStraightness, MeasuresDrawnLines) {
    const double horizontalSag = 6.0 * measuredSagFraction(640);
    const double verticalSag = 4.5 * measuredSagFraction(480);
    const double rmsPerSag = std::sqrt(1.0 / 5.0 - 1.0 / 9.0);
    // The bowed lines are measured at every pixel, so that their ends are measured too. The slanted
    // one crosses the pixel rows at every phase, which gives its centroids a small bias.
    const Case cases[] = {
        {"straight grid with crossings", {640, 480, straightGrid()}, 8, 5, 7, 0.0, 0.0, 0.01},
        {"straight grid into a black area", {640, 480, straightGrid(), 95.6}, 8, 5, 7, 0.0, 0.0, 0.01},
        {"bowed horizontal line", {640, 480, {{true, 200.2, 0.0, 6.0}}}, 1, 1, 0, 2.0 / 3.0 * horizontalSag,
         rmsPerSag * horizontalSag, 0.05},
        {"bowed, slanted vertical line", {640, 480, {{false, 300.7, 0.05, -4.5}}}, 1, 0, 1, 2.0 / 3.0 * verticalSag,
         rmsPerSag * verticalSag, 0.06},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StraightnessOptions options;
        options.step = c.step;
        const StraightnessReport report = measureStraightness(draw(c.picture), options);
        EXPECT_EQ(report.horizontalLines, c.horizontalLines);
        EXPECT_EQ(report.verticalLines, c.verticalLines);
        EXPECT_NEAR(report.maximumDeviation, c.maximumDeviation, c.tolerance);
        EXPECT_NEAR(report.rmsDeviation, c.rmsDeviation, c.tolerance);
    }
}

TEST(LineStraightness, FindsNothingWithoutLines) {
    Picture blank;
    blank.blackLeftOf = 320.0;
    const StraightnessReport report = measureStraightness(draw(blank));
    EXPECT_EQ(report.horizontalLines + report.verticalLines, 0);
    EXPECT_EQ(report.points, 0);
}

// Grey documents are measured like RGB ones; depths and modes the measurement does not read find
// nothing rather than misreading their samples.
TEST(LineStraightness, ReadsOnlyEightBitGreyAndRgb) {
    const Document rgb = draw({640, 480, straightGrid()});
    Document grey;
    std::string problem;
    ASSERT_TRUE(shapeDocument(grey, ImageMode::grey, 8, rgb.width, rgb.height, 0, problem)) << problem;
    for (std::size_t i = 0; i < grey.pixels.size(); ++i) {
        grey.pixels[i] = rgb.pixels[3 * i];
    }
    const StraightnessReport greyReport = measureStraightness(grey);
    EXPECT_EQ(greyReport.horizontalLines, 5);
    EXPECT_EQ(greyReport.verticalLines, 7);
    EXPECT_NEAR(greyReport.maximumDeviation, 0.0, 0.01);

    Document deep;
    ASSERT_TRUE(shapeDocument(deep, ImageMode::rgb, 16, rgb.width, rgb.height, 0, problem)) << problem;
    EXPECT_EQ(measureStraightness(deep).points, 0);
    Document truncated = rgb;
    truncated.pixels.resize(truncated.pixels.size() / 2);
    EXPECT_EQ(measureStraightness(truncated).points, 0);
}

}  // namespace
}  // namespace maridex::editor
