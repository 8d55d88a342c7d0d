// Calibration against chessboards photographed through known lenses of our own model: the fit
// must give the lens back, refuse what it cannot improve, and write profiles the reader takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/distorted_chessboard.h"
#include "editor/cli/calibrate_command.h"
#include "editor/calibrate/chessboard_corners.h"
#include "editor/calibrate/lens_profile_writer.h"
#include "editor/calibrate/plumb_line_fit.h"
#include "profiles/lens_profile.h"
#include "profiles/zoom_interpolation.h"

namespace maridex::editor {
namespace {

using test_support::ChessboardShot;
using test_support::distortedChessboard;
using test_support::distortedScene;

// Draws chessboards and a facade through lenses with known coefficients, has findPhotoLines or
// findChessboardLines find their lines, and fits a lens to them with calibratePhotos. Since
// different coefficients can describe nearly the same lens, results are judged mainly by where the
// two lenses send the same positions, in pixels. Other tests hand made-up points straight to
// fitPlumbLine to provoke its refusals, and the last ones take a result through lensProfileText
// and the profile reader. A fit that was computed and a fit that is accepted are separate outcomes
// throughout.
constexpr std::int32_t photoWidth = 640;
constexpr std::int32_t photoHeight = 480;

// The largest distance between where two lenses read a corrected position from, over the frame.
double largestMappingDifference(const LensEstimate& a, const LensEstimate& b, std::int32_t width, std::int32_t height)
{
    // The coefficients are relative to the frame, so both lenses are set up for the same width and
    // height before they are compared in pixels.
    const LensParameters pa = photoLensParameters(a, width, height);
    const LensParameters pb = photoLensParameters(b, width, height);
    double largest = 0.0;
    for (int j = 0; j <= 20; ++j) {
        for (int i = 0; i <= 20; ++i) {
            // A grid of 21 by 21 positions. Using width - 1 puts the last one on the last pixel
            // (639 of 640), so the corners, where radial terms act most strongly, are included.
            const double x = (width - 1) * i / 20.0;
            const double y = (height - 1) * j / 20.0;
            double ax, ay, bx, by;
            mapCorrectedToSource(x, y, &ax, &ay, &pa);
            mapCorrectedToSource(x, y, &bx, &by, &pb);
            largest = std::max(largest, std::hypot(ax - bx, ay - by));
        }
    }
    return largest;
}

// Shots of the board as a photographer takes them: across the frame, and turned towards each corner.
std::vector<CalibratedPhoto> shootBoards(const LensEstimate& lens, std::int32_t depth, double noise,
                                         std::int32_t width = photoWidth, std::int32_t height = photoHeight,
                                         std::optional<double> focalLength = std::nullopt)
{
    const LensParameters parameters = photoLensParameters(lens, width, height);
    // For 640 x 480 this is 53.3 px. A board of 9 x 6 inner corners is 10 x 7 squares, so at 1.05
    // times this size it measures about 560 x 392 px and fits the frame.
    const double square = std::min(width, height) / 9.0;
    // The offsets are fractions of the frame, so the same five shots work for other sizes: 0.12 of
    // 640 moves a board by 76.8 px. Together they bring corners into parts of the frame that the
    // centred board leaves empty, where the lens would be poorly determined.
    const ChessboardShot shots[] = {
        {9, 6, square * 1.05, 0.0, 0.0, 0.02, depth, noise, 1},
        {9, 6, square * 0.8, -width * 0.12, height * 0.1, -0.15, depth, noise, 2},
        {9, 6, square * 0.8, width * 0.13, -height * 0.1, 0.2, depth, noise, 3},
        {9, 6, square * 0.75, width * 0.14, height * 0.12, -0.1, depth, noise, 4},
        {9, 6, square * 0.75, -width * 0.14, -height * 0.12, 0.1, depth, noise, 5},
    };
    CalibrationOptions options;
    options.pattern = CalibrationPattern::chessboard;
    options.columns = 9;
    options.rows = 6;
    std::vector<CalibratedPhoto> photos;
    int index = 0;
    for (const ChessboardShot& shot : shots) {
        const Document document = distortedChessboard(parameters, shot);
        // All five shots get the same focal length, or none. Calibration groups by it, so one call
        // to this function feeds one fit.
        photos.push_back(findPhotoLines("shot" + std::to_string(++index), document, focalLength, options));
    }
    return photos;
}

// One lens to recover. The tangential flag both switches on the fitting of those terms and selects
// the looser checks in the test.
struct LensCase {
    const char* name;
    LensEstimate lens;
    bool tangential;
    std::int32_t depth;
    double noise;
};

class ChessboardCalibration : public testing::TestWithParam<LensCase> {};

TEST_P(ChessboardCalibration, GivesTheLensBackWithStraightRows)
{
    const LensCase& c = GetParam();
    const std::vector<CalibratedPhoto> photos = shootBoards(c.lens, c.depth, c.noise);
    // A board whose corners were not found would quietly weaken the fit, so it stops the test
    // here, under its own name.
    for (const CalibratedPhoto& photo : photos)
        ASSERT_EQ(photo.problem, "") << photo.name;
    CalibrationOptions options;
    options.fit.fitTangential = c.tangential;
    CalibrationResult result;
    std::string error;
    ASSERT_TRUE(calibratePhotos(photos, options, result, error)) << error;
    // None of the shots has a focal length, so they form a single group and yield a single fit.
    ASSERT_EQ(result.fits.size(), 1u);
    const PlumbLineFit& fit = result.fits[0].fit;
    ASSERT_TRUE(fit.found) << fit.problem;
    EXPECT_TRUE(result.accepted()) << result.fits[0].refusal;
    EXPECT_LE(fit.after.rms, 0.05) << calibrationReportText(result);
    // A small remainder proves little if the lines were nearly straight to begin with. With 0.05
    // px left, the lines must have been off by more than 0.5 px before.
    EXPECT_GT(fit.before.rms, 10 * fit.after.rms);
    const double mapping = largestMappingDifference(fit.lens, c.lens, photoWidth, photoHeight);
    if (!c.tangential) {
        // The tolerance is 5 % of the coefficient plus a fixed 0.002, which keeps it from
        // vanishing for weak lenses: 0.06 gives 0.005, and -0.04 gives 0.004.
        EXPECT_NEAR(fit.lens.k1, c.lens.k1, 0.05 * std::abs(c.lens.k1) + 0.002);
        EXPECT_NEAR(fit.lens.xc, c.lens.xc, 0.01);
        EXPECT_NEAR(fit.lens.yc, c.lens.yc, 0.01);
        EXPECT_LE(mapping, 0.5);
    } else {
        // Straight lines alone tell a shifted centre from tangential terms only weakly: the two
        // trade, and the lens as a whole is what comes back.
        EXPECT_LE(mapping, 1.0);
    }
    // The standard error must be present and small: zero would mean that it was not estimated, and
    // 0.01 is already a good part of the coefficients used here.
    EXPECT_GT(fit.standardError.k1, 0.0);
    EXPECT_LT(fit.standardError.k1, 0.01);
}

// The numbers of a lens are k1, k2, k3, p1, p2, xc, yc. The centre is in units of half the longer
// side, so xc = 0.03 shifts it by 0.03 * 319.5, about 9.6 px. Only the last row has nonzero p1 and
// p2, and it alone asks for them to be fitted.
INSTANTIATE_TEST_SUITE_P(
    Lenses, ChessboardCalibration,
    testing::Values(LensCase{"BarrelCorrection", {0.06, 0.01, 0, 0, 0, 0.03, -0.02}, false, 8, 0.0},
                    LensCase{"PincushionCorrection", {-0.05, 0.004, 0, 0, 0, -0.02, 0.01}, false, 8, 0.0},
                    LensCase{"NoisySixteenBit", {0.08, -0.01, 0, 0, 0, 0.01, 0.02}, false, 16, 2.0},
                    LensCase{"NoisyEightBit", {-0.04, 0.0, 0, 0, 0, 0.0, 0.0}, false, 8, 2.0},
                    LensCase{"Tangential", {0.05, 0.005, 0, 0.003, -0.002, 0.02, 0.01}, true, 16, 0.0}),
    [](const testing::TestParamInfo<LensCase>& param) { return std::string(param.param.name); });

// A facade: a roof edge over rows of windows, and in the sky a sagging cable that no lens
// straightens.
test_support::Scene facade(double turn, double shiftX, double shiftY)
{
    // Captures by value, because the scene is called long after facade has returned and its
    // parameters are gone.
    return [=](double x, double y) {
        // Takes a picture position back into the facade's own upright coordinates: undo the shift,
        // then rotate about (400, 300). The tests below can then use plain horizontal and vertical
        // limits.
        const double u = (x - 400 - shiftX) * std::cos(turn) + (y - 300 - shiftY) * std::sin(turn) + 400;
        const double v = -(x - 400 - shiftX) * std::sin(turn) + (y - 300 - shiftY) * std::cos(turn) + 300;
        // A parabola with v = 20 at u = 400 and v = 40 at u = 0 and u = 800.
        const double sag = 20 + (u - 400) * (u - 400) / 8000.0;
        // Comes before the sky test, which would otherwise return first for these positions and
        // hide the cable. The band is 5 px thick.
        if (std::abs(v - sag) < 2.5)
            return 0.0;
        if (v < 60)
            return 1.0;
        if (v < 100)
            return 0.0;
        // fmod keeps the sign of its first argument, so 1000 is added to keep it positive for
        // positions left of the facade. The windows are 80 wide and repeat every 130: at u = 70
        // the sum is 1040, a multiple of 130, so one starts there, and the next at 200.
        const double column = std::fmod(u + 1000.0 - 30.0, 130.0);
        // No offset is needed here, as the condition below takes only v > 130. Windows begin at
        // 130, 240, 350 and 460 and are 65 high.
        const double row = std::fmod(v - 130.0, 110.0);
        if (u > 30 && u < 770 && v > 130 && v < 570 && column < 80 && row >= 0 && row < 65)
            return 0.15;
        return 0.7;
    };
}

TEST(EdgeLineCalibration, StraightensTheEdgesOfOrdinaryPhotographsAndLeavesOutTheCurvedOnes)
{
    const LensEstimate lens{0.06, 0.006, 0, 0, 0, 0.02, -0.015};
    const LensParameters parameters = photoLensParameters(lens, 800, 600);
    CalibrationOptions options;
    options.pattern = CalibrationPattern::lines;
    // Lines that stay bent beyond this limit after fitting are dropped from the fit. Without it
    // the cable would pull the lens towards straightening a curve that is in the scene itself.
    options.fit.rejectAbove = edgeRejectionRms;
    std::vector<CalibratedPhoto> photos;
    photos.push_back(findPhotoLines("front", distortedScene(parameters, facade(0.02, 0, 0), 8, 1.0, 1), std::nullopt,
                                    options));
    photos.push_back(findPhotoLines("turned", distortedScene(parameters, facade(-0.08, 40, 30), 16, 1.0, 2),
                                    std::nullopt, options));
    for (const CalibratedPhoto& photo : photos) {
        ASSERT_EQ(photo.problem, "") << photo.name;
        EXPECT_GE(photo.lines.size(), 20u) << photo.name;
    }
    CalibrationResult result;
    std::string error;
    ASSERT_TRUE(calibratePhotos(photos, options, result, error)) << error;
    ASSERT_TRUE(result.accepted()) << calibrationReportText(result);
    const PlumbLineFit& fit = result.fits[0].fit;
    EXPECT_LE(fit.after.rms, 0.1) << calibrationReportText(result);
    EXPECT_LE(largestMappingDifference(fit.lens, lens, 800, 600), 1.0) << calibrationReportText(result);
    // The cable is found (its halves bend little enough) and left out, and nothing else is.
    std::size_t rejected = 0;
    for (std::size_t p = 0; p < photos.size(); ++p) {
        for (std::size_t l = 0; l < photos[p].lines.size(); ++l) {
            // The fit keeps its photographs and lines in the order they were given, so the same p
            // and l address the found line and its verdict. This holds because both pictures lack
            // a focal length and so went into one fit.
            if (!fit.photos[p].lines[l].rejected)
                continue;
            ++rejected;
            // The cable lies near the top of both pictures, so a rejected line with a point at y =
            // 100 or below would be an edge of the building.
            for (const ImagePoint& point : photos[p].lines[l])
                EXPECT_LT(point.y, 100.0) << photos[p].name << " " << photos[p].lineNames[l];
        }
    }
    EXPECT_GE(rejected, 2u) << calibrationReportText(result);
}

// Large photographs are searched at a reduced size and refined at full size.
TEST(ChessboardCorners, LieWhereTheLensPutsThem)
{
    const LensEstimate lens{0.06, 0.01, 0, 0, 0, 0.03, -0.02};
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1700, 1000}}) {
        const LensParameters parameters = photoLensParameters(lens, width, height);
        const ChessboardShot shot{9, 6, height / 9.0, 0.0, 0.0, 0.1, 8, 1.0, 7};
        std::vector<ObservedLine> lines;
        std::string problem;
        ASSERT_TRUE(findChessboardLines(distortedChessboard(parameters, shot), 9, 6, lines, problem)) << problem;
        // Six rows followed by nine columns.
        ASSERT_EQ(lines.size(), 15u);
        const auto truth = test_support::chessboardCorners(parameters, shot);
        double largest = 0.0;
        for (std::size_t r = 0; r < 6; ++r) {
            ASSERT_EQ(lines[r].size(), 9u);
            for (const ImagePoint& corner : lines[r]) {
                // Each found corner is matched to the nearest true one, so the test does not
                // depend on the direction in which the rows are numbered. The corners lie some 50
                // px or more apart, far beyond the 0.1 px allowed, so a wrong match cannot pass.
                double nearest = 1e9;
                for (const auto& [x, y] : truth)
                    nearest = std::min(nearest, std::hypot(corner.x - x, corner.y - y));
                largest = std::max(largest, nearest);
            }
        }
        EXPECT_LT(largest, 0.1) << width << " x " << height;
        // The columns hold the same corners as the rows.
        EXPECT_EQ(lines[6][1].x, lines[1][0].x);
        EXPECT_EQ(lines[6][1].y, lines[1][0].y);
    }
}

