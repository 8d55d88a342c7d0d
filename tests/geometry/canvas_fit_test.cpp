// The canvas fit: fitted rectangles and expansions for known lenses, the size limit around the
// lens centre, the modes that do not fit, the default limit and the canvas size check.

#include "geometry/canvas_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace maridex {
namespace {

constexpr std::int32_t noLimit = std::numeric_limits<std::int32_t>::max();

LensParameters document(std::int32_t width, std::int32_t height)
{
    LensParameters parameters = defaultLensParameters();
    parameters.width = width;
    parameters.height = height;
    return parameters;
}

void expectExpansion(const CanvasExpansion& actual, const CanvasExpansion& expected)
{
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.bottom, expected.bottom);
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.right, expected.right);
}

CanvasExpansion fit(const LensParameters& parameters, std::int32_t mode, std::int32_t sizeLimit,
                    FittedSize* fitted = nullptr)
{
    CanvasExpansion expansion{11, 12, 13, 14};
    const FittedSize size = computeCanvasExpansion(parameters, mode, sizeLimit, expansion);
    if (fitted != nullptr)
        *fitted = size;
    return expansion;
}

TEST(CanvasFit, RadialLensesOnThreeThousandByTwoThousand)
{
    struct Case {
        double k1;
        std::int32_t mode;
        CanvasExpansion expected;  // top, bottom, left, right
    };
    for (const Case& c : {Case{0.1, canvasModeFitInner, {-104, -104, -156, -156}},
                          Case{0.1, canvasModeFitOuter, {-39, -39, -117, -117}},
                          Case{-0.1, canvasModeFitInner, {52, 52, 230, 230}},
                          Case{-0.1, canvasModeFitOuter, {377, 377, 566, 566}},
                          // The corners lie beyond the fold: the fold circle's arcs bound both fits.
                          Case{-0.3, canvasModeFitInner, {118, 118, -382, -382}},
                          Case{-0.3, canvasModeFitOuter, {498, 498, 81, 81}}}) {
        SCOPED_TRACE("k1 " + std::to_string(c.k1) + " mode " + std::to_string(c.mode));
        LensParameters lens = document(3000, 2000);
        lens.k1 = c.k1;
        FittedSize fitted{};
        expectExpansion(fit(lens, c.mode, defaultSizeLimit(3000, 2000), &fitted), c.expected);
        EXPECT_NEAR(fitted.fittedWidth, 3000 + c.expected.left + c.expected.right, 1.0);
        EXPECT_NEAR(fitted.fittedHeight, 2000 + c.expected.top + c.expected.bottom, 1.0);
    }
}

TEST(CanvasFit, PortraitShotGivesTheTransposedFit)
{
    // Held on its side, the same lens on the same sensor: the camera width is the image height,
    // the centre offset turns with the camera, and so does the fit of the landscape shot. The
    // landscape centre sits at (0.1, 0.05) units; each orientation carries its own (xc, yc) there.
    struct Case {
        std::int32_t orientation;
        double xc;
        double yc;
    };
    LensParameters landscape = document(3000, 2000);
    landscape.k1 = -0.1;
    landscape.xc = 0.1;
    landscape.yc = 0.05;
    for (const Case& c : {Case{orientationLeftNormal, -0.1, 0.05}, Case{orientationRightMirrored, 0.1, 0.05}}) {
        LensParameters portrait = document(2000, 3000);
        portrait.k1 = -0.1;
        portrait.orientation = c.orientation;
        portrait.xc = c.xc;
        portrait.yc = c.yc;
        for (const std::int32_t mode : {canvasModeFitInner, canvasModeFitOuter}) {
            SCOPED_TRACE("orientation " + std::to_string(c.orientation) + " mode " + std::to_string(mode));
            const CanvasExpansion wide = fit(landscape, mode, noLimit);
            const CanvasExpansion tall = fit(portrait, mode, noLimit);
            EXPECT_NE(wide.left, wide.right);
            expectExpansion(tall, {wide.left, wide.right, wide.top, wide.bottom});
        }
    }
}

TEST(CanvasFit, WithoutDistortionTheRectanglesAreTheSource)
{
    FitRectangle inner{};
    FitRectangle outer{};
    computeFitRectangles(document(640, 480), inner, outer);
    for (const FitRectangle& rectangle : {inner, outer}) {
        EXPECT_NEAR(rectangle.top, 0, 1e-9);
        EXPECT_NEAR(rectangle.bottom, 479, 1e-9);
        EXPECT_NEAR(rectangle.left, 0, 1e-9);
        EXPECT_NEAR(rectangle.right, 639, 1e-9);
    }
    for (const std::int32_t mode : {canvasModeFitInner, canvasModeFitOuter})
        expectExpansion(fit(document(640, 480), mode, noLimit), {0, 0, 0, 0});
}

