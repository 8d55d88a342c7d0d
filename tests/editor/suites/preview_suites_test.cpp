// The suites behind the preview: area-averaged channel reads into plug-in memory with their
// refusals, conversions to monitor RGB for every colour space, the suite tables as a plug-in calls
// them, and choosing the targeted channels by name or number.

#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "editor/suites/channel_ports_suite.h"
#include "editor/suites/color_space_suite.h"
#include "editor/host/document_channels.h"
#include "editor/host/host_services.h"
#include "tests/support/documents.h"

namespace maridex::editor {
namespace {

using test_support::shapedDocument;

// Reads channel `channel` of the whole document scaled to width x height, one byte per sample.
std::vector<std::uint8_t> readScaled(const Document& document, std::int32_t channel, std::int32_t width,
                                     std::int32_t height)
{
    // The 0xEE filling makes a sample the read leaves out stand out in the comparison, where a
    // zero could pass for a black pixel.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width * height), 0xEE);
    // Tightly packed: the fields are data, bits per row, bits per pixel step, bit offset, sample
    // depth and size in bytes, so a row of 3 samples takes 24 bits with no padding.
    MxPixelMemory memory{bytes.data(), 8 * width, 8, 0, 8, bytes.size()};
    // Rectangles run top, left, bottom, right, so height comes before width; swapping them goes
    // unnoticed with square sizes only.
    const MxRect32 area{0, 0, height, width};
    // The scaling maps the source rectangle onto the destination one. Using the same rectangle as
    // destination and as area asks for the whole scaled image at once.
    const MxScaling scaling{{0, 0, document.height, document.width}, area};
    EXPECT_EQ(readScaledChannel(document, channel, &area, &memory, &scaling), mxNoError);
    return bytes;
}

// One row scaled horizontally only; source and result are both one pixel high, so the vertical
// weights play no part in the expected values.
struct AveragingCase {
    const char* name;
    std::vector<std::uint32_t> row;  // one row of source samples
    std::int32_t width;              // scaled to this many columns
    std::vector<std::uint8_t> expected;
};

TEST(AreaAveraging, WeighsPartlyCoveredPixelsByTheCoveredPart)
{
    // An output pixel spans source width / output width source pixels and takes each by the part
    // it covers. Halving gives (10 + 20) / 2 = 15 and (30 + 50) / 2 = 40; seven onto one gives 28
    // / 7 = 4; {0, 1} onto one gives 0.5, which must become 1.
    const AveragingCase cases[] = {
        {"halving", {10, 20, 30, 50}, 2, {15, 40}},
        {"three onto two", {0, 90, 255}, 2, {30, 200}},       // (2*0 + 90) / 3, (90 + 2*255) / 3
        {"rounds half up", {0, 1}, 1, {1}},
        {"to one pixel", {1, 2, 3, 4, 5, 6, 7}, 1, {4}},
        {"enlarging repeats", {10, 200}, 4, {10, 10, 200, 200}},
        {"two onto three", {0, 90}, 3, {0, 45, 90}},          // the middle covers half of each
        {"unchanged", {3, 1, 4}, 3, {3, 1, 4}},
    };
    for (const AveragingCase& c : cases) {
        Document document = shapedDocument(ImageMode::grey, 8, static_cast<std::int32_t>(c.row.size()), 1);
        for (std::size_t x = 0; x < c.row.size(); ++x)
            document.setSample(static_cast<std::int32_t>(x), 0, 0, c.row[x]);
        EXPECT_EQ(readScaled(document, 0, c.width, 1), c.expected) << c.name;
    }
}

TEST(AreaAveraging, AveragesBlocksInBothDirectionsAndKeepsFlatChannelsFlat)
{
    Document document = shapedDocument(ImageMode::rgb, 8, 4, 4);
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 4; ++x) {
            // The largest value is 3 * 10 + 3 * 40 = 150, so nothing clips at 8 bits, and the
            // different steps for x and y would show a swap of the axes. The first block averages
            // to 5 + 20 = 25.
            document.setSample(x, y, 0, static_cast<std::uint32_t>(x * 10 + y * 40));
            document.setSample(x, y, 1, 77);
        }
    // Each 2x2 block: (x0*10 + x1*10) / 2 + (y0*40 + y1*40) / 2.
    EXPECT_EQ(readScaled(document, 0, 2, 2), (std::vector<std::uint8_t>{25, 45, 105, 125}));
    // None of these sizes divides 4 x 4 evenly in both directions, so the weights are fractional.
    // They must still sum to exactly one whole pixel: any loss in rounding would turn 77 into a
    // neighbouring value.
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{3, 3}, {1, 7}, {9, 2}})
        EXPECT_EQ(readScaled(document, 1, width, height), std::vector<std::uint8_t>(width * height, 77))
            << width << " x " << height;
}