TEST(CorrectedPosition, InvertsTheLensModel)
{
    struct Case {
        LensEstimate lens;
        std::int32_t width;
        std::int32_t height;
    };
    // The first lens has all seven terms nonzero. The last changes nothing, and its frame of 101 x
    // 51 puts the grid's middle point exactly on the centre (50, 25), where the radius is zero.
    const Case cases[] = {
        {{0.1, 0.02, 0.003, 0.004, -0.003, 0.05, -0.04}, 640, 480},
        {{-0.08, 0.01, 0, -0.002, 0.005, -0.03, 0.02}, 300, 500},  // portrait: turned frame
        {{0, 0, 0, 0, 0, 0, 0}, 101, 51},
    };
    for (const Case& c : cases) {
        const LensParameters parameters = photoLensParameters(c.lens, c.width, c.height);
        for (int j = 0; j <= 10; ++j) {
            for (int i = 0; i <= 10; ++i) {
                const ImagePoint source{(c.width - 1) * i / 10.0, (c.height - 1) * j / 10.0};
                ImagePoint corrected;
                ASSERT_TRUE(correctedPosition(parameters, source, corrected)) << i << "," << j;
                double x, y;
                // The forward mapping is evaluated directly, so it serves as the reference for the
                // inverse: going back must land on the starting pixel within 1e-8.
                mapCorrectedToSource(corrected.x, corrected.y, &x, &y, &parameters);
                EXPECT_NEAR(x, source.x, 1e-8);
                EXPECT_NEAR(y, source.y, 1e-8);
            }
        }
    }
}