TEST(CanvasFit, ScaleTwoDoublesTheImageAboutTheCentre)
{
    LensParameters lens = document(101, 51);
    lens.scale = 2;
    FitRectangle inner{};
    FitRectangle outer{};
    computeFitRectangles(lens, inner, outer);
    for (const FitRectangle& rectangle : {inner, outer}) {
        EXPECT_NEAR(rectangle.top, -25, 1e-9);
        EXPECT_NEAR(rectangle.bottom, 75, 1e-9);
        EXPECT_NEAR(rectangle.left, -50, 1e-9);
        EXPECT_NEAR(rectangle.right, 150, 1e-9);
    }
    for (const std::int32_t mode : {canvasModeFitInner, canvasModeFitOuter})
        expectExpansion(fit(lens, mode, noLimit), {25, 25, 50, 50});
}

TEST(CanvasFit, ANegativeScaleFitsAsItsAbsoluteValue)
{
    // The filter applies -1.5 as 1.5; the fit must give the canvas of that image, also when the
    // lens centre is off the middle and the limit cuts it.
    for (const double k1 : {-0.1, 0.1}) {
        LensParameters positive = document(3000, 2000);
        positive.k1 = k1;
        positive.xc = 0.2;
        positive.scale = 1.5;
        LensParameters negative = positive;
        negative.scale = -1.5;
        for (const std::int32_t mode : {canvasModeFitInner, canvasModeFitOuter}) {
            for (const std::int32_t limit : {noLimit, 4000}) {
                SCOPED_TRACE("k1 " + std::to_string(k1) + " mode " + std::to_string(mode) + " limit " +
                             std::to_string(limit));
                FittedSize expectedSize{};
                FittedSize size{};
                const CanvasExpansion expected = fit(positive, mode, limit, &expectedSize);
                expectExpansion(fit(negative, mode, limit, &size), expected);
                EXPECT_EQ(size.fittedWidth, expectedSize.fittedWidth);
                EXPECT_EQ(size.fittedHeight, expectedSize.fittedHeight);
                EXPECT_GT(3000 + expected.left + expected.right, 3000);
            }
        }
    }
}

TEST(CanvasFit, HalfPixelsRoundUpAlsoWhenCropping)
{
    // Half scale on 103 x 51: the image shrinks to x 25.5 .. 76.5 and y 12.5 .. 37.5, so every
    // side crops by exactly a half-integer, which rounds towards +infinity.
    LensParameters lens = document(103, 51);
    lens.scale = 0.5;
    expectExpansion(fit(lens, canvasModeFitOuter, noLimit), {-12, -12, -25, -25});
}

TEST(CanvasFit, SizeLimitKeepsTheLensCentreInView)
{
    LensParameters lens = document(3000, 2000);
    lens.k1 = -0.1;

    // Centred lens: the width is cut evenly to the limit, the height is below it.
    FittedSize fitted{};
    CanvasExpansion expansion = fit(lens, canvasModeFitOuter, 3500, &fitted);
    expectExpansion(expansion, {377, 377, 250, 250});
    EXPECT_NEAR(fitted.fittedWidth, 4132.3, 0.05);
    EXPECT_GT(fitted.fittedWidth, 3500);
    EXPECT_NEAR(fitted.fittedHeight, 2754, 1);

    // Both axes over the limit.
    expansion = fit(lens, canvasModeFitOuter, 2500, &fitted);
    EXPECT_EQ(3000 + expansion.left + expansion.right, 2500);
    EXPECT_EQ(2000 + expansion.top + expansion.bottom, 2500);
    EXPECT_LE(std::abs(expansion.left - expansion.right), 1);
    EXPECT_LE(std::abs(expansion.top - expansion.bottom), 1);

    // Lens centre far to the left: the fitted left edge stays, the right side is cut.
    lens.xc = -0.5;
    const CanvasExpansion unlimited = fit(lens, canvasModeFitOuter, noLimit, &fitted);
    EXPECT_GT(fitted.fittedWidth, 3500);
    expansion = fit(lens, canvasModeFitOuter, 3000, &fitted);
    EXPECT_EQ(expansion.left, unlimited.left);
    EXPECT_NEAR(3000 + expansion.left + expansion.right, 3000, 1);
    EXPECT_GT(fitted.fittedWidth, 3500);

    // Far to the right: the right edge stays.
    lens.xc = 0.5;
    const CanvasExpansion mirrored = fit(lens, canvasModeFitOuter, noLimit);
    EXPECT_EQ(mirrored.left, unlimited.right);
    expansion = fit(lens, canvasModeFitOuter, 3000);
    EXPECT_EQ(expansion.right, mirrored.right);
    EXPECT_NEAR(3000 + expansion.left + expansion.right, 3000, 1);
}