TEST(AreaAveraging, ConvertsBetweenEightAndSixteenBitsAndInvertsCmyk)
{
    // Full scale at 16 bits is 32768, not 65535. The middle sample becomes 16384 * 255 / 32768 =
    // 127.5 and rounds up to 128.
    Document deep = shapedDocument(ImageMode::grey, 16, 3, 1);
    deep.setSample(0, 0, 0, 32768);
    deep.setSample(1, 0, 0, 16384);
    deep.setSample(2, 0, 0, 0);
    EXPECT_EQ(readScaled(deep, 0, 3, 1), (std::vector<std::uint8_t>{255, 128, 0}));

    // The other way, 51 * 32768 / 255 = 6553.6 rounds to 6554. Cutting off the fraction would give
    // 6553.
    Document shallow = shapedDocument(ImageMode::grey, 8, 2, 1);
    shallow.setSample(0, 0, 0, 255);
    shallow.setSample(1, 0, 0, 51);
    std::array<std::uint16_t, 2> wide{};
    // Two 16-bit samples make a row of 32 bits, while the last field counts bytes: 4 here.
    MxPixelMemory memory{wide.data(), 32, 16, 0, 16, sizeof wide};
    const MxRect32 area{0, 0, 1, 2};
    // Without a scaling the area is taken in document coordinates, one source pixel for each
    // sample written.
    ASSERT_EQ(readScaledChannel(shallow, 0, &area, &memory, nullptr), mxNoError);
    EXPECT_EQ(wide, (std::array<std::uint16_t, 2>{32768, 6554}));

    // The document stores the amount of ink, but a CMYK channel is read out inverted: 0 becomes
    // 255 and 200 becomes 255 - 200 = 55. The grey channels above come through uninverted.
    Document cmyk = shapedDocument(ImageMode::cmyk, 8, 2, 1);
    cmyk.setSample(0, 0, 3, 0);    // no black ink
    cmyk.setSample(1, 0, 3, 200);
    EXPECT_EQ(readScaled(cmyk, 3, 2, 1), (std::vector<std::uint8_t>{255, 55}));
}

TEST(AreaAveraging, WritesAnAreaIntoItsPlaceOfAnInterleavedLayout)
{
    Document document = shapedDocument(ImageMode::grey, 8, 4, 4);
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 4; ++x)
            document.setSample(x, y, 0, static_cast<std::uint32_t>(10 * y + x));
    // The lower right 2 x 1 of the unscaled document into byte 2 of 4-byte pixels.
    std::vector<std::uint8_t> pixels(8, 0xEE);
    // Rows of 64 bits hold two 32-bit pixels; the offset of 16 bits selects byte 2 of each, and
    // the depth of 8 limits the write to that one byte.
    MxPixelMemory memory{pixels.data(), 64, 32, 16, 8, pixels.size()};
    // Row 3, columns 2 and 3, whose samples are 32 and 33. The area's top left corner lands at the
    // start of the memory, not at the place it has in the document, so 8 bytes are enough.
    const MxRect32 area{3, 2, 4, 4};
    ASSERT_EQ(readScaledChannel(document, 0, &area, &memory, nullptr), mxNoError);
    // The bytes still at 0xEE belong to other channels of the interleaved pixels and must survive
    // the write.
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{0xEE, 0xEE, 32, 0xEE, 0xEE, 0xEE, 33, 0xEE}));
}