TEST(CorrectedPosition, RefusesPointsBeyondTheFold)
{
    // k1 = -0.1 folds at a source radius of about 1.2172 units (319.5 px a unit here).
    const LensParameters parameters = photoLensParameters({-0.1, 0, 0, 0, 0, 0, 0}, 640, 480);
    // The source radius is r * (1 - 0.1 * r * r), which stops growing where 1 - 0.3 * r * r = 0,
    // at r = 1.826, and is 1.2172 there. Beyond it no corrected position exists. The two points
    // sit just either side, at x = 702.9 and 712.5; both are outside the 640 px frame, so being
    // outside it is no ground for refusal.
    ImagePoint corrected;
    EXPECT_TRUE(correctedPosition(parameters, {319.5 + 1.2 * 319.5, 239.5}, corrected));
    EXPECT_FALSE(correctedPosition(parameters, {319.5 + 1.23 * 319.5, 239.5}, corrected));
}

TEST(LineStraightness, MeasuresPerpendicularDistances)
{
    // Points 1 px either side of a line at 45 degrees, placed so that this line is their fit.
    const double d = 1.0 / std::sqrt(2.0);
    // The offsets alternate as out, in, in, out, so they sum to zero and have no trend along the
    // line; the fitted line is neither shifted nor tilted. Each point is 1 px away at right
    // angles, whereas measuring vertically would give 1.414.
    const Straightness s = lineStraightness({{0 - d, 0 + d}, {10 + d, 10 - d}, {20 + d, 20 - d}, {30 - d, 30 + d}});
    EXPECT_EQ(s.points, 4);
    EXPECT_NEAR(s.rms, 1.0, 1e-12);
    EXPECT_NEAR(s.largest, 1.0, 1e-12);
}

