// The lens model against hand-worked values, the orientation table and its edge cases.

#include "engine/lens_model.h"
#include "engine/lens_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace maridex {
namespace {

// 101 x 51 pixels with the default 2 units across: u = 50, centre (50, 25).
LensParameters workedImage()
{
    // One normalised unit is u = 50 pixels: column 100 is X = 1, column 0 is X = -1, and row 25 is
    // Y = 0.
    LensParameters parameters = defaultLensParameters();
    parameters.width = 101;
    parameters.height = 51;
    return parameters;
}

struct Mapped {
    double x;
    double y;
};

// Takes a position in the corrected image and returns where in the source its sample comes from,
// so expected values read as source positions.
Mapped map(const LensParameters& parameters, double x, double y)
{
    Mapped result{};
    mapCorrectedToSource(x, y, &result.x, &result.y, &parameters);
    return result;
}

TEST(LensModel, DefaultsMapEveryPositionToItself)
{
    const LensParameters parameters = workedImage();
    // The last position lies outside the image and between pixels: the mapping must neither clamp
    // nor round.
    for (const Mapped position : {Mapped{0, 0}, Mapped{100, 50}, Mapped{50, 25}, Mapped{-30.5, 77.25}}) {
        const Mapped mapped = map(parameters, position.x, position.y);
        EXPECT_DOUBLE_EQ(mapped.x, position.x);
        EXPECT_DOUBLE_EQ(mapped.y, position.y);
    }
}

TEST(LensModel, WorkedValues)
{
    LensParameters radial = workedImage();
    radial.k1 = 0.1;
    // X = 1 and r = 1, so the factor is 1 + 0.1 and x becomes 50 + 50 * 1.1 = 105. Y is 0 and
    // stays on the centre row.
    Mapped mapped = map(radial, 100, 25);
    EXPECT_DOUBLE_EQ(mapped.x, 105.0);
    EXPECT_DOUBLE_EQ(mapped.y, 25.0);

    LensParameters fisheye = workedImage();
    fisheye.fisheyeRadius = 1.0;
    // The value equals (2 / pi) * atan(pi / 2). In pixels, 50 + 50 * 0.639093 = 81.9546.
    EXPECT_NEAR(fisheyeRadial(fisheye, 1.0), 0.639093, 1e-6);
    mapped = map(fisheye, 100, 25);
    EXPECT_NEAR(mapped.x, 81.9546, 1e-4);
    EXPECT_DOUBLE_EQ(mapped.y, 25.0);

    // Normalised X = Y = 1: R = 0.2, X' = 1.24, and the vertical cross term takes X', so
    // Y' = 1.2 + 2 * 0.01 * 1.24 + 0 = 1.2248 rather than 1.22.
    LensParameters tangential = workedImage();
    tangential.k1 = 0.1;
    tangential.p1 = 0.01;
    // Row 75 is below the 51-row image but is needed for Y = 1. Then r^2 = 2, which gives R = 0.1
    // * 2, and X' = 1.2 + 0.01 * (2 + 2 * 1) = 1.24.
    mapped = map(tangential, 100, 75);
    EXPECT_NEAR((mapped.x - 50) / 50, 1.24, 1e-12);
    EXPECT_NEAR((mapped.y - 25) / 50, 1.2248, 1e-12);
}

TEST(LensModel, TangentialCoefficientsAreNotInterchangeable)
{
    LensParameters first = workedImage();
    first.p1 = 0.02;
    LensParameters second = workedImage();
    second.p2 = 0.02;
    // Here X = 0.6, Y = -0.3 and r^2 = 0.45, so p1 moves X' by 0.02 * (0.45 + 2 * 0.36) = 0.0234,
    // or 1.17 pixels. The 0.1 pixel limit is far above rounding error.
    const Mapped a = map(first, 80, 10);
    const Mapped b = map(second, 80, 10);
    EXPECT_GT(std::fabs(a.x - b.x) + std::fabs(a.y - b.y), 0.1);
    // On the centre row p1 adds 3 * p1 * X^2 to X' on both sides: a shift, not a symmetric bend.
    EXPECT_NEAR(map(first, 0, 25).x, 3.0, 1e-9);
    // 3 * 0.02 = 0.06 units is 3 pixels, with the same sign at both ends of the row.
    EXPECT_NEAR(map(first, 100, 25).x, 103.0, 1e-9);
}

// One orientation code with the camera width it must select and the lens centre after it has been
// carried into that orientation.
struct OrientationCase {
    std::int32_t orientation;
    double cameraWidth;
    double cx;
    double cy;
};

// A 100 x 200 image with the lens centre at (xc, yc) = (0.1, 0.2).
class Orientation : public testing::TestWithParam<OrientationCase> {};

// Checks the table first with no distortion set, then turns the coefficients on to show that the
// lens centre stays a fixed point.
TEST_P(Orientation, PicksCameraWidthAndCarriesTheCentre)
{
    const OrientationCase& expected = GetParam();
    LensParameters parameters = defaultLensParameters();
    parameters.width = 100;
    parameters.height = 200;
    parameters.xc = 0.1;
    parameters.yc = 0.2;
    parameters.orientation = expected.orientation;

    EXPECT_EQ(cameraWidth(parameters), expected.cameraWidth);
    double cx = 0;
    double cy = 0;
    orientedCentre(parameters, cx, cy);
    EXPECT_DOUBLE_EQ(cx, expected.cx);
    EXPECT_DOUBLE_EQ(cy, expected.cy);

    // The lens centre (r = 0) skips distortion and maps to itself, whatever the coefficients.
    parameters.k1 = 0.3;
    parameters.p1 = 0.05;
    parameters.fisheyeRadius = 0.5;
    // Half the camera width scales both axes, while the image centre stays (49.5, 99.5). Code 0
    // has u = 49.5 and puts the centre at (54.45, 109.4); code 1 has u = 99.5 and puts it at
    // (69.4, 89.55).
    const double u = (expected.cameraWidth - 1) / 2.0;
    double x = 0;
    double y = 0;
    correctedLensCentre(parameters, x, y);
    EXPECT_NEAR(x, 49.5 + u * expected.cx, 1e-12);
    EXPECT_NEAR(y, 99.5 + u * expected.cy, 1e-12);
    // At the default scale the corrected and the source lens centre coincide, so the position must
    // come back unchanged.
    const Mapped mapped = map(parameters, x, y);
    EXPECT_NEAR(mapped.x, x, 1e-9);
    EXPECT_NEAR(mapped.y, y, 1e-9);
}

// Even codes from 0 to 7 use the width of 100, odd ones the height of 200 with the two centre
// coordinates swapped. The codes just outside that range, 8 and -1, expect 200 and a centre of
// zero.
INSTANTIATE_TEST_SUITE_P(
    AllValues, Orientation,
    testing::Values(OrientationCase{0, 100, 0.1, 0.2}, OrientationCase{1, 200, 0.2, -0.1},
                    OrientationCase{2, 100, -0.1, -0.2}, OrientationCase{3, 200, -0.2, 0.1},
                    OrientationCase{4, 100, -0.1, 0.2}, OrientationCase{5, 200, -0.2, -0.1},
                    OrientationCase{6, 100, 0.1, -0.2}, OrientationCase{7, 200, 0.2, 0.1},
                    OrientationCase{8, 200, 0, 0}, OrientationCase{-1, 200, 0, 0}),
    [](const testing::TestParamInfo<OrientationCase>& param) {
        // Test names may hold only letters, digits and underscores, so -1 becomes "minus1".
        const std::int32_t value = param.param.orientation;
        return value < 0 ? "minus" + std::to_string(-value) : "value" + std::to_string(value);
    });

TEST(LensModel, ScaleMagnifiesAboutTheLensCentre)
{
    LensParameters parameters = workedImage();
    parameters.scale = 2.0;
    parameters.xc = 0.2;
    double x = 0;
    double y = 0;
    correctedLensCentre(parameters, x, y);
    // The offset of the centre is magnified too: the source lens centre is at 50 + 50 * 0.2 = 60,
    // the corrected one at 70. Column 80 therefore comes from 60 + 10 / 2 = 65.
    EXPECT_DOUBLE_EQ(x, 50 + 50 * 2.0 * 0.2);
    EXPECT_DOUBLE_EQ(y, 25);
    // Ten pixels right of the corrected lens centre come from five pixels right of the source's.
    const Mapped mapped = map(parameters, x + 10, y);
    EXPECT_NEAR(mapped.x, 60 + 5, 1e-12);
}

TEST(LensModel, FisheyeRadiusBoundsAndSwitchesOff)
{
    LensParameters parameters = workedImage();
    // Zero and negative radii mean no fisheye, and the radius must come back exactly, hence
    // EXPECT_EQ.
    for (const double radius : {0.0, -1.0}) {
        parameters.fisheyeRadius = radius;
        EXPECT_EQ(fisheyeRadial(parameters, 0.7), 0.7);
    }
    parameters.fisheyeRadius = 1.0;
    // The result approaches the fisheye radius from below however large the input; a very large
    // fisheye radius, tested last, leaves the input almost unchanged.
    EXPECT_LT(fisheyeRadial(parameters, 1e9), 1.0);
    EXPECT_GT(fisheyeRadial(parameters, 1e9), 0.9999);
    parameters.fisheyeRadius = 1e6;
    EXPECT_NEAR(fisheyeRadial(parameters, 0.7), 0.7, 1e-9);
}

TEST(LensModel, ZeroUnitsOrScaleGiveNonFinitePositions)
{
    LensParameters noUnits = workedImage();
    noUnits.widthInUnits = 0;
    LensParameters noScale = workedImage();
    noScale.scale = 0;
    for (const LensParameters& parameters : {noUnits, noScale}) {
        // The second position is the image centre, where the shortcut for r = 0 must not hide the
        // degenerate lens. One non-finite coordinate is enough, so a caller has to test both.
        for (const Mapped position : {Mapped{10, 3}, Mapped{50, 25}}) {
            const Mapped mapped = map(parameters, position.x, position.y);
            EXPECT_FALSE(std::isfinite(mapped.x) && std::isfinite(mapped.y));
        }
    }
}

// The row mapping must give the per-point mapping's bits: at the lens centre (r = 0), with and
// without fisheye, for every orientation code, and for the degenerate lenses whose positions are
// not finite. Columns start at a fractional origin, so rows of any length and alignment occur.
TEST(LensModel, RowMappingGivesThePerPointBits)
{
    std::vector<LensParameters> lenses;
    // Runs one step past the valid codes at each end, so the fallback orientation is compared as
    // well.
    for (std::int32_t orientation = -1; orientation <= 8; ++orientation) {
        LensParameters lens = workedImage();
        lens.orientation = orientation;
        lens.k1 = -0.11;
        lens.k2 = 0.02;
        lens.k3 = -0.003;
        lens.p1 = 0.004;
        lens.p2 = -0.002;
        // Only code 0 keeps the lens centre on a whole pixel, (50, 25). Row 25 then meets r = 0
        // exactly, at i = 47 for origin 0 and i = 54 for origin -7.
        lens.xc = orientation == 0 ? 0.0 : 0.05;
        lens.yc = orientation == 0 ? 0.0 : -0.03;
        // Scale and fisheye vary with different periods, so they occur separately and together:
        // code 0 has fisheye alone, 1 scale alone, 3 both and 2 neither.
        lens.scale = orientation % 2 == 0 ? 1.0 : 1.07;
        lens.fisheyeRadius = orientation % 3 == 0 ? 1.4 : 0.0;
        lenses.push_back(lens);
    }
    LensParameters noUnits = workedImage();
    noUnits.widthInUnits = 0;
    LensParameters noScale = workedImage();
    noScale.scale = 0;
    noScale.fisheyeRadius = 2.0;
    lenses.push_back(noUnits);
    lenses.push_back(noScale);

    for (const LensParameters& lens : lenses) {
        // Prepared once per lens and reused for all its rows, so a row must not depend on the ones
        // mapped before it.
        const LensRowMapping rows = prepareLensRowMapping(lens);
        for (const double originX : {0.0, -7.0, 0.5}) {
            for (const double y : {0.0, 25.0, 50.0, -3.0}) {
                // Not a multiple of 2, 4 or 8, so a mapping that takes columns in groups of those
                // sizes has some left over.
                constexpr std::int32_t count = 103;
                std::vector<double> sourceX(count + 3);
                std::vector<double> sourceY(count + 3);
                mapLensRow(rows, 3, originX, y, count, sourceX.data(), sourceY.data());
                for (std::int32_t i = 0; i < count; ++i) {
                    // The row starts at column 3, so element i stands at (3 + i) + originX; with
                    // origin -7 the first element is x = -4.
                    const Mapped expected = map(lens, (3 + i) + originX, y);
                    // Compares bytes because NaN never equals itself, which would fail the
                    // degenerate lenses, and because 0.0 == -0.0 would hide a difference in sign.
                    EXPECT_EQ(std::memcmp(&sourceX[i], &expected.x, sizeof(double)), 0)
                        << "orientation " << lens.orientation << " column " << i << " row " << y;
                    EXPECT_EQ(std::memcmp(&sourceY[i], &expected.y, sizeof(double)), 0)
                        << "orientation " << lens.orientation << " column " << i << " row " << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace maridex