TEST(AreaAveraging, RefusesRectanglesAndLayoutsThatDoNotFitAndWritesNothing)
{
    const Document document = shapedDocument(ImageMode::rgb, 8, 8, 6);
    // The layout fields stand here as offset, step, row, whereas MxPixelMemory takes row, step,
    // offset; the loop below reorders them by name.
    struct Case {
        const char* name;
        MxRect32 area;
        MxRect32 source;
        MxRect32 destination;
        std::int32_t bitOffset;
        std::int32_t colBits;
        std::int32_t rowBits;
        std::int32_t depth;
        std::uint64_t byteCount;
        bool nullData;
        std::int32_t channel;
    };
    // The memory fits a 4 x 3 area of 4-byte pixels exactly: 48 bytes.
    const MxRect32 whole{0, 0, 6, 8};
    const MxRect32 small{0, 0, 3, 4};
    // The short memory needs the offset of 24 to be too short: the last sample then sits at byte 2
    // * 16 + 3 * 4 + 3 = 47 and needs 48 bytes. With offset 0 it would sit at byte 44, and 47
    // bytes would do. Channel 3 is refused because an RGB document without extra channels ends at
    // channel 2.
    const Case cases[] = {
        {"area outside the destination", {0, 0, 3, 5}, whole, small, 0, 32, 128, 8, 48, false, 0},
        {"source outside the document", small, {0, 0, 7, 8}, small, 0, 32, 128, 8, 48, false, 0},
        {"empty source", small, {2, 2, 2, 6}, small, 0, 32, 128, 8, 48, false, 0},
        {"empty area", {1, 1, 1, 3}, whole, small, 0, 32, 128, 8, 48, false, 0},
        {"one byte short", small, whole, small, 24, 32, 128, 8, 47, false, 0},
        {"offset past the pixel", small, whole, small, 32, 32, 128, 8, 48, false, 0},
        {"offset not a whole byte", small, whole, small, 4, 32, 128, 8, 48, false, 0},
        {"negative offset", small, whole, small, -8, 32, 128, 8, 48, false, 0},
        {"samples wider than the step", small, whole, small, 0, 8, 128, 16, 48, false, 0},
        {"twelve-bit samples", small, whole, small, 0, 32, 128, 12, 48, false, 0},
        {"negative rows", small, whole, small, 0, 32, -128, 8, 48, false, 0},
        {"no memory", small, whole, small, 0, 32, 128, 8, 48, true, 0},
        {"no such channel", small, whole, small, 0, 32, 128, 8, 48, false, 3},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> pixels(48, 0xEE);
        MxPixelMemory memory{c.nullData ? nullptr : pixels.data(), c.rowBits, c.colBits, c.bitOffset, c.depth,
                             c.byteCount};
        const MxScaling scaling{c.source, c.destination};
        EXPECT_EQ(readScaledChannel(document, c.channel, &c.area, &memory, &scaling), mxBadParameters) << c.name;
        // A refusal has to come before the first write, so a plug-in never finds its memory half
        // filled. For the null data case this holds trivially, as the vector is not passed at all.
        EXPECT_EQ(pixels, std::vector<std::uint8_t>(48, 0xEE)) << c.name;
    }
    // The same layout with the last byte in reach is accepted.
    std::vector<std::uint8_t> pixels(48, 0xEE);
    MxPixelMemory memory{pixels.data(), 128, 32, 24, 8, 48};
    const MxScaling scaling{whole, small};
    EXPECT_EQ(readScaledChannel(document, 2, &small, &memory, &scaling), mxNoError);
}