TEST(PlumbLineFit, RefusesPhotographsWithNothingToStraighten)
{
    // Undistorted boards: the lines are as straight as the corners can be found, so a fit
    // removes nothing and is refused with the figures.
    CalibrationResult result;
    std::string error;
    // Returns true even though the lens is refused below: a usable result and an accepted one are
    // different things, so callers must also ask accepted().
    ASSERT_TRUE(calibratePhotos(shootBoards({}, 8, 0.0), {}, result, error)) << error;
    ASSERT_EQ(result.fits.size(), 1u);
    EXPECT_FALSE(result.accepted());
    EXPECT_NE(result.fits[0].refusal.find("px RMS"), std::string::npos) << result.fits[0].refusal;
}

TEST(PlumbLineFit, RefusesLinesNoLensCanStraighten)
{
    // Zigzags: every other point 2 px off the line, which no smooth lens takes away.
    CalibrationPhoto photo{"zigzag", 640, 480, {}};
    // Eight lines of twelve points that cover most of the frame, so a refusal cannot be blamed on
    // too little data.
    for (int line = 0; line < 8; ++line) {
        ObservedLine points;
        for (int i = 0; i < 12; ++i)
            points.push_back({40.0 + 50.0 * i, 40.0 + 55.0 * line + (i % 2 == 0 ? 2.0 : -2.0)});
        photo.lines.push_back(points);
    }
    const PlumbLineFit fit = fitPlumbLine({photo}, {});
    ASSERT_TRUE(fit.found) << fit.problem;
    const std::string refusal = fitRefusal(fit);
    EXPECT_NE(refusal.find("removes no more distortion than it leaves"), std::string::npos) << refusal;
    // The deviation going in is about 2 px, and it must largely remain. A fit that brought it down
    // would be bending the lens to follow the zigzag.
    EXPECT_GT(fit.after.rms, 1.5);
}

