// The correction fitted to a radial lens must undo it: D(C(r)) = r to a small fraction of a
// pixel over the whole picture, checked here point by point on a grid finer than the fit's own,
// for barrel and pincushion lenses, with and without a centre offset.
#include "editor/measure/correction_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace maridex::editor {
namespace {

struct Case {
    std::string name;
    RadialCoefficients lens;
    RadialFrame frame;
    double largestResidual;  // pixels
};

double worstResidualOnPixels(const RadialCoefficients& lens, const RadialCoefficients& correction,
                             const RadialFrame& frame)
{
    const double unit = (frame.width - 1.0) / frame.widthInUnits;
    const double cx = (frame.width - 1.0) / 2.0 + unit * frame.centreX;
    const double cy = (frame.height - 1.0) / 2.0 + unit * frame.centreY;
    double worst = 0.0;
    for (int y = 0; y < frame.height; y += 7) {
        for (int x = 0; x < frame.width; x += 7) {
            const double r = std::hypot(x - cx, y - cy) / unit;
            const double back = radialPolynomial(lens, radialPolynomial(correction, r));
            worst = std::max(worst, std::abs(back - r) * unit);
        }
    }
    return worst;
}

TEST(CorrectionFit, UndoesTheLensOverThePicture)
{
    const Case cases[] = {
        {"no distortion", {0.0, 0.0, 0.0}, {1200, 800, 0.0, 0.0, 2.0}, 1e-9},
        {"barrel", {0.05, 0.005, 0.0}, {3000, 2000, 0.02, -0.01, 2.0}, 0.06},
        {"barrel, small picture", {0.05, 0.005, 0.0}, {640, 480, 0.0, 0.0, 2.0}, 0.02},
        // Units follow the width, so the corners of a tall picture lie far out.
        {"mild barrel, tall picture", {0.03, 0.0, 0.0}, {2000, 3000, 0.0, 0.0, 2.0}, 0.2},
        {"pincushion", {-0.03, 0.0, 0.0}, {3000, 2000, 0.0, 0.0, 2.0}, 0.1},
        {"all three terms, off-centre", {0.04, -0.004, 0.001}, {2400, 1600, -0.03, 0.02, 2.0}, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CorrectionFit fit = fitCorrection(c.lens, c.frame);
        ASSERT_TRUE(fit.found);
        EXPECT_LT(fit.largestResidual, c.largestResidual);
        EXPECT_LE(fit.rmsResidual, fit.largestResidual);
        EXPECT_LT(worstResidualOnPixels(c.lens, fit.correction, c.frame), c.largestResidual);
        // To first order the inverse of k1 is -k1.
        EXPECT_NEAR(fit.correction.k1, -c.lens.k1, 0.002 + 0.05 * std::abs(c.lens.k1));
    }
}

TEST(CorrectionFit, InvertsTheRadialFunction)
{
    const RadialCoefficients barrel{0.05, 0.005, 0.0};
    for (const double radius : {0.0, 1e-6, 0.3, 1.0, 1.25, 3.0}) {
        SCOPED_TRACE(radius);
        const double source = inverseRadialSourceRadius(barrel, radius);
        EXPECT_NEAR(radialPolynomial(barrel, source), radius, 1e-12);
        EXPECT_LE(source, radius);
    }
    // m(r) = r - 0.5 r^3 turns back at r = 0.816 and never reaches 0.6 on the way up.
    const RadialCoefficients folding{-0.5, 0.0, 0.0};
    EXPECT_NEAR(radialPolynomial(folding, inverseRadialSourceRadius(folding, 0.3)), 0.3, 1e-12);
    EXPECT_TRUE(std::isnan(inverseRadialSourceRadius(folding, 0.6)));
    EXPECT_TRUE(std::isnan(inverseRadialSourceRadius(barrel, -1.0)));
    EXPECT_TRUE(std::isnan(inverseRadialSourceRadius(barrel, NAN)));
}

TEST(CorrectionFit, RefusesWhatCannotBeUndone)
{
    // This lens folds over inside the picture: no correction can undo it there.
    EXPECT_FALSE(fitCorrection({-0.5, 0.0, 0.0}, {3000, 2000, 0.0, 0.0, 2.0}).found);
    EXPECT_FALSE(fitCorrection({0.05, 0.0, 0.0}, {0, 0, 0.0, 0.0, 2.0}).found);
    EXPECT_FALSE(fitCorrection({0.05, 0.0, 0.0}, {3000, 2000, 0.0, 0.0, 0.0}).found);
}

}  // namespace
}  // namespace maridex::editor