// Converts a single four-byte pixel. Spaces with up to three components leave the first byte
// unused, and CMYK fills all four. The result is 0, R, G, B; since out starts as 0xEE, the check
// of out[0] proves that the leading byte is written as well.
std::array<std::uint8_t, 3> convertOne(std::int16_t space, std::array<std::uint8_t, 4> pixel,
                                       const std::vector<std::uint8_t>& profile = {})
{
    std::array<std::uint8_t, 4> out{0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(convertToMonitorRGB(space, pixel.data(), out.data(), 1, profile), mxNoError);
    EXPECT_EQ(out[0], 0);
    return {out[1], out[2], out[3]};
}

struct ColourCase {
    const char* name;
    std::int16_t space;
    std::array<std::uint8_t, 4> pixel;
    std::array<std::uint8_t, 3> rgb;
    // Largest allowed difference for each component; 0 demands the exact byte.
    int tolerance;
};

TEST(MonitorRGB, KnownColoursOfEverySpace)
{
    // Hue spreads the full circle over 0 to 255, so green at 120 degrees is 255 / 3 = 85 and blue
    // is 170. An HSL lightness of 128 lies just above one half: red comes out as about (255, 1,
    // 1), hence its tolerance of 1. The 9 in the rgb case and the hue of 200 at zero saturation
    // must have no effect.
    const ColourCase cases[] = {
        {"grey", mxColorSpaceGray, {0, 0, 0, 93}, {93, 93, 93}, 0},
        {"rgb", mxColorSpaceRGB, {9, 10, 20, 30}, {10, 20, 30}, 0},
        {"hsb red", mxColorSpaceHSB, {0, 0, 255, 255}, {255, 0, 0}, 0},
        {"hsb green", mxColorSpaceHSB, {0, 85, 255, 255}, {0, 255, 0}, 0},
        {"hsb blue", mxColorSpaceHSB, {0, 170, 255, 255}, {0, 0, 255}, 0},
        {"hsb dark red", mxColorSpaceHSB, {0, 0, 255, 128}, {128, 0, 0}, 0},
        {"hsb grey", mxColorSpaceHSB, {0, 200, 0, 128}, {128, 128, 128}, 0},
        {"hsl red", mxColorSpaceHSL, {0, 0, 255, 128}, {255, 0, 0}, 1},
        {"hsl white", mxColorSpaceHSL, {0, 60, 255, 255}, {255, 255, 255}, 0},
        {"hsl pale green", mxColorSpaceHSL, {0, 85, 255, 191}, {127, 255, 127}, 1},
        // Lab: L 0..255 for 0..100, a and b offset by 128; D50 values of sRGB colours.
        {"lab white", mxColorSpaceLab, {0, 255, 128, 128}, {255, 255, 255}, 1},
        {"lab black", mxColorSpaceLab, {0, 0, 128, 128}, {0, 0, 0}, 1},
        {"lab mid grey", mxColorSpaceLab, {0, 128, 128, 128}, {119, 119, 119}, 2},
        // CMYK inverted, 255 for no ink, through the generic ink profile.
        {"cmyk paper", mxColorSpaceCMYK, {255, 255, 255, 255}, {255, 255, 255}, 2},
        {"cmyk black ink", mxColorSpaceCMYK, {255, 255, 255, 0}, {35, 31, 32}, 3},
        {"cmyk cyan ink", mxColorSpaceCMYK, {0, 255, 255, 255}, {0, 174, 239}, 3},
        {"cmyk magenta and yellow", mxColorSpaceCMYK, {255, 0, 0, 255}, {236, 0, 0}, 4},
    };
    for (const ColourCase& c : cases) {
        const std::array<std::uint8_t, 3> rgb = convertOne(c.space, c.pixel);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(rgb[i], c.rgb[i], c.tolerance) << c.name << ", component " << i;
    }
}

// The 8-bit Lab encoding of an sRGB colour, from the sRGB matrix adapted to D50.
std::array<std::uint8_t, 4> labOfSrgb(const std::array<int, 3>& rgb)
{
    // Undoes the sRGB transfer curve, because the matrix below holds only for linear light.
    const auto linear = [](int value) {
        const double v = value / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double r = linear(rgb[0]);
    const double g = linear(rgb[1]);
    const double b = linear(rgb[2]);
    // X and Z are divided by the D50 white point; Y needs no division because its white is 1. For
    // white all three come to about 1, which makes a and b zero.
    const double x = (0.4360747 * r + 0.3850649 * g + 0.1430804 * b) / 0.9642;
    const double y = 0.2225045 * r + 0.7168786 * g + 0.0606169 * b;
    const double z = (0.0139322 * r + 0.0971045 * g + 0.7141733 * b) / 0.8249;
    // The CIE curve: a cube root with a straight piece near black. Both meet at t = 216 / 24389,
    // where each gives 24 / 116, so there is no jump between them.
    const auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : t * 24389.0 / 27.0 / 116.0 + 16.0 / 116.0; };
    const double lightness = 116.0 * f(y) - 16.0;
    const double a = 500.0 * (f(x) - f(y));
    const double bb = 200.0 * (f(y) - f(z));
    // Clamping comes before the cast, since a value outside 0 to 255 would otherwise wrap into an
    // unrelated byte.
    const auto byte = [](double value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0))); };
    // L is stretched from 0..100 to 0..255, and a and b are shifted by 128 to make room for
    // negative values. White becomes 0, 255, 128, 128.
    return {0, byte(lightness * 255.0 / 100.0), byte(a + 128.0), byte(bb + 128.0)};
}