TEST(PlumbLineFit, RefusesALensTheLinesDoNotDetermine)
{
    // Two short lines near one edge, bent and found to 0.05 px: straightened, but with any of
    // many lenses.
    const LensParameters lens = photoLensParameters({0.2, 0, 0, 0, 0, 0, 0}, 640, 480);
    CalibrationPhoto photo{"middle", 640, 480, {}};
    // A fixed seed gives the same noise in each run with the same library.
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 0.05);
    for (const double y : {40.0, 70.0}) {
        ObservedLine line;
        for (int i = 0; i < 8; ++i) {
            ImagePoint source;
            // Starts from points that are straight in the corrected picture and sends them through
            // the lens, which yields the bent line a camera would record.
            mapCorrectedToSource(100.0 + 20.0 * i, y, &source.x, &source.y, &lens);
            // Braces evaluate from left to right, so x takes its noise before y and the sequence
            // is well defined.
            line.push_back({source.x + noise(random), source.y + noise(random)});
        }
        photo.lines.push_back(line);
    }
    const PlumbLineFit fit = fitPlumbLine({photo}, {});
    // The lines do become straight, so the remaining error alone would not reveal the problem;
    // fitRefusal has to look at how well the coefficients are pinned down.
    ASSERT_TRUE(fit.found) << fit.problem;
    const std::string refusal = fitRefusal(fit);
    EXPECT_NE(refusal.find("do not determine the lens"), std::string::npos) << refusal;
}

TEST(PlumbLineFit, ReportsTooFewPoints)
{
    // Here found is false with the reason in problem, unlike the refusals above, where a fit
    // exists and fitRefusal turns it down.
    const PlumbLineFit none = fitPlumbLine({{"empty", 640, 480, {}}}, {});
    EXPECT_FALSE(none.found);
    EXPECT_NE(none.problem.find("no lines"), std::string::npos);
    const PlumbLineFit few = fitPlumbLine({{"one line", 640, 480, {{{0, 0}, {100, 1}, {200, 0}, {300, 1}}}}}, {});
    EXPECT_FALSE(few.found);
    EXPECT_NE(few.problem.find("too few points"), std::string::npos) << few.problem;
}

