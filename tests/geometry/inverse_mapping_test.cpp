// The inverse lens mapping: worked values of the radial inverse and the fold, the fisheye
// inverse, the radius limits, and the round trip through the forward mapping.

#include "geometry/inverse_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "geometry/polynomial_roots.h"

namespace maridex {
namespace {

// Checks the way from source points back to corrected points, first as radii in lens units, then
// as pixel positions. radialLens builds the lens that the single-value tests start from, and those
// tests compare the solver's results with worked numbers, mostly for k1 = -0.1. The parameterised
// test at the end sends a grid of source points through the inverse and then the forward mapping
// and measures how far they land from their start. Infinity has two meanings here: a radius that
// no corrected point maps to, and a limit that does not bound anything.
constexpr double infinity = std::numeric_limits<double>::infinity();

// The worked pixel numbers in the tests below rest on this size: 3000 pixels over 2 units make
// (3000 - 1) / 2 = 1499.5 pixels per unit.
LensParameters radialLens(double k1, double k2 = 0, double k3 = 0)
{
    LensParameters parameters = defaultLensParameters();
    parameters.width = 3000;
    parameters.height = 2000;
    parameters.k1 = k1;
    parameters.k2 = k2;
    parameters.k3 = k3;
    return parameters;
}

double fold(const LensParameters& p)
{
    // The index is the power of r, so this is r + k1 r^3 + k2 r^5 + k3 r^7. The 7 passed below is
    // the degree, one less than the number of entries.
    const double coefficients[8] = {0, 1, 0, p.k1, 0, p.k2, 0, p.k3};
    return foldRadius(coefficients, 7);
}

TEST(InverseRadial, BarrelWorkedValues)
{
    const LensParameters lens = radialLens(-0.1);
    const double foldAt = fold(lens);
    // The fold is where the slope 1 - 0.3 r^2 reaches zero, so r = sqrt(1 / 0.3) = 1.8257. The
    // polynomial is there 1.8257 * (1 - 0.1 / 0.3) = 1.2172, the largest source radius this lens
    // can reach before it turns back.
    EXPECT_NEAR(foldAt, std::sqrt(1 / 0.3), 1e-12);
    EXPECT_NEAR(foldAt, 1.8257418583505536, 1e-12);
    EXPECT_NEAR(radialPolynomial(radialCoefficients(lens), foldAt), 1.2171612389003692, 1e-12);
    // The cubic's other real roots, about 2.4236 and -3.5771, are not chosen.
    EXPECT_NEAR(inverseRadial(lens, 1.0), 1.1534673051457622, 1e-12);
    EXPECT_NEAR(radialPolynomial(radialCoefficients(lens), inverseRadial(lens, 1.0)), 1.0, 1e-12);
}

TEST(InverseRadial, PincushionWorkedValues)
{
    const LensParameters lens = radialLens(0.1);
    // The slope 1 + 0.3 r^2 stays positive, so the polynomial keeps rising and each source radius
    // has one answer.
    EXPECT_EQ(fold(lens), infinity);
    EXPECT_NEAR(inverseRadial(lens, 1.0), 0.9216989942046789, 1e-12);
}

TEST(InverseRadial, DoubleRootOnTheFoldCircle)
{
    const LensParameters lens = radialLens(-0.1);
    const double foldAt = std::sqrt(1 / 0.3);
    const double onFold = radialPolynomial(radialCoefficients(lens), foldAt);

    // The equation is written as polynomial minus radius = 0, hence the negative constant term.
    // The upper four coefficients are zero, so the degree falls from 7 to 3 and the spare root
    // slots hold NaN, which fails the comparison below.
    const Complex coefficients[8] = {{-onFold, 0}, {1, 0}, {0, 0}, {-0.1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
    Complex roots[7];
    solvePolynomialRoots(coefficients, 7, roots);
    std::vector<double> nearFold;
    for (const Complex root : roots) {
        // At a double root an error of about 1e-16 in the coefficients moves the roots by about
        // its square root, 1e-8, and may split them into a complex pair. The tolerances leave room
        // for that.
        if (std::fabs(root.im) < 0.00001 && std::fabs(root.re - foldAt) < 1e-7)
            nearFold.push_back(root.re);
    }
    EXPECT_EQ(nearFold.size(), 2u);
    EXPECT_NEAR(inverseRadial(lens, onFold), foldAt, 1e-7);

    // Slightly beyond the fold the polynomial never reaches the radius.
    EXPECT_EQ(inverseRadial(lens, onFold * 1.001), infinity);
}

TEST(InverseRadial, NoDistortionAndDegenerateRadii)
{
    const LensParameters identity = radialLens(0);
    for (const double rho : {0.0, 0.3, 1.0, 17.5})
        EXPECT_EQ(inverseRadial(identity, rho), rho);
    EXPECT_EQ(fold(identity), infinity);

    // All three terms are positive, so this lens has no fold. The infinity expected below
    // therefore comes from the non-finite radius itself, also for NaN and minus infinity.
    const LensParameters lens = radialLens(0.05, 0.01, 0.002);
    for (const double rho : {infinity, -infinity, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(inverseRadial(lens, rho), infinity);

    // A constant or a line has no fold.
    const double line[2] = {0, 1};
    EXPECT_EQ(foldRadius(line, 1), infinity);
}

TEST(InverseFisheye, InvertsTheFisheyeRadial)
{
    LensParameters lens = radialLens(0);
    // A radius of zero or less switches the fisheye step off, so a value passes through unchanged,
    // however large.
    for (const double radius : {0.0, -1.0}) {
        lens.fisheyeRadius = radius;
        EXPECT_EQ(inverseFisheyeRadial(lens, 0.8), 0.8);
        EXPECT_EQ(inverseFisheyeRadial(lens, 5.0), 5.0);
    }

    lens.fisheyeRadius = 1.0;
    for (const double rho : {0.0, 0.1, 0.5, 0.9, 0.999})
        EXPECT_NEAR(fisheyeRadial(lens, inverseFisheyeRadial(lens, rho)), rho, 1e-12);
    EXPECT_NEAR(inverseFisheyeRadial(lens, 0.639093), 1.0, 1e-5);
    // The forward step approaches the fisheye radius but does not reach it, so a source radius on
    // or beyond it has no corrected counterpart.
    EXPECT_EQ(inverseFisheyeRadial(lens, 1.0), infinity);
    EXPECT_EQ(inverseFisheyeRadial(lens, 3.0), infinity);

    // Just below the radius the result is huge but still positive.
    for (const double radius : {1.0, 0.3, 2.7, 1e-3, 123.456}) {
        lens.fisheyeRadius = radius;
        EXPECT_GT(inverseFisheyeRadial(lens, std::nextafter(radius, 0.0)), radius);
    }
}

TEST(RadiusLimits, FoldAndFisheyeBoundaries)
{
    const double u = 1499.5;  // 3000 pixels across, 2 units

    LensParameters barrel = radialLens(-0.1);
    barrel.scale = 1.5;
    double sourceLimit = 0;
    double correctedLimit = 0;
    radiusLimits(barrel, sourceLimit, correctedLimit);
    // The scale enlarges only the corrected image: the source limit is 1.2172 * 1499.5 = 1825.1
    // pixels with or without it, while the corrected limit is 1.8257 * 1.5 * 1499.5 = 4106.5.
    EXPECT_NEAR(sourceLimit, 1.2171612389003692 * u, 1e-8);
    EXPECT_NEAR(correctedLimit, 1.8257418583505536 * 1.5 * u, 1e-8);

    // No fold: both limits infinite, unless the fisheye step and k3 > 0 bound the source.
    LensParameters pincushion = radialLens(0.1);
    pincushion.fisheyeRadius = 0.8;
    radiusLimits(pincushion, sourceLimit, correctedLimit);
    EXPECT_EQ(sourceLimit, infinity);
    EXPECT_EQ(correctedLimit, infinity);

    pincushion.k3 = 0.01;
    radiusLimits(pincushion, sourceLimit, correctedLimit);
    EXPECT_NEAR(sourceLimit, 0.8 * u, 1e-9);
    EXPECT_EQ(correctedLimit, infinity);
}

TEST(MapSourceToCorrected, CentreAndFoldWorkedValues)
{
    LensParameters barrel = radialLens(-0.1);
    barrel.xc = 0.1;
    barrel.yc = -0.05;
    barrel.scale = 1.25;
    const double u = 1499.5;
    double centreX = 0;
    double centreY = 0;
    correctedLensCentre(barrel, centreX, centreY);
    // With scale 1 the corrected lens centre coincides with the centre in the source image, which
    // gives the starting point for the mapping.
    LensParameters unscaled = barrel;
    unscaled.scale = 1;
    double sourceX = 0;
    double sourceY = 0;
    correctedLensCentre(unscaled, sourceX, sourceY);

    // The lens centre maps to the corrected lens centre without a solve.
    double x = 0;
    double y = 0;
    mapSourceToCorrected(sourceX, sourceY, barrel, x, y);
    EXPECT_NEAR(x, centreX, 1e-9);
    EXPECT_NEAR(y, centreY, 1e-9);

    // A source point on the fold circle lands on the corrected fold circle, along its own ray.
    const double onFold = 1.2171612389003692 * u;
    // (0.6, -0.8) has length 1, so the point lies exactly onFold pixels from the centre. Its
    // direction must survive the mapping, hence the ratio 0.6 / -0.8 = -0.75 below.
    mapSourceToCorrected(sourceX + onFold * 0.6, sourceY - onFold * 0.8, barrel, x, y);
    // Dividing by scale and pixels per unit brings the distance back to lens units. The expected
    // value is rounded to four decimals, about 0.00004 below the real fold radius, so the
    // tolerance cannot be much tighter.
    EXPECT_NEAR(std::hypot(x - centreX, y - centreY) / (1.25 * u), 1.8257, 1e-4);
    EXPECT_NEAR((x - centreX) / (y - centreY), -0.75, 1e-6);

    // No distortion, scale 1: the identity.
    const LensParameters identity = radialLens(0);
    mapSourceToCorrected(12.25, 1999, identity, x, y);
    EXPECT_DOUBLE_EQ(x, 12.25);
    EXPECT_DOUBLE_EQ(y, 1999);
}

// The table at the end fills these fields by position, so a new or moved field means changing each
// row there.
struct RoundTripCase {
    std::string name;
    double k1, k2, k3;
    double fisheyeRadius;
    std::int32_t orientation;
    double xc, yc;
    double scale;
    std::int32_t width, height;
};

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

// Every source point of a grid inside the valid circle (and the fisheye circle) comes back from
// the forward mapping to well below a hundredth of a pixel.
TEST_P(RoundTrip, ForwardOfInverseReturnsTheSourcePoint)
{
    const RoundTripCase& c = GetParam();
    LensParameters lens = defaultLensParameters();
    lens.k1 = c.k1;
    lens.k2 = c.k2;
    lens.k3 = c.k3;
    lens.fisheyeRadius = c.fisheyeRadius;
    lens.orientation = c.orientation;
    lens.xc = c.xc;
    lens.yc = c.yc;
    lens.scale = c.scale;
    lens.width = c.width;
    lens.height = c.height;

    double sourceLimit = 0;
    double correctedLimit = 0;
    radiusLimits(lens, sourceLimit, correctedLimit);
    // Pixels per unit come from the camera width, which is the image height when the camera was
    // held on its side, as in the portrait rows.
    const double u = (cameraWidth(lens) - 1) / lens.widthInUnits;
    // Near the fold a tiny change of the source radius moves the corrected radius a lot, so the
    // outer two percent are left out. For the row Barrel the bound is 0.98 * 1825.1 = 1788.6
    // pixels. The corners, 1802.1 pixels from the centre, are skipped and 437 of the 441 grid
    // points remain. An infinite limit stays infinite and skips nothing.
    double validRadius = 0.98 * sourceLimit;
    // radiusLimits can report an infinite source limit although the fisheye step is on, as it does
    // when k3 is 0 and there is no fold, so the fisheye circle has to be applied here as well.
    if (lens.fisheyeRadius > 0)
        validRadius = std::fmin(validRadius, 0.98 * lens.fisheyeRadius * u);
    LensParameters unscaled = lens;
    unscaled.scale = 1;
    double centreX = 0;
    double centreY = 0;
    correctedLensCentre(unscaled, centreX, centreY);

    std::int32_t checked = 0;
    double worst = 0;
    for (std::int32_t row = 0; row <= 20; ++row) {
        for (std::int32_t column = 0; column <= 20; ++column) {
            // Positions run from 0 to width - 1, so columns 0 and 20 fall on the outermost pixels.
            const double x = (c.width - 1) * column / 20.0;
            const double y = (c.height - 1) * row / 20.0;
            if (std::hypot(x - centreX, y - centreY) >= validRadius)
                continue;
            double correctedX = 0;
            double correctedY = 0;
            mapSourceToCorrected(x, y, lens, correctedX, correctedY);
            double backX = 0;
            double backY = 0;
            mapCorrectedToSource(correctedX, correctedY, &backX, &backY, &lens);
            worst = std::fmax(worst, std::hypot(backX - x, backY - y));
            ++checked;
        }
    }
    // Without this check a bound that skips the whole grid would leave worst at 0 and the test
    // would pass having compared nothing.
    EXPECT_GT(checked, 40);
    EXPECT_LT(worst, 1e-4);
}

// The name becomes part of the test name, so GoogleTest needs it unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Lenses, RoundTrip,
    testing::Values(
        RoundTripCase{"Barrel", -0.1, 0, 0, 0, 0, 0, 0, 1, 3000, 2000},
        RoundTripCase{"Pincushion", 0.1, 0, 0, 0, 0, 0, 0, 1, 3000, 2000},
        RoundTripCase{"AllRadialTerms", -0.08, 0.012, -0.001, 0, 0, 0.05, -0.03, 1, 4000, 3000},
        RoundTripCase{"StrongPincushionHigherTerms", 0.3, 0.05, 0.01, 0, 0, 0, 0, 1, 1200, 800},
        RoundTripCase{"FisheyeOnly", 0, 0, 0, 1.1, 0, 0, 0, 1, 3000, 2000},
        RoundTripCase{"FisheyeWithBarrel", -0.05, 0, 0, 1.5, 0, 0.1, 0, 1, 3000, 2000},
        RoundTripCase{"FisheyeWithPincushionK3", 0.02, 0, 0.005, 1.3, 2, 0, 0.1, 1, 2000, 3000},
        RoundTripCase{"LeftNormalOffCentre", -0.06, 0, 0, 0, 1, 0.1, 0.2, 1, 2000, 3000},
        RoundTripCase{"RightMirroredScaled", 0.08, -0.01, 0, 0, 7, -0.15, 0.05, 1.3, 2000, 3000},
        RoundTripCase{"BottomMirroredFisheyeScaled", -0.04, 0, 0, 2.0, 6, 0.2, -0.1, 0.8, 3000, 2000},
        RoundTripCase{"OddSizeTopMirrored", 0.05, 0, 0, 0, 4, -0.05, 0, 1, 101, 51}),
    [](const testing::TestParamInfo<RoundTripCase>& param) { return param.param.name; });

}  // namespace
}  // namespace maridex