TEST(MonitorRGB, LabColoursComeBackAsTheSrgbColoursTheyDescribe)
{
    const std::array<int, 3> colours[] = {{200, 120, 60}, {60, 140, 200}, {90, 160, 90}, {180, 60, 150}, {240, 230, 140}};
    for (const auto& colour : colours) {
        // The expected colour comes from the formulas above and not from the colour library, so an
        // error in the conversion's white point or encoding cannot cancel itself out. The
        // tolerance leaves room for rounding to bytes on the way in and out.
        const std::array<std::uint8_t, 3> rgb = convertOne(mxColorSpaceLab, labOfSrgb(colour));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(rgb[i], colour[i], 3) << colour[0] << "," << colour[1] << "," << colour[2] << " component " << i;
    }
}

TEST(MonitorRGB, ConvertsWholeBatchesAndRefusesWhatItCannotConvert)
{
    std::vector<std::uint8_t> lab(4 * 300);
    for (std::size_t i = 0; i < 300; ++i) {
        // L restarts at 0 with pixel 256, so pixel 299 carries the L of pixel 43. The check of the
        // rise therefore ends at 255, and the last check compares these two pixels to show that
        // the end of the batch is converted too.
        lab[4 * i + 1] = static_cast<std::uint8_t>(i % 256);
        lab[4 * i + 2] = 128;
        lab[4 * i + 3] = 128;
    }
    std::vector<std::uint8_t> out(lab.size(), 0xEE);
    ASSERT_EQ(convertToMonitorRGB(mxColorSpaceLab, lab.data(), out.data(), 300), mxNoError);
    for (std::size_t i = 1; i < 256; ++i) {
        // Equal neighbours are allowed, because two adjacent L values may round to the same byte.
        EXPECT_GE(out[4 * i + 1], out[4 * (i - 1) + 1]) << "lightness rises with L, pixel " << i;
        EXPECT_NEAR(out[4 * i + 1], out[4 * i + 3], 1) << "neutral Lab is neutral RGB, pixel " << i;
    }
    EXPECT_EQ(out[4 * 299 + 1], out[4 * 43 + 1]);

    std::uint8_t pixel[4] = {};
    EXPECT_EQ(convertToMonitorRGB(6, pixel, pixel, 1), mxBadParameters);
    EXPECT_EQ(convertToMonitorRGB(-1, pixel, pixel, 1), mxBadParameters);
    EXPECT_EQ(convertToMonitorRGB(mxColorSpaceCMYK, nullptr, pixel, 1), mxBadParameters);
    // Null pointers are accepted when there are no pixels to convert; the same null source with a
    // count of 1 is refused just above.
    EXPECT_EQ(convertToMonitorRGB(mxColorSpaceCMYK, nullptr, nullptr, 0), mxNoError);
}

// Called by LittleCMS for each node of the table. It ignores the ink amounts and writes L 50, a 0,
// b 0; returning 0 instead of 1 would stop the sampling.
cmsInt32Number everythingMidGrey(const cmsUInt16Number[], cmsUInt16Number out[], void*)
{
    const cmsCIELab grey{50.0, 0.0, 0.0};
    cmsFloat2LabEncoded(out, &grey);
    return 1;
}

// An ICC profile in which every CMYK colour is the mid grey of Lab.
std::vector<std::uint8_t> midGreyCmykProfile()
{
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    // The version affects how the table is stored and how Lab is encoded in it.
    // cmsFloat2LabEncoded writes the version 4 encoding, so an older version here would not match
    // the callback.
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    // Two grid points on each of the four ink axes make 16 nodes, the coarsest grid possible. It
    // loses nothing, as all nodes hold the same colour.
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, 2, 4, 3, nullptr);
    cmsStageSampleCLut16bit(table, everythingMidGrey, nullptr, 0);
    // A stored table needs curves on both sides; these leave values as they are.
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    // Inserting a stage hands it to the pipeline, so the table needs no release of its own;
    // cmsPipelineFree below releases it with the curves.
    cmsPipelineInsertStage(pipeline, cmsAT_END, table);
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    // Writing a tag stores a copy in the profile, which is why the pipeline can be freed before
    // the profile is saved.
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipelineFree(pipeline);
    cmsUInt32Number size = 0;
    // With a null buffer the call only reports the size needed; the second call fills the vector
    // allocated to that size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