TEST(ZoomCalibration, OneEntryPerFocalLengthReadBackByTheProfileReader)
{
    const LensEstimate wide{0.07, 0.008, 0, 0, 0, 0.01, -0.01};
    const LensEstimate tele{-0.03, 0.002, 0, 0, 0, -0.01, 0.0};
    // The longer focal length goes in first, yet 24 is expected before 70 below: the fits come out
    // in ascending order, whatever the order of the photographs.
    std::vector<CalibratedPhoto> photos = shootBoards(tele, 8, 0.0, photoWidth, photoHeight, 70.0);
    for (CalibratedPhoto& photo : shootBoards(wide, 8, 0.0, photoWidth, photoHeight, 24.0))
        photos.push_back(photo);
    CalibrationResult result;
    std::string error;
    ASSERT_TRUE(calibratePhotos(photos, {}, result, error)) << error;
    ASSERT_TRUE(result.accepted());
    ASSERT_EQ(result.fits.size(), 2u);
    EXPECT_EQ(result.fits[0].focalLength, 24.0);
    EXPECT_EQ(result.fits[1].focalLength, 70.0);

    const std::string text = lensProfileText(calibratedProfile(result, "Orvik Z", "Zoom 24-70"));
    // The reader hands over a profile that the caller has to give back with releaseLensProfile.
    LensProfile* profile = readLensProfileFromMemory(text.data(), text.size());
    ASSERT_NE(profile, nullptr) << text;
    EXPECT_STREQ(profile->camera, "Orvik Z");
    EXPECT_STREQ(profile->lens, "Zoom 24-70");
    EXPECT_EQ(profile->unit, profileUnitHalfLongestSide);
    ASSERT_EQ(profile->entries.size(), 2u);
    for (const auto& [focal, lens] : {std::pair{24.0, wide}, std::pair{70.0, tele}}) {
        // Asked for at exactly the calibrated focal lengths, so the values must be those of the
        // entry itself and can be compared with the lens that made the pictures.
        const ProfileSelection selection = interpolateProfile(*profile, focal);
        ASSERT_EQ(selection.result, selectionValues);
        const LensProfileEntry& v = selection.values;
        EXPECT_LE(largestMappingDifference({v.k1, v.k2, v.k3, v.p1, v.p2, v.xc, v.yc}, lens, photoWidth, photoHeight),
                  0.5)
            << focal;
    }
    releaseLensProfile(profile);
}

TEST(ZoomCalibration, RefusesPhotographsWithAndWithoutFocalLength)
{
    const std::vector<ObservedLine> lines = {{{0, 0}, {100, 1}, {200, 0}}, {{0, 50}, {100, 51}, {200, 50}}};
    // One photograph without a focal length and one at 35: they can neither share a single fit nor
    // be sorted into zoom entries, so the call itself fails, and the message points to the option
    // that supplies the value.
    const std::vector<CalibratedPhoto> photos = {{"a.png", 640, 480, std::nullopt, lines, {}, ""},
                                                 {"b.png", 640, 480, 35.0, lines, {}, ""}};
    CalibrationResult result;
    std::string error;
    EXPECT_FALSE(calibratePhotos(photos, {}, result, error));
    EXPECT_NE(error.find("--focal"), std::string::npos) << error;
}

TEST(LensProfileWriter, NumbersAndTextsReadBackExactly)
{
    LensProfile profile{};
    std::snprintf(profile.camera, sizeof profile.camera, "Body #2 with a comment");
    std::snprintf(profile.lens, sizeof profile.lens, "  two blanks");
    profile.model = profileModelDistortion;
    profile.unit = profileUnitHalfLongestSide;
    // Holds values that suffer from careless printing: 1/3, a very small number, the smallest
    // subnormal and a negative zero.
    insertEntry(profile, {35.5, 1.0 / 3.0, -2e-17, 0.1, -0.0123456789012345, 1e-300, 5e-324, -0.0, 0.0});
    insertEntry(profile, {0.0, 0, 0, 1.0, 0, 0, 0, 0, 0});
    const std::string text = lensProfileText(profile);
    LensProfile* read = readLensProfileFromMemory(text.data(), text.size());
    ASSERT_NE(read, nullptr) << text;
    // The reader takes # as the start of a comment, so the name ends there; the blank before it
    // stays. Leading blanks, as in the lens name, survive too.
    EXPECT_STREQ(read->camera, "Body ");
    EXPECT_STREQ(read->lens, "  two blanks");
    EXPECT_EQ(read->model, profileModelDistortion);
    EXPECT_EQ(read->unit, profileUnitHalfLongestSide);
    ASSERT_EQ(read->entries.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const LensProfileEntry& a = profile.entries[i];
        const LensProfileEntry& b = read->entries[i];
        // Compares the bytes and not the values, so -0.0 read back as 0.0 would fail.
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i << "\n" << text;
    }
    releaseLensProfile(read);
}

}  // namespace
}  // namespace maridex::editor