TEST(CanvasFit, ModesThatDoNotFit)
{
    LensParameters lens = document(300, 200);
    lens.k1 = -0.2;

    FittedSize fitted{};
    expectExpansion(fit(lens, canvasModeNone, 1, &fitted), {0, 0, 0, 0});
    EXPECT_EQ(fitted.fittedWidth, 300);
    EXPECT_EQ(fitted.fittedHeight, 200);

    // Custom, and any value that is not a mode, keeps what was typed and limits nothing.
    for (const std::int32_t mode : {canvasModeCustom, 7, -1}) {
        expectExpansion(fit(lens, mode, 1, &fitted), {11, 12, 13, 14});
        EXPECT_EQ(fitted.fittedWidth, 300 + 13 + 14);
        EXPECT_EQ(fitted.fittedHeight, 200 + 11 + 12);
    }

    // Back from a fit to Custom keeps the fitted values.
    CanvasExpansion expansion{0, 0, 0, 0};
    computeCanvasExpansion(lens, canvasModeFitOuter, noLimit, expansion);
    const CanvasExpansion fittedExpansion = expansion;
    EXPECT_GT(fittedExpansion.left, 0);
    computeCanvasExpansion(lens, canvasModeCustom, noLimit, expansion);
    expectExpansion(expansion, fittedExpansion);
}

TEST(CanvasFit, NoUsableSampleGivesZeroExpansions)
{
    // A folding lens centred far outside the image: every border point lies beyond the fold and
    // the fold circle misses the image, so every bound keeps its starting infinity.
    LensParameters lens = document(3000, 2000);
    lens.k1 = -0.1;
    lens.xc = 40;
    FitRectangle inner{};
    FitRectangle outer{};
    computeFitRectangles(lens, inner, outer);
    EXPECT_EQ(outer.left, std::numeric_limits<double>::infinity());
    EXPECT_EQ(inner.left, -std::numeric_limits<double>::infinity());

    for (const std::int32_t mode : {canvasModeFitInner, canvasModeFitOuter}) {
        FittedSize fitted{};
        expectExpansion(fit(lens, mode, 5000, &fitted), {0, 0, 0, 0});
        EXPECT_EQ(fitted.fittedWidth, 3000);
        EXPECT_EQ(fitted.fittedHeight, 2000);
    }
}

TEST(CanvasFit, BorderBeyondTheFisheyeCircleIsHeldByTheLimit)
{
    // The corners lie outside the fisheye circle and map to infinity; the limit then centres a
    // limit-sized canvas on the lens centre instead of converting an infinite extent.
    LensParameters lens = document(3000, 2000);
    lens.fisheyeRadius = 0.9;
    FitRectangle inner{};
    FitRectangle outer{};
    computeFitRectangles(lens, inner, outer);
    EXPECT_FALSE(std::isfinite(outer.right));

    FittedSize fitted{};
    const CanvasExpansion expansion = fit(lens, canvasModeFitOuter, 6000, &fitted);
    expectExpansion(expansion, {2000, 2000, 1500, 1500});
    EXPECT_FALSE(std::isfinite(fitted.fittedWidth));
}

TEST(CanvasFit, DefaultSizeLimit)
{
    EXPECT_EQ(defaultSizeLimit(4000, 3000), 7000);
    EXPECT_EQ(defaultSizeLimit(1000, 500), 4000);
    EXPECT_EQ(defaultSizeLimit(500, 2999), 5000);
    EXPECT_EQ(defaultSizeLimit(3000, 20), 6000);
    EXPECT_EQ(defaultSizeLimit(std::numeric_limits<std::int32_t>::max(), 1), std::numeric_limits<std::int32_t>::max());
}

TEST(CanvasSize, CheckAndMessages)
{
    struct Case {
        std::int32_t width, height;
        CanvasExpansion expansion;
        CanvasSizeResult result;
        const char* message;
    };
    constexpr std::int32_t big = std::numeric_limits<std::int32_t>::max();
    for (const Case& c : {
             Case{100, 100, {0, 0, -50, -50}, canvasSizeNotPositive, "Negative or zero canvas size w=0 h=100"},
             Case{100, 100, {-60, -60, 0, 0}, canvasSizeNotPositive, "Negative or zero canvas size w=100 h=-20"},
             Case{1000000, 50, {0, 0, 0, 1}, canvasSizeTooLarge, "Too large canvas size w=1000001 h=50"},
             Case{10, 999999, {1, 1, 0, 0}, canvasSizeTooLarge, "Too large canvas size w=10 h=1000001"},
             Case{999990, 1000000, {0, 0, 5, 5}, canvasSizeAcceptable, ""},
             Case{1, 1, {0, 0, 0, 0}, canvasSizeAcceptable, ""},
             // Sums that would wrap in 32 bits are still seen for what they are.
             Case{big, 10, {0, 0, big, big}, canvasSizeTooLarge, "Too large canvas size w=6442450941 h=10"},
         }) {
        const CanvasSizeCheck check = checkCanvasSize(c.width, c.height, c.expansion);
        EXPECT_EQ(check.result, c.result) << c.message;
        EXPECT_EQ(check.message, c.message);
    }
}

}  // namespace
}  // namespace maridex