TEST(MonitorRGB, CmykTakesTheDocumentsOwnProfileWhenItIsOne)
{
    const std::vector<std::uint8_t> profile = midGreyCmykProfile();
    ASSERT_FALSE(profile.empty());
    // No ink at all gives about 255 with the generic inks but L 50, about 119 in sRGB, with this
    // profile. The result thus tells which of the two was used.
    const std::array<std::uint8_t, 3> grey = convertOne(mxColorSpaceCMYK, {255, 255, 255, 255}, profile);
    for (const std::uint8_t component : grey)
        EXPECT_NEAR(component, 119, 2);

    // A profile that is not a CMYK one, and bytes that are no profile, leave the generic inks.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(srgb, nullptr, &size);
    std::vector<std::uint8_t> srgbBytes(size);
    cmsSaveProfileToMem(srgb, srgbBytes.data(), &size);
    cmsCloseProfile(srgb);
    // The first is a valid profile for the wrong colour space, the second cannot be parsed.
    // Neither may make the conversion fail: convertOne still expects mxNoError.
    for (const std::vector<std::uint8_t>& other : {srgbBytes, std::vector<std::uint8_t>{1, 2, 3}}) {
        const std::array<std::uint8_t, 3> paper = convertOne(mxColorSpaceCMYK, {255, 255, 255, 255}, other);
        for (const std::uint8_t component : paper)
            EXPECT_NEAR(component, 255, 2);
    }
}

// Sets up a 2 x 1 RGB document with one port for each colour channel, so that the tests can call
// the suites through their function tables as a plug-in does.
class PreviewSuites : public ::testing::Test {
protected:
    PreviewSuites()
    {
        initialiseHostServices(services);
        ports[0].channel = 0;
        ports[1].channel = 1;
        ports[2].channel = 2;
        services.targetDocument = &document;
        services.channelPorts = ports;
        services.channelPortCount = 3;
        // Only the green channel gets these values, 100 and 101, so a read through port 1 can be
        // told from one that picks the wrong channel or column.
        for (std::int32_t x = 0; x < 2; ++x)
            document.setSample(x, 0, 1, 100u + static_cast<std::uint32_t>(x));
    }

    // The cast from void is unchecked: Suite has to be the type belonging to this name and
    // version. A failed EXPECT does not end the test, so callers check for null before they use
    // the table.
    template <class Suite>
    const Suite* acquire(const char* name, std::int32_t version)
    {
        const void* table = nullptr;
        EXPECT_EQ(services.basicSuite.acquireSuite(name, version, &table), mxNoError) << name;
        return static_cast<const Suite*>(table);
    }

    Document document = shapedDocument(ImageMode::rgb, 8, 2, 1);
    MxChannelPortRecord ports[3]{};
    HostServices services;
    // Built from services, so it has to be declared after it; members are also destroyed in
    // reverse order, which ends this one while services still exists.
    ActiveHostServices active{services};
};

