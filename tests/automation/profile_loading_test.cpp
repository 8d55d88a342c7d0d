// "Load Parameters" on the parameter block: what a profile hands over, what each failure leaves
// alone, and the messages shown.

#include "automation/profile_loading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/message_capture.h"
#include "tests/support/scratch_folder.h"

namespace maridex::automation {
namespace {

using test_support::MessageCapture;

// Nineteen lines: the magic line and two entries of nine. The line number expected for a bad value
// further down depends on this count, and all coefficients differ between the entries so that
// interpolation shows in each.
const char* const zoom24to70 =
    "# MRD\n"
    "focallength: 24\nxc: 0.02\nyc: -0.04\nk1: -0.08\nk2: 0.012\nk3: -0.002\np1: 0.001\np2: -0.003\nfish_r: 0.5\n"
    "focallength: 70\nxc: 0.06\nyc: 0.02\nk1: 0.02\nk2: -0.004\nk3: 0.001\np1: 0.003\np2: 0.001\nfish_r: 1.5\n";

// A landscape document with earlier values in every field that a load may change.
AutomationParameters loadedBefore()
{
    AutomationParameters parameters{};
    setDefaultParameters(parameters);
    parameters.documentWidth = 600;
    parameters.documentHeight = 400;
    parameters.lens.width = 600;
    parameters.lens.height = 400;
    // These coefficients differ from those in the profiles below, so a value that was wrongly kept
    // or wrongly replaced is noticed.
    parameters.lens.k1 = 0.5;
    parameters.lens.k2 = 0.25;
    parameters.lens.k3 = 0.125;
    parameters.lens.p1 = 0.0625;
    parameters.lens.p2 = 0.03125;
    parameters.lens.fisheyeRadius = 3.0;
    parameters.profileCentreX = 0.1;
    parameters.profileCentreY = 0.2;
    // The lens centre equals the profile centre, as it does after a load without shifts.
    parameters.lens.xc = 0.1;
    parameters.lens.yc = 0.2;
    return parameters;
}

// Compares field by field, so a failure names the field and padding bytes play no part. A field
// added to the block must be added here too, or the tests that expect no change will not cover it.
void expectSameBlock(const AutomationParameters& a, const AutomationParameters& b)
{
    EXPECT_EQ(a.interpolation, b.interpolation);
    EXPECT_EQ(a.lens.scale, b.lens.scale);
    EXPECT_EQ(a.lens.xc, b.lens.xc);
    EXPECT_EQ(a.lens.yc, b.lens.yc);
    EXPECT_EQ(a.lens.k1, b.lens.k1);
    EXPECT_EQ(a.lens.k2, b.lens.k2);
    EXPECT_EQ(a.lens.k3, b.lens.k3);
    EXPECT_EQ(a.lens.p1, b.lens.p1);
    EXPECT_EQ(a.lens.p2, b.lens.p2);
    EXPECT_EQ(a.lens.fisheyeRadius, b.lens.fisheyeRadius);
    EXPECT_EQ(a.lens.widthInUnits, b.lens.widthInUnits);
    EXPECT_EQ(a.lens.orientation, b.lens.orientation);
    EXPECT_EQ(a.lens.width, b.lens.width);
    EXPECT_EQ(a.lens.height, b.lens.height);
    EXPECT_EQ(a.expandMode, b.expandMode);
    EXPECT_EQ(a.sizeLimit, b.sizeLimit);
    EXPECT_EQ(a.expandTop, b.expandTop);
    EXPECT_EQ(a.expandBottom, b.expandBottom);
    EXPECT_EQ(a.expandLeft, b.expandLeft);
    EXPECT_EQ(a.expandRight, b.expandRight);
    EXPECT_EQ(a.profileCentreX, b.profileCentreX);
    EXPECT_EQ(a.profileCentreY, b.profileCentreY);
    EXPECT_EQ(a.shiftRise, b.shiftRise);
    EXPECT_EQ(a.shiftFall, b.shiftFall);
    EXPECT_EQ(a.shiftLeft, b.shiftLeft);
    EXPECT_EQ(a.shiftRight, b.shiftRight);
    EXPECT_EQ(a.unitResolutionX, b.unitResolutionX);
    EXPECT_EQ(a.unitResolutionY, b.unitResolutionY);
    EXPECT_EQ(a.unitPixelSize, b.unitPixelSize);
    EXPECT_EQ(a.documentWidth, b.documentWidth);
    EXPECT_EQ(a.documentHeight, b.documentHeight);
    EXPECT_EQ(a.crosshair, b.crosshair);
}

class ProfileLoading : public ::testing::Test {
protected:

    std::string write(const std::string& text)
    {
        // The counter gives each profile its own name, so one test can hold several at once.
        const std::filesystem::path path = folder_.path() / ("profile" + std::to_string(files_++) + ".mrd");
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is used. Binary mode keeps the line ends as written.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // Loads and returns the one message shown, or "" when there was none.
    std::string load(AutomationParameters& parameters, const std::string& path, double focalLength)
    {
        // Captures for this one load only, so messages of earlier loads in the same test are not
        // counted.
        MessageCapture capture;
        loadLensProfile(parameters, path.c_str(), focalLength);
        EXPECT_LE(capture.shown.size(), 1u);
        if (capture.shown.empty()) return "";
        EXPECT_EQ(capture.shown[0].caption, "Orvik Maridex");
        return capture.shown[0].text;
    }

    const test_support::ScratchFolder folder_;
    int files_ = 0;
};

TEST_F(ProfileLoading, FilesWithoutAProfileChangeNothing)
{
    struct Case {
        const char* name;
        std::string contents;  // empty: no file at all
        const char* message;
    };
    const Case cases[] = {
        {"missing file", "", "Could not open file: "},
        {"no magic line", "MRD\nunit: mm\nfocallength: 50\n", "Could not open file: "},
        {"no entries", "# MRD\nunit: mm\npixelsize: 0.005\nxresolution: 600\nyresolution: 400\nk1: 0.3\n",
         "No focal lengths defined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The absent file is never written; its path is still needed, because the message has to
        // name it.
        const std::string path = c.contents.empty() ? folder_ / "absent.mrd" : write(c.contents);
        AutomationParameters parameters = loadedBefore();
        parameters.unitResolutionX = 3;  // present but faulty: a reference-width update would clear it
        const AutomationParameters before = parameters;
        std::string expected = c.message;
        // Only the messages about opening a file end with the path; the one about focal lengths
        // stands alone.
        if (expected == "Could not open file: ") expected += path;
        EXPECT_EQ(load(parameters, path, 50.0), expected);
        expectSameBlock(parameters, before);
    }
}

TEST_F(ProfileLoading, AFixedLensLoadsWithoutAFocalLength)
{
    // The single entry makes this a fixed lens, so the focal length of 0 passed below is accepted,
    // though a zoom refuses it.
    const std::string path = write("# MRD\nfocallength: 0\nxc: 0.1\nyc: 0\nk1: -0.05\nk3: 0.01\nfish_r: 2\n");
    AutomationParameters parameters = loadedBefore();
    parameters.shiftLeft = 0.02;
    parameters.shiftRight = 0.05;
    parameters.shiftRise = 0.1;
    EXPECT_EQ(load(parameters, path, 0.0), "");
    EXPECT_EQ(parameters.lens.k1, -0.05);
    // The profile has no k2, p1 or p2. They become 0 instead of keeping the values of the earlier
    // load.
    EXPECT_EQ(parameters.lens.k2, 0.0);
    EXPECT_EQ(parameters.lens.k3, 0.01);
    EXPECT_EQ(parameters.lens.p1, 0.0);
    EXPECT_EQ(parameters.lens.p2, 0.0);
    EXPECT_EQ(parameters.lens.fisheyeRadius, 2.0);
    // The profile's centre is stored as read, without the shifts, while the lens centre below
    // includes them.
    EXPECT_EQ(parameters.profileCentreX, 0.1);
    EXPECT_EQ(parameters.profileCentreY, 0.0);
    // 0.1 from the profile plus the left shift of 0.02 less the right shift of 0.05 gives 0.07.
    // Vertically, 0 plus the rise of 0.1 gives 0.1.
    EXPECT_DOUBLE_EQ(parameters.lens.xc, 0.07);
    EXPECT_DOUBLE_EQ(parameters.lens.yc, 0.1);
    // In half-longest-side units the longest side, here the width of 600, measures 2.
    EXPECT_EQ(parameters.lens.widthInUnits, 2.0);
    EXPECT_EQ(parameters.lens.orientation, orientationTopNormal);
}

TEST_F(ProfileLoading, AZoomLensInterpolatesForTheFocalLength)
{
    const std::string path = write(zoom24to70);
    AutomationParameters atWide = loadedBefore();
    EXPECT_EQ(load(atWide, path, 24.0), "");
    // At either end of the range the entry's own values must come out exactly, hence the
    // comparison without tolerance.
    EXPECT_EQ(atWide.lens.k1, -0.08);
    EXPECT_EQ(atWide.lens.p2, -0.003);
    EXPECT_EQ(atWide.lens.fisheyeRadius, 0.5);
    EXPECT_EQ(atWide.lens.xc, 0.02);
    EXPECT_EQ(atWide.lens.yc, -0.04);

    AutomationParameters atTele = loadedBefore();
    EXPECT_EQ(load(atTele, path, 70.0), "");
    EXPECT_EQ(atTele.lens.k1, 0.02);
    EXPECT_EQ(atTele.lens.k2, -0.004);
    EXPECT_EQ(atTele.profileCentreX, 0.06);

    // 47 lies halfway between 24 and 70, so each expected value is the mean of the two entries:
    // for k1, (-0.08 + 0.02) / 2 = -0.03. The tolerant comparison allows for rounding in the last
    // bits.
    AutomationParameters between = loadedBefore();
    EXPECT_EQ(load(between, path, 47.0), "");
    EXPECT_DOUBLE_EQ(between.lens.k1, -0.03);
    EXPECT_DOUBLE_EQ(between.lens.k2, 0.004);
    EXPECT_DOUBLE_EQ(between.lens.k3, -0.0005);
    EXPECT_DOUBLE_EQ(between.lens.p1, 0.002);
    EXPECT_DOUBLE_EQ(between.lens.p2, -0.001);
    EXPECT_DOUBLE_EQ(between.lens.fisheyeRadius, 1.0);
    EXPECT_DOUBLE_EQ(between.profileCentreX, 0.04);
    EXPECT_DOUBLE_EQ(between.profileCentreY, -0.01);
    EXPECT_DOUBLE_EQ(between.lens.xc, 0.04);
    EXPECT_DOUBLE_EQ(between.lens.yc, -0.01);
}

TEST_F(ProfileLoading, FocalLengthsTheZoomCannotServeChangeNothing)
{
    // A half-side profile loaded before, then a millimetre zoom that refuses the focal length:
    // its unit data must not be mixed with the earlier coefficients.
    const std::string path = write(std::string(zoom24to70) +
                                   "unit: mm\npixelsize: 0.05\nxresolution: 600\nyresolution: 400\n");
    struct Case {
        double focalLength;
        const char* message;
    };
    // Outside 24 to 70 the load is refused, not extrapolated or moved to the nearest entry. Zero
    // and negative values have a message of their own, although they are also below 24.
    const Case cases[] = {
        {20.0, "Loading zoom lens: focal length is smaller than 24"},
        {100.0, "Loading zoom lens: focal length is larger than 70"},
        {0.0, "Loading zoom lens: focal length is zero or smaller"},
        {-24.0, "Loading zoom lens: focal length is zero or smaller"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focalLength);
        AutomationParameters parameters = loadedBefore();
        parameters.documentWidth = 400;  // portrait: half-side units turn the camera to the left
        parameters.documentHeight = 600;
        // Brings width in units and orientation in line with the portrait size before the snapshot
        // is taken. Unit data leaking in from the refused landscape profile would then show as a
        // difference.
        updateReferenceWidth(parameters);
        const AutomationParameters before = parameters;
        EXPECT_EQ(load(parameters, path, c.focalLength), c.message);
        expectSameBlock(parameters, before);
    }
}

TEST_F(ProfileLoading, UnitDataFollowTheProfile)
{
    const std::string millimetres =
        write("# MRD\nunit: mm\npixelsize: 0.05\nxresolution: 600\nyresolution: 400\nfocallength: 35\nk1: 0.1\n");
    AutomationParameters parameters = loadedBefore();
    EXPECT_EQ(load(parameters, millimetres, 0.0), "");
    EXPECT_EQ(parameters.unitResolutionX, 600);
    EXPECT_EQ(parameters.unitResolutionY, 400);
    EXPECT_EQ(parameters.unitPixelSize, 0.05);
    // 600 pixels of 0.05 mm each make 30 mm.
    EXPECT_DOUBLE_EQ(parameters.lens.widthInUnits, 30.0);

    // Any other unit clears the unit data of the last load: no message, half-longest-side units.
    const std::string halfSide = write("# MRD\npixelsize: 0.05\nxresolution: 600\nfocallength: 35\nk1: 0.2\n");
    // Turning the document to portrait makes the orientation part of the result: it has to change
    // to left although the profile says nothing about it.
    parameters.documentWidth = 400;
    parameters.documentHeight = 600;
    EXPECT_EQ(load(parameters, halfSide, 0.0), "");
    EXPECT_EQ(parameters.unitResolutionX, 0);
    EXPECT_EQ(parameters.unitResolutionY, 0);
    EXPECT_EQ(parameters.unitPixelSize, 0.0);
    EXPECT_EQ(parameters.lens.widthInUnits, 2.0);
    EXPECT_EQ(parameters.lens.orientation, orientationLeftNormal);
    // Shows that the profile was really loaded and not merely the unit data cleared.
    EXPECT_EQ(parameters.lens.k1, 0.2);
}

// A millimetre profile without all of its pixel size and pixel counts above 0 would be read as
// half-longest-side units: it is refused and nothing changes.
TEST_F(ProfileLoading, MillimetreProfilesWithoutTheirResolutionChangeNothing)
{
    // The three ways to fall short: values left out, which read as 0, a pixel size of 0, and a
    // negative pixel count.
    const struct {
        const char* header;
        const char* message;
    } cases[] = {
        {"", "Faulty resolution: xres=0 yres=0 psize=0"},
        {"pixelsize: 0\nxresolution: 600\nyresolution: 400\n", "Faulty resolution: xres=600 yres=400 psize=0"},
        {"pixelsize: 0.05\nxresolution: 600\nyresolution: -4\n", "Faulty resolution: xres=600 yres=-4 psize=0.05"},
    };
    for (const auto& c : cases) {
        const std::string path = write(std::string("# MRD\nunit: mm\n") + c.header + "focallength: 35\nk1: 0.1\n");
        AutomationParameters parameters = loadedBefore();
        // Valid unit data from an earlier load, so clearing or partly replacing them would be
        // noticed.
        parameters.unitResolutionX = 300;
        parameters.unitResolutionY = 200;
        parameters.unitPixelSize = 0.1;
        const AutomationParameters before = parameters;
        const std::string message = load(parameters, path, 35.0);
        // Searching backwards from position 0 can only match at the start, so this tests how the
        // message begins.
        EXPECT_EQ(message.rfind(std::string(c.message) + ". A profile in mm needs", 0), 0u) << message;
        EXPECT_NE(message.find("nothing was loaded"), std::string::npos) << message;
        expectSameBlock(parameters, before);
    }
}

TEST_F(ProfileLoading, NumbersThatAreNotFiniteChangeNothing)
{
    // The last value is a plain number but beyond the range of a double, which ends near 1.8e308,
    // so it must be refused like the two spelled out.
    for (const char* value : {"nan", "inf", "-1e400"}) {
        const std::string path = write(std::string(zoom24to70) + "k2: " + value + "\n");
        AutomationParameters parameters = loadedBefore();
        const AutomationParameters before = parameters;
        EXPECT_EQ(load(parameters, path, 40.0),
                  path + ", line 20: the value of k2 is not a finite number; nothing was loaded")
            << value;
        expectSameBlock(parameters, before);
    }
}

TEST_F(ProfileLoading, PixelUnitsLoadLikeHalfLongestSide)
{
    const std::string pixel = write(std::string(zoom24to70) + "unit: pixel\n");
    const std::string halfSide = write(std::string(zoom24to70) + "unit: halflongestside\n");
    AutomationParameters fromPixel = loadedBefore();
    AutomationParameters fromHalfSide = loadedBefore();
    // A pixel size left from an earlier load; both units have to clear it, as checked below.
    fromPixel.unitPixelSize = 0.01;
    fromHalfSide.unitPixelSize = 0.01;
    // One capture spans both loads, so the count of 0 at the end covers the two of them.
    MessageCapture capture;
    loadLensProfile(fromPixel, pixel.c_str(), 40.0);
    loadLensProfile(fromHalfSide, halfSide.c_str(), 40.0);
    expectSameBlock(fromPixel, fromHalfSide);
    EXPECT_EQ(fromPixel.unitPixelSize, 0.0);
    EXPECT_EQ(capture.shown.size(), 0u);
}

}  // namespace
}  // namespace maridex::automation
