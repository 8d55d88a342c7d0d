// The parameter block's defaults, its code tables, the reference width from the unit data and
// the document size, the effective centre, and the plug-in's message boxes.

#include "automation/automation_parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "automation/automation_messages.h"
#include "host/api/mx_events.h"
#include "tests/support/message_capture.h"

namespace maridex::automation {
namespace {

using test_support::MessageCapture;

// A block whose every byte is set, so that fields left alone show.
AutomationParameters scribbledBlock()
{
    // The block is filled through memset, so the type has to stay trivially copyable. With 0x5A in
    // every byte an int32 field reads 1515870810 and a double is a huge finite number, which
    // differs from every default checked below. It is also not a NaN, so a field left alone still
    // compares equal to its own copy.
    AutomationParameters parameters;
    std::memset(&parameters, 0x5A, sizeof parameters);
    return parameters;
}

// The test covers both halves of the contract: the run fields have to be overwritten, and the
// fields that outlive a run have to keep the scribble. A new field in the block belongs in one of
// the two groups.
TEST(AutomationDefaults, SetEveryRunFieldAndKeepUnitDataLimitAndSizes)
{
    AutomationParameters parameters = scribbledBlock();
    // The copy is taken before the call, because the kept fields have no value of their own to be
    // compared with, only the one they had.
    const AutomationParameters before = parameters;
    setDefaultParameters(parameters);

    EXPECT_EQ(parameters.interpolation, 1);
    EXPECT_EQ(parameters.lens.scale, 1.0);
    EXPECT_EQ(parameters.lens.xc, 0.0);
    EXPECT_EQ(parameters.lens.yc, 0.0);
    EXPECT_EQ(parameters.lens.k1, 0.0);
    EXPECT_EQ(parameters.lens.k2, 0.0);
    EXPECT_EQ(parameters.lens.k3, 0.0);
    EXPECT_EQ(parameters.lens.p1, 0.0);
    EXPECT_EQ(parameters.lens.p2, 0.0);
    EXPECT_EQ(parameters.lens.fisheyeRadius, 0.0);
    // The same 2.0 is what updateReferenceWidth gives when there is no usable unit data.
    EXPECT_EQ(parameters.lens.widthInUnits, 2.0);
    EXPECT_EQ(parameters.lens.orientation, 0);
    EXPECT_EQ(parameters.expandMode, expandFitInner);
    EXPECT_EQ(parameters.expandTop, 0);
    EXPECT_EQ(parameters.expandBottom, 0);
    EXPECT_EQ(parameters.expandLeft, 0);
    EXPECT_EQ(parameters.expandRight, 0);
    EXPECT_EQ(parameters.profileCentreX, 0.0);
    EXPECT_EQ(parameters.profileCentreY, 0.0);
    EXPECT_EQ(parameters.shiftRise, 0.0);
    EXPECT_EQ(parameters.shiftFall, 0.0);
    EXPECT_EQ(parameters.shiftLeft, 0.0);
    EXPECT_EQ(parameters.shiftRight, 0.0);
    EXPECT_EQ(parameters.crosshair, 1);

    // Kept from the last run, or set from the document by the caller.
    EXPECT_EQ(parameters.unitResolutionX, before.unitResolutionX);
    EXPECT_EQ(parameters.unitResolutionY, before.unitResolutionY);
    // Comparing the bytes asks for the identical bit pattern, which is stricter than comparing the
    // two doubles as numbers.
    EXPECT_EQ(std::memcmp(&parameters.unitPixelSize, &before.unitPixelSize, sizeof(double)), 0);
    EXPECT_EQ(parameters.sizeLimit, before.sizeLimit);
    EXPECT_EQ(parameters.documentWidth, before.documentWidth);
    EXPECT_EQ(parameters.documentHeight, before.documentHeight);
    EXPECT_EQ(parameters.lens.width, before.lens.width);
    EXPECT_EQ(parameters.lens.height, before.lens.height);
}

// The module block is shared by the whole process, so this holds only while no earlier test has
// written to it. The other tests here work on blocks of their own.
TEST(AutomationDefaults, TheModuleBlockStartsAtTheDefaults)
{
    const AutomationParameters& parameters = automationParameters();
    // Equal addresses show that each call hands out the same object and not a fresh copy.
    EXPECT_EQ(&parameters, &automationParameters());
    EXPECT_EQ(parameters.interpolation, 1);
    EXPECT_EQ(parameters.lens.scale, 1.0);
    EXPECT_EQ(parameters.lens.widthInUnits, 2.0);
    EXPECT_EQ(parameters.expandMode, expandFitInner);
    EXPECT_EQ(parameters.crosshair, 1);
    // setDefaultParameters leaves the unit data alone, so these zeros have to come from the
    // block's own initial state.
    EXPECT_EQ(parameters.unitResolutionX, 0);
    EXPECT_EQ(parameters.unitPixelSize, 0.0);
}

TEST(AutomationCodes, InterpolationBothWaysWithBicubicForTheRest)
{
    const struct {
        std::int32_t id;
        MxFourCC code;
    } table[] = {{0, MX_INTERPOLATION_BILINEAR}, {1, MX_INTERPOLATION_BICUBIC}, {3, MX_INTERPOLATION_LANCZOS6}, {4, MX_INTERPOLATION_LANCZOS8}, {5, MX_INTERPOLATION_LANCZOS12}};
    // Each row is checked in both directions, so an id that is written as a code reads back as the
    // same id. Id 2 is missing from the table because it has no code of its own.
    for (const auto& row : table) {
        EXPECT_EQ(interpolationCode(row.id), row.code) << row.id;
        EXPECT_EQ(interpolationFromCode(row.code), row.id) << row.id;
    }
    // The phase pattern is the filter's alone; unknown ids and codes mean Bicubic.
    for (const std::int32_t id : {2, 6, -1, 99})
        EXPECT_EQ(interpolationCode(id), MX_INTERPOLATION_BICUBIC) << id;
    // The code 'bili' differs from the published 'biLi' only in case. It has to give 1 and not 0,
    // so codes are matched exactly.
    for (const MxFourCC code : {MX_FOURCC('t', 'a', 'A', 'l'), MxFourCC{0}, MX_FOURCC('b', 'i', 'l', 'i')})
        EXPECT_EQ(interpolationFromCode(code), 1);
}

TEST(AutomationCodes, ExpandModeBothWaysWithFitInnerForTheRest)
{
    const struct {
        std::int32_t mode;
        MxFourCC code;
    } table[] = {{0, MX_EXPAND_NONE}, {1, MX_EXPAND_FIT_INNER}, {2, MX_EXPAND_FIT_OUTER}, {3, MX_EXPAND_CUSTOM}};
    // The numbers are written out here and not taken from the constants, so renumbering the modes
    // makes the test fail.
    for (const auto& row : table) {
        EXPECT_EQ(expandModeCode(row.mode), row.code) << row.mode;
        EXPECT_EQ(expandModeFromCode(row.code), row.mode) << row.mode;
    }
    // 4 is one past the last mode and -1 one before the first, so both ends of the range fall back
    // instead of reaching outside the table.
    EXPECT_EQ(expandModeCode(4), MX_EXPAND_FIT_INNER);
    EXPECT_EQ(expandModeCode(-1), MX_EXPAND_FIT_INNER);
    EXPECT_EQ(expandModeFromCode(MX_FOURCC('e', 'x', 'x', 'x')), expandFitInner);
    EXPECT_EQ(expandModeFromCode(0), expandFitInner);
}

TEST(AutomationCodes, OrientationWithTopNormalForTheRest)
{
    // The position in this list is the orientation number: 0 to 3 are the codes ending in N, and 4
    // to 7 the ones ending in M in the same order of sides.
    const char* codes[] = {"orTN", "orLN", "orBN", "orRN", "orTM", "orLM", "orBM", "orRM"};
    for (std::int32_t orientation = 0; orientation < 8; ++orientation) {
        const char* c = codes[orientation];
        EXPECT_EQ(orientationCode(orientation), MX_FOURCC(c[0], c[1], c[2], c[3])) << orientation;
    }
    // 8 is the first number past the list. Like -1 it gives the code of orientation 0.
    EXPECT_EQ(orientationCode(8), MX_FOURCC('o', 'r', 'T', 'N'));
    EXPECT_EQ(orientationCode(-1), MX_FOURCC('o', 'r', 'T', 'N'));
}

// One row of the table: the unit data and document size that go in, then the width, orientation
// and message that have to come out.
struct ReferenceWidthCase {
    const char* name;
    std::int32_t resolutionX;
    std::int32_t resolutionY;
    double pixelSize;
    std::int32_t width;
    std::int32_t height;
    double widthInUnits;
    std::int32_t orientation;
    const char* message;  // null: none; otherwise the unit data is cleared
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of the type. Without it a failing row would be printed as raw bytes.
void PrintTo(const ReferenceWidthCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReferenceWidth : public ::testing::TestWithParam<ReferenceWidthCase> {};

TEST_P(ReferenceWidth, FromUnitDataAndDocumentSize)
{
    const ReferenceWidthCase& c = GetParam();
    // The braces zero the fields that setDefaultParameters does not touch, such as the size limit.
    AutomationParameters parameters{};
    setDefaultParameters(parameters);
    parameters.unitResolutionX = c.resolutionX;
    parameters.unitResolutionY = c.resolutionY;
    parameters.unitPixelSize = c.pixelSize;
    parameters.documentWidth = c.width;
    parameters.documentHeight = c.height;
    // No row expects 7.0 or Bottom normal, so a call that leaves either field unwritten fails in
    // every row.
    parameters.lens.widthInUnits = 7.0;
    parameters.lens.orientation = orientationBottomNormal;

    MessageCapture messages;
    updateReferenceWidth(parameters);

    // The millimetre widths are products such as 600 * 0.05, so a few units in the last place are
    // allowed.
    EXPECT_DOUBLE_EQ(parameters.lens.widthInUnits, c.widthInUnits);
    EXPECT_EQ(parameters.lens.orientation, c.orientation);
    if (c.message == nullptr) {
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_EQ(parameters.unitResolutionX, c.resolutionX);
        EXPECT_EQ(parameters.unitResolutionY, c.resolutionY);
        EXPECT_EQ(parameters.unitPixelSize, c.pixelSize);
    } else {
        // A fatal check, because the next lines index the first message.
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].caption, "Orvik Maridex");
        EXPECT_EQ(messages.shown[0].text, c.message);
        // All-zero unit data is the quiet case of the table, so clearing it means that the next
        // update does not show the same message again.
        EXPECT_EQ(parameters.unitResolutionX, 0);
        EXPECT_EQ(parameters.unitResolutionY, 0);
        EXPECT_EQ(parameters.unitPixelSize, 0.0);
    }
}

// Two rows share this text, since the message carries only the unit data and not the document
// size. %g prints the pixel size 0.0 as 0.
const char* const faulty600x400 = "Faulty resolution: xres=600 yres=400 psize=0";

// With usable unit data the width is a count times the pixel size: mm_wide_landscape takes the
// larger count, 600 * 0.05 = 30, and mm_wide_portrait the smaller, 400 * 0.05 = 20. Without it the
// width is 2.0 and the document's shape picks the orientation, 1 for a portrait and 0 otherwise. A
// single non-zero value is enough to count as present, and an infinite pixel size is refused
// although it is positive.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReferenceWidth,
    ::testing::Values(
        // Millimetres: the larger count for a landscape document, the smaller for a portrait
        // one, the y count for a square one; the orientation is always Top normal.
        ReferenceWidthCase{"mm_wide_landscape", 600, 400, 0.05, 600, 400, 30.0, 0, nullptr},
        ReferenceWidthCase{"mm_wide_portrait", 600, 400, 0.05, 400, 600, 20.0, 0, nullptr},
        ReferenceWidthCase{"mm_wide_square", 600, 400, 0.05, 500, 500, 20.0, 0, nullptr},
        ReferenceWidthCase{"mm_tall_landscape", 400, 600, 0.05, 600, 400, 30.0, 0, nullptr},
        ReferenceWidthCase{"mm_tall_portrait", 400, 600, 0.05, 400, 600, 20.0, 0, nullptr},
        ReferenceWidthCase{"mm_tall_square", 400, 600, 0.05, 500, 500, 30.0, 0, nullptr},
        ReferenceWidthCase{"mm_square_sensor", 500, 500, 0.01, 400, 600, 5.0, 0, nullptr},
        // Half-longest-side units.
        ReferenceWidthCase{"units_portrait", 0, 0, 0.0, 400, 600, 2.0, 1, nullptr},
        ReferenceWidthCase{"units_square", 0, 0, 0.0, 600, 600, 2.0, 0, nullptr},
        ReferenceWidthCase{"units_landscape", 0, 0, 0.0, 600, 400, 2.0, 0, nullptr},
        // Unit data present but not all positive.
        ReferenceWidthCase{"faulty_no_pixel_size", 600, 400, 0.0, 600, 400, 2.0, 0, faulty600x400},
        ReferenceWidthCase{"faulty_portrait", 600, 400, 0.0, 400, 600, 2.0, 1, faulty600x400},
        ReferenceWidthCase{"faulty_negative", -600, 400, 0.05, 600, 400, 2.0, 0,
                           "Faulty resolution: xres=-600 yres=400 psize=0.05"},
        ReferenceWidthCase{"faulty_infinite_pixel_size", 600, 400, HUGE_VAL, 600, 400, 2.0, 0,
                           "Faulty resolution: xres=600 yres=400 psize=inf"},
        ReferenceWidthCase{"faulty_only_pixel_size", 0, 0, 0.0125, 600, 400, 2.0, 0,
                           "Faulty resolution: xres=0 yres=0 psize=0.0125"}),
    [](const ::testing::TestParamInfo<ReferenceWidthCase>& row) { return std::string(row.param.name); });

TEST(EffectiveCentre, IsTheProfileCentreMovedByTheShifts)
{
    AutomationParameters parameters{};
    setDefaultParameters(parameters);
    parameters.profileCentreX = 0.1;
    parameters.shiftLeft = 0.02;
    parameters.shiftRight = 0.05;
    parameters.profileCentreY = 0.0;
    parameters.shiftRise = 0.1;
    parameters.shiftFall = 0.0;
    updateEffectiveCentre(parameters);
    // Left adds and right subtracts: 0.1 + 0.02 - 0.05 = 0.07. Rise and fall act on y in the same
    // way.
    EXPECT_DOUBLE_EQ(parameters.lens.xc, 0.07);
    EXPECT_DOUBLE_EQ(parameters.lens.yc, 0.1);

    // The second update starts again from the profile centre: 0.0 + 0.1 - 0.25 = -0.15. Adding to
    // the earlier result of 0.1 would give -0.05, so repeated updates do not pile up.
    parameters.shiftFall = 0.25;
    updateEffectiveCentre(parameters);
    EXPECT_DOUBLE_EQ(parameters.lens.yc, -0.15);
    EXPECT_EQ(parameters.profileCentreX, 0.1) << "the profile centre itself stays";
}

TEST(AutomationMessages, CarryTheCaptionAndAreCutAt512Characters)
{
    MessageCapture messages;
    automationMessages.show("Faulty resolution: xres=%d yres=%d psize=%g", 1, 2, 0.5);
    // 600 characters are well past the limit, so a cut has to take place.
    const std::string longText(600, 'x');
    automationMessages.show("%s", longText.c_str());
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].caption, "Orvik Maridex");
    EXPECT_EQ(messages.shown[0].text, "Faulty resolution: xres=1 yres=2 psize=0.5");
    // The first 512 characters are kept, and nothing is added to mark the cut.
    EXPECT_EQ(messages.shown[1].text, std::string(512, 'x'));
}

}  // namespace
}  // namespace maridex::automation