TEST_F(PreviewSuites, ChannelPortsAnswerOnlyForTheTargetDocumentsPorts)
{
    const auto* suite = acquire<MxChannelPortsSuite3>(MX_CHANNEL_PORTS_SUITE_NAME, MX_CHANNEL_PORTS_SUITE_VERSION);
    ASSERT_NE(suite, nullptr);
    std::uint8_t canRead = 0;
    EXPECT_EQ(suite->canRead(&ports[1], &canRead), mxNoError);
    EXPECT_EQ(canRead, 1);
    // This record lies outside services.channelPorts and is refused although channel 1 exists: a
    // port counts by being one of the registered records. The refusal must also reset canRead,
    // which still holds 1 from the call before.
    MxChannelPortRecord madeUp{1};
    EXPECT_EQ(suite->canRead(&madeUp, &canRead), MX_CODE_BAD_CHANNEL_PORT);
    EXPECT_EQ(canRead, 0);

    std::uint8_t pixels[2] = {};
    const MxPixelMemory memory{pixels, 16, 8, 0, 8, sizeof pixels};
    const MxRect32 area{0, 0, 1, 2};
    EXPECT_EQ(suite->readScaledPixels(&madeUp, &area, &memory, nullptr), MX_CODE_BAD_CHANNEL_PORT);
    ASSERT_EQ(suite->readScaledPixels(&ports[1], &area, &memory, nullptr), mxNoError);
    EXPECT_EQ(pixels[0], 100);
    EXPECT_EQ(pixels[1], 101);

    // Clears the counts so that the successful read above is not included. The fault is set for
    // the second channel read: the next call still succeeds and the one after it returns the
    // injected code.
    resetFaultCounts(services.faults);
    services.faults.faults = {{FaultKind::channelRead, 2}};
    EXPECT_EQ(suite->readScaledPixels(&ports[1], &area, &memory, nullptr), mxNoError);
    EXPECT_EQ(suite->readScaledPixels(&ports[1], &area, &memory, nullptr), injectedChannelReadCode);

    // The ports stay registered, but without a target document even a genuine one is refused.
    services.targetDocument = nullptr;
    EXPECT_EQ(suite->canRead(&ports[1], &canRead), MX_CODE_BAD_CHANNEL_PORT);
}

TEST_F(PreviewSuites, ColourSpaceSuiteConvertsWithTheTargetDocumentAndLogsEveryCall)
{
    const auto* suite = acquire<MxColorSpaceSuite1>(MX_COLOR_SPACE_SUITE_NAME, MX_COLOR_SPACE_SUITE_VERSION);
    ASSERT_NE(suite, nullptr);
    std::uint8_t pixel[4] = {0, 1, 2, 3};
    std::uint8_t out[4] = {};
    EXPECT_EQ(suite->convert8ToMonitorRGB(mxColorSpaceRGB, pixel, out, 1), mxNoError);
    // An empty conversion succeeds and is logged too, with a count of 0; that is why two calls and
    // the counts {1, 0} are expected.
    EXPECT_EQ(suite->convert8ToMonitorRGB(mxColorSpaceRGB, pixel, out, 0), mxNoError);
    EXPECT_EQ(out[3], 3);
    EXPECT_EQ(services.colorConversions.calls, 2);
    EXPECT_EQ(services.colorConversions.counts, (std::vector<std::uint32_t>{1, 0}));
}

TEST(ChannelTargets, ChoosesColourChannelsByNameOrNumber)
{
    struct Case {
        ImageMode mode;
        const char* list;
        std::vector<bool> targeted;  // colour channels, then the one extra channel
    };
    // Names match in either case and in any order, spaces after a comma are skipped, and numbers
    // start at 1, so "Green, 3" targets green and blue. A repeated entry or a trailing comma
    // changes nothing.
    const Case cases[] = {
        {ImageMode::rgb, "red", {true, false, false, true}},
        {ImageMode::rgb, "Green, 3", {false, true, true, true}},
        {ImageMode::rgb, "1,1,", {true, false, false, true}},
        {ImageMode::cmyk, "black,CYAN", {true, false, false, true, true}},
        {ImageMode::lab, "lightness", {true, false, false, true}},
    };
    for (const Case& c : cases) {
        Document document = shapedDocument(c.mode, 8, 1, 1, 1);
        // The extra channel is targeted beforehand to show that choosing colour channels replaces
        // their flags only and leaves this one set.
        document.targeted.back() = true;
        std::string error;
        ASSERT_TRUE(targetChannels(document, c.list, error)) << c.list << ": " << error;
        EXPECT_EQ(document.targeted, c.targeted) << c.list;
    }
    // The document has four channels, but number 4 is the extra one and only colour channels can
    // be chosen, so both "4" and "alpha 1" are refused. A lone comma names no channel, unlike the
    // trailing comma accepted above.
    for (const char* bad : {"purple", "4", "0", "alpha 1", ",", ""}) {
        Document document = shapedDocument(ImageMode::rgb, 8, 1, 1, 1);
        const std::vector<bool> before = document.targeted;
        std::string error;
        EXPECT_FALSE(targetChannels(document, bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
        // A refused list must leave the earlier choice of channels as it was.
        EXPECT_EQ(document.targeted, before) << bad;
    }
}

}  // namespace
}  // namespace maridex::editor
