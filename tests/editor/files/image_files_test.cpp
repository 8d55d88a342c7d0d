// Reading and writing image files: round trips for every format, mode, depth and alpha that the
// editor holds, TIFF layouts and sample conventions, EXIF and ICC carried through, the 16-bit
// range, refusals with their messages, and writes that fail without leaving anything behind.
#include "editor/files/image_files.h"

#include "tests/support/image_test_support.h"
#include "tests/support/png_chunks.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <tuple>

#include <png.h>
#include <tiffio.h>
#include <zlib.h>

namespace maridex::editor {
namespace {

using namespace test_support;

// Drives readImageFile and writeImageFile from both ends. Most tests build a Document with
// patternDocument, write it and read it back, while others have raw helpers make or inspect the
// file directly, so that a mistake shared by reader and writer cannot cancel itself out. Tables of
// cases feed the parameterised tests, and small functions turn each case into its test name. Tests
// work in a ScratchFolder of their own, whose listing also shows whether a write left a stray
// file. samplesMatch judges pixels, exactly or within a lossy tolerance, and namesFileOnOneLine
// judges the form of error messages.
const char* extensionOf(FileFormat format)
{
    // A value other than jpeg or png ends up as "tif", so a new format needs its own branch here
    // before it joins a case table. The writer picks its format from this extension.
    return format == FileFormat::jpeg ? "jpg" : format == FileFormat::png ? "png" : "tif";
}

// These words become part of test names, where GoogleTest accepts only letters, digits and
// underscores.
const char* shortModeName(ImageMode mode)
{
    switch (mode) {
    case ImageMode::grey: return "Grey";
    case ImageMode::rgb: return "Rgb";
    case ImageMode::cmyk: return "Cmyk";
    case ImageMode::lab: return "Lab";
    // Modes without a case share this word. Two of them in one table, alike in format, depth and
    // extra channels, would give the same test name, which GoogleTest rejects.
    default: return "Other";
    }
}

::testing::AssertionResult namesFileOnOneLine(const std::string& error, const std::string& verb,
                                              const std::string& path)
{
    // The prefix is built whole, quotes and colon included, so a message that names another path
    // or another verb fails.
    const std::string opening = "cannot " + verb + " '" + path + "': ";
    // Searching backwards from position 0 can match only at the very start, which makes rfind a
    // prefix test. A message as long as the prefix gives no reason after the colon and fails too,
    // as does one with a line break.
    if (error.rfind(opening, 0) != 0 || error.size() == opening.size() || error.find('\n') != std::string::npos)
        return ::testing::AssertionFailure() << "message \"" << error << "\" does not start \"" << opening
                                             << "\" on one line";
    return ::testing::AssertionSuccess();
}

// Samples equal, or for lossy files within `largest` of each other and `mean` on average.
::testing::AssertionResult samplesMatch(const Document& actual, const Document& expected, std::uint32_t largest = 0,
                                        double mean = 0.0)
{
    // Shapes come first because the loops below index the actual document with the expected one's
    // coordinates. Mode, targeted channels, resolution and metadata are not compared, so callers
    // check those themselves.
    if (actual.width != expected.width || actual.height != expected.height || actual.planes() != expected.planes() ||
        actual.depth != expected.depth)
        return ::testing::AssertionFailure() << "shapes differ";
    double total = 0.0;
    for (std::int32_t y = 0; y < expected.height; ++y)
        for (std::int32_t x = 0; x < expected.width; ++x)
            for (std::int32_t channel = 0; channel < expected.planes(); ++channel) {
                const std::uint32_t want = expected.sample(x, y, channel);
                const std::uint32_t got = actual.sample(x, y, channel);
                // The samples are unsigned, so the smaller is taken from the larger; 3 - 5 would
                // otherwise wrap to 4294967294.
                const std::uint32_t difference = want > got ? want - got : got - want;
                // The largest single difference is checked per sample and the mean at the end. A
                // few samples may stray up to the limit, but a shift of the whole picture by that
                // much still fails the mean.
                if (difference > largest)
                    return ::testing::AssertionFailure() << "sample (" << x << ", " << y << ") channel " << channel
                                                         << " is " << got << ", expected " << want;
                total += difference;
            }
    // The pixel buffer is counted in bytes, so it is divided by the sample size to get the number
    // of samples. A 17 x 9 document of four 16-bit channels has 1224 bytes and 612 samples.
    const double average = total / (static_cast<double>(expected.pixels.size()) / expected.bytesPerSample());
    if (average > mean)
        return ::testing::AssertionFailure() << "mean difference " << average << " above " << mean;
    return ::testing::AssertionSuccess();
}

// --- Round trips through the editor's own writers ---

struct RoundTripCase {
    FileFormat format;
    ImageMode mode;
    std::int32_t depth;
    // Channels beyond those of the mode. One is named Alpha in the test name, more are named by
    // their number, and none adds nothing.
    std::int32_t extra;
};

// A 16-bit CMYK case with three extra channels ends in "_Cmyk_16bit_3Extra". All four fields go
// into the name, so different cases in the table get different names.
std::string roundTripName(const ::testing::TestParamInfo<RoundTripCase>& info)
{
    const RoundTripCase& trip = info.param;
    std::ostringstream name;
    name << formatName(trip.format) << '_' << shortModeName(trip.mode) << '_' << trip.depth << "bit";
    if (trip.extra == 1)
        name << "_Alpha";
    else if (trip.extra > 1)
        name << '_' << trip.extra << "Extra";
    return name.str();
}

// Gives 28 cases: 3 for JPEG, 2 x 2 x 2 = 8 for PNG, 4 x 2 x 2 = 16 for TIFF, and one more TIFF
// with several extra channels. The combinations a format cannot hold are left out here and appear
// in writeRefusals instead.
std::vector<RoundTripCase> roundTripCases()
{
    std::vector<RoundTripCase> cases;
    // JPEG gets neither 16 bits, extra channels nor Lab, since the writer refuses all three.
    for (ImageMode mode : {ImageMode::grey, ImageMode::rgb, ImageMode::cmyk})
        cases.push_back({FileFormat::jpeg, mode, 8, 0});
    for (ImageMode mode : {ImageMode::grey, ImageMode::rgb})
        for (std::int32_t depth : {8, 16})
            for (std::int32_t extra : {0, 1})
                cases.push_back({FileFormat::png, mode, depth, extra});
    for (ImageMode mode : {ImageMode::grey, ImageMode::rgb, ImageMode::cmyk, ImageMode::lab})
        for (std::int32_t depth : {8, 16})
            for (std::int32_t extra : {0, 1})
                cases.push_back({FileFormat::tiff, mode, depth, extra});
    // Four inks and three extras make seven samples, or 14 bytes, per pixel. That goes past the
    // single alpha channel that the loops above try.
    cases.push_back({FileFormat::tiff, ImageMode::cmyk, 16, 3});
    return cases;
}

class ImageRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ImageRoundTrip, KeepsShapeSamplesTargetsAndResolution)
{
    const RoundTripCase& trip = GetParam();
    const bool lossy = trip.format == FileFormat::jpeg;
    ScratchFolder folder;
    // Neither side is a multiple of 8: 29 = 3 x 8 + 5 and 13 = 8 + 5. JPEG therefore has partly
    // filled blocks at the right and bottom edges, and a mix-up of width and height cannot go
    // unnoticed.
    Document original = patternDocument(trip.mode, trip.depth, 29, 13, trip.extra, lossy);
    // Differs from the 72 that is read when a file carries no density, so a lost resolution shows.
    original.resolution = 300.0;
    const std::string name = std::string("picture.") + extensionOf(trip.format);
    const std::string path = folder.file(name);
    std::string error;
    ASSERT_TRUE(writeImageFile(path, original, error)) << error;

    Document read;
    ASSERT_TRUE(readImageFile(path, read, error)) << error;
    EXPECT_EQ(read.mode, trip.mode);
    EXPECT_EQ(read.colourChannels, original.colourChannels);
    EXPECT_EQ(read.extraChannels, trip.extra);
    EXPECT_EQ(read.targeted, original.targeted);
    EXPECT_EQ(read.sourceFormat, trip.format);
    // CMYK JPEG files have no JFIF segment to carry a density.
    EXPECT_NEAR(read.resolution, lossy && trip.mode == ImageMode::cmyk ? 72.0 : 300.0, 0.01);
    // JPEG may change any sample by up to 12 and the average by up to 2; PNG and TIFF must return
    // the same values.
    EXPECT_TRUE(lossy ? samplesMatch(read, original, 12, 2.0) : samplesMatch(read, original));
    // The listing must hold the target alone, which also proves that a successful write leaves no
    // temporary file.
    EXPECT_EQ(folder.names(), std::vector<std::string>{name});
}

INSTANTIATE_TEST_SUITE_P(EveryHeldCombination, ImageRoundTrip, ::testing::ValuesIn(roundTripCases()), roundTripName);

// Equal samples alone would not show that the option had any effect, since any lossless
// compression gives them. The file is therefore opened a second way, through readRawTiff, to see
// the tags themselves.
TEST(TiffWrite, DeflateKeepsSamplesAndAnUnsupportedCompressionIsNotAsked)
{
    ScratchFolder folder;
    const Document original = patternDocument(ImageMode::rgb, 16, 17, 9, 1);
    WriteOptions options;
    options.tiffCompression = TiffCompression::deflate;
    std::string error;
    ASSERT_TRUE(writeImageFile(folder.file("a.tiff"), original, error, options)) << error;
    RawTiff layout;
    std::vector<std::uint8_t> raw;
    ASSERT_TRUE(readRawTiff(folder.file("a.tiff"), layout, raw));
    // libtiff knows two codes for deflate. The writer has to use the Adobe one, not the older
    // COMPRESSION_DEFLATE.
    EXPECT_EQ(layout.compression, COMPRESSION_ADOBE_DEFLATE);
    // Document alpha is not multiplied into the colours, and the tag must say so. Marked as
    // associated, the colours would be divided by alpha when the file is read back.
    EXPECT_EQ(layout.extraSamples, std::vector<std::uint16_t>{EXTRASAMPLE_UNASSALPHA});
    Document read;
    ASSERT_TRUE(readImageFile(folder.file("a.tiff"), read, error)) << error;
    EXPECT_TRUE(samplesMatch(read, original));
}

// CMYK JPEG: written inverted with an Adobe segment; read inverted only when the segment is there.
TEST(JpegCmyk, InversionFollowsTheAdobeSegment)
{
    ScratchFolder folder;
    const Document original = patternDocument(ImageMode::cmyk, 8, 32, 16, 0, true);
    std::string error;
    ASSERT_TRUE(writeImageFile(folder.file("written.jpg"), original, error)) << error;
    // The raw helper shows the sample values as they are stored. Reading with readImageFile would
    // undo the inversion and hide whether it took place.
    RawJpeg raw;
    ASSERT_TRUE(readRawJpeg(folder.file("written.jpg"), raw));
    EXPECT_TRUE(raw.adobeSegment);
    // Borrows the shape of the original so that samplesMatch can compare the raw samples; only the
    // pixels are replaced.
    Document stored = original;
    stored.pixels = raw.samples;
    Document inverted = original;
    // Full ink, 255, is stored as 0 and no ink as 255. The same buffer serves as the expected
    // content of written.jpg and as the input for adobe.jpg.
    for (std::uint8_t& value : inverted.pixels)
        value = static_cast<std::uint8_t>(255 - value);
    EXPECT_TRUE(samplesMatch(stored, inverted, 12, 2.0));

    // The two files store opposite numbers for the same picture and must read alike. A reader that
    // inverted both would fail on plain.jpg, and one that inverted neither would fail on
    // adobe.jpg.
    ASSERT_TRUE(writeRawCmykJpeg(folder.file("plain.jpg"), 32, 16, original.pixels, false));
    ASSERT_TRUE(writeRawCmykJpeg(folder.file("adobe.jpg"), 32, 16, inverted.pixels, true));
    for (const char* name : {"plain.jpg", "adobe.jpg"}) {
        SCOPED_TRACE(name);
        Document read;
        ASSERT_TRUE(readImageFile(folder.file(name), read, error)) << error;
        EXPECT_EQ(read.mode, ImageMode::cmyk);
        EXPECT_TRUE(samplesMatch(read, original, 12, 2.0));
    }
}

// --- TIFF files the editor does not write itself ---

using TiffLayoutCase = std::tuple<std::uint16_t, bool, std::uint16_t>;  // planar config, tiled, compression

// A case of separate planes, tiles and LZW is named "SeparateTilesLzw".
std::string tiffLayoutName(const ::testing::TestParamInfo<TiffLayoutCase>& info)
{
    const auto [planar, tiled, compression] = info.param;
    // Whatever is not one of the three compressions tested for is called Deflate. A fifth
    // compression in the instantiation needs its own branch, or its names would collide with those
    // of deflate.
    const char* method = compression == COMPRESSION_NONE       ? "Uncompressed"
                         : compression == COMPRESSION_LZW      ? "Lzw"
                         : compression == COMPRESSION_PACKBITS ? "PackBits"
                                                               : "Deflate";
    return std::string(planar == PLANARCONFIG_SEPARATE ? "Separate" : "Contiguous") + (tiled ? "Tiles" : "Strips") +
           method;
}

class TiffLayouts : public ::testing::TestWithParam<TiffLayoutCase> {};

// 16-bit RGBA with edge tiles and a short last strip, every sample different.
TEST_P(TiffLayouts, ReadEverySampleIntoTheDocumentRange)
{
    const auto [planar, tiled, compression] = GetParam();
    ScratchFolder folder;
    RawTiff layout;
    // TIFF tile sides are multiples of 16, so 37 x 21 cannot be filled by whole tiles in either
    // direction. The reader has to drop the padding of the tiles at the right and bottom edges.
    layout.width = 37;
    layout.height = 21;
    layout.bitsPerSample = 16;
    layout.samplesPerPixel = 4;
    layout.photometric = PHOTOMETRIC_RGB;
    layout.planarConfig = planar;
    layout.compression = compression;
    layout.tiled = tiled;
    layout.extraSamples = {EXTRASAMPLE_UNASSALPHA};
    // Comes to 6216 bytes, or 3108 samples of two bytes. The first factor is a size_t so that the
    // whole product is computed in that type.
    std::vector<std::uint8_t> samples(std::size_t{37} * 21 * 4 * 2);
    for (std::size_t index = 0; index < samples.size() / 2; ++index) {
        // The multiplier is odd, so it shares no factor with 65536 and the values do not repeat
        // within 65536 samples. They run 13, 7932 and so on, and index 9 wraps from 71284 to 5748.
        // A sample put in the wrong place or plane therefore differs in its file value.
        const auto value = static_cast<std::uint16_t>((index * 7919u + 13u) % 65536u);
        // memcpy stores the value in the machine's own byte order and does not depend on the
        // alignment of the byte buffer.
        std::memcpy(&samples[index * 2], &value, 2);
    }
    ASSERT_TRUE(writeRawTiff(folder.file("layout.tif"), layout, samples));

    Document read;
    std::string error;
    ASSERT_TRUE(readImageFile(folder.file("layout.tif"), read, error)) << error;
    ASSERT_EQ(read.mode, ImageMode::rgb);
    ASSERT_EQ(read.extraChannels, 1);
    // Has to stop the test on failure, because the loop below indexes both buffers with the same
    // offset.
    ASSERT_EQ(read.pixels.size(), samples.size());
    for (std::size_t at = 0; at < samples.size(); at += 2) {
        std::uint16_t file;
        std::uint16_t document;
        std::memcpy(&file, &samples[at], 2);
        std::memcpy(&document, &read.pixels[at], 2);
        // File samples span 0 to 65535 and document samples 0 to 32768, so the raw bytes would not
        // be equal. The expected value goes through the conversion first.
        ASSERT_EQ(document, fileSampleToDocument(file)) << "sample " << at / 2;
    }
}

// Two planar layouts, strips or tiles, and four compressions make 16 tests.
INSTANTIATE_TEST_SUITE_P(StripsTilesAndCompressions, TiffLayouts,
                         ::testing::Combine(::testing::Values(PLANARCONFIG_CONTIG, PLANARCONFIG_SEPARATE),
                                            ::testing::Bool(),
                                            ::testing::Values(COMPRESSION_NONE, COMPRESSION_LZW,
                                                              COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS)),
                         tiffLayoutName);

// A 4 x 2 image, so the caller supplies 8 bytes for one 8-bit sample per pixel and 24 for three.
// Tests that change the size or depth afterwards must match the data to it. Fields not set here
// keep the defaults of RawTiff.
RawTiff smallTiff(std::uint16_t photometric, std::uint16_t samplesPerPixel, std::uint16_t bits = 8)
{
    RawTiff layout;
    layout.width = 4;
    layout.height = 2;
    layout.photometric = photometric;
    layout.samplesPerPixel = samplesPerPixel;
    layout.bitsPerSample = bits;
    return layout;
}

// In such a file 0 is white, while in a grey document 255 is, so the reader turns each value into
// 255 minus itself: 100 becomes 155 and 7 becomes 248.
TEST(TiffSamples, MinIsWhiteGreyIsInverted)
{
    ScratchFolder folder;
    ASSERT_TRUE(writeRawTiff(folder.file("white.tif"), smallTiff(PHOTOMETRIC_MINISWHITE, 1), {0, 1, 100, 255, 7, 8, 9, 10}));
    Document read;
    std::string error;
    ASSERT_TRUE(readImageFile(folder.file("white.tif"), read, error)) << error;
    EXPECT_EQ(read.mode, ImageMode::grey);
    EXPECT_EQ(read.pixels, (std::vector<std::uint8_t>{255, 254, 155, 0, 248, 247, 246, 245}));
}

// CIELAB files hold a and b signed; documents hold them offset, with 128 (16384) for neutral.
TEST(TiffSamples, CieLabSignedAxesBecomeOffsetAndGoBack)
{
    ScratchFolder folder;
    // The first pixel is L 200, a -1 and b +1, which become 200, 127 and 129. The second has the
    // extremes, a -128 and b +127, which become 0 and 255. Adding 128 to a signed byte flips its
    // top bit, and L is left alone.
    const std::vector<std::uint8_t> file = {200, 0xFF, 0x01, 0, 0x80, 0x7F, 100, 0, 0, 255, 0x10, 0xF0,
                                            1,   2,    3,    4, 5,    6,    7,   8, 9, 10,  11,   12};
    ASSERT_TRUE(writeRawTiff(folder.file("lab.tif"), smallTiff(PHOTOMETRIC_CIELAB, 3), file));
    Document read;
    std::string error;
    ASSERT_TRUE(readImageFile(folder.file("lab.tif"), read, error)) << error;
    EXPECT_EQ(read.mode, ImageMode::lab);
    EXPECT_EQ((std::vector<std::uint32_t>{read.sample(0, 0, 0), read.sample(0, 0, 1), read.sample(0, 0, 2)}),
              (std::vector<std::uint32_t>{200, 127, 129}));
    EXPECT_EQ((std::vector<std::uint32_t>{read.sample(1, 0, 1), read.sample(1, 0, 2)}),
              (std::vector<std::uint32_t>{0, 255}));
    // A stored 0 on the a axis is neutral and lands on 128. A reader that left out the offset
    // would give 0 here.
    EXPECT_EQ(read.sample(2, 0, 1), 128u);

    // Writing has to reverse the offset. Comparing all 24 bytes also covers the pixels whose
    // samples are not checked one by one above.
    ASSERT_TRUE(writeImageFile(folder.file("again.tif"), read, error)) << error;
    RawTiff layout;
    std::vector<std::uint8_t> written;
    ASSERT_TRUE(readRawTiff(folder.file("again.tif"), layout, written));
    EXPECT_EQ(layout.photometric, PHOTOMETRIC_CIELAB);
    EXPECT_EQ(written, file);

    // 16 bits: a = -256 is 0xFF00 signed, 0x7F00 offset.
    const std::vector<std::uint16_t> wide = {65535, 0xFF00, 0x0100, 0, 0, 0};
    std::vector<std::uint8_t> wideBytes(wide.size() * 2);
    std::memcpy(wideBytes.data(), wide.data(), wideBytes.size());
    // Two pixels of three 16-bit samples need the 12 bytes prepared above, so the default 4 x 2
    // size is replaced.
    RawTiff wideLayout = smallTiff(PHOTOMETRIC_CIELAB, 3, 16);
    wideLayout.width = 2;
    wideLayout.height = 1;
    ASSERT_TRUE(writeRawTiff(folder.file("lab16.tif"), wideLayout, wideBytes));
    ASSERT_TRUE(readImageFile(folder.file("lab16.tif"), read, error)) << error;
    // L is unsigned and merely scaled: the file's 65535 becomes the document's top value, 32768.
    EXPECT_EQ(read.sample(0, 0, 0), 32768u);
    // The offset comes before the scaling. Flipping the top bit turns 0xFF00 into 0x7F00 and
    // 0x0100 into 0x8100, and only then is the value brought into the document range.
    EXPECT_EQ(read.sample(0, 0, 1), fileSampleToDocument(0x7F00));
    EXPECT_EQ(read.sample(0, 0, 2), fileSampleToDocument(0x8100));
    // Signed 0 becomes 0x8000 by the offset, and scaling halves that to 16384.
    EXPECT_EQ(read.sample(1, 0, 1), 16384u);
}

// The first six bytes are those of the CIELAB test, yet here they must come back untouched. The
// photometric tag alone decides whether the reader applies the offset.
TEST(TiffSamples, IccLabIsAlreadyOffset)
{
    ScratchFolder folder;
    const std::vector<std::uint8_t> file = {200, 0xFF, 0x01, 0, 0x80, 0x7F, 1, 2, 3, 4, 5, 6,
                                            7,   8,    9,    10, 11,  12,   13, 14, 15, 16, 17, 18};
    ASSERT_TRUE(writeRawTiff(folder.file("icclab.tif"), smallTiff(PHOTOMETRIC_ICCLAB, 3), file));
    Document read;
    std::string error;
    ASSERT_TRUE(readImageFile(folder.file("icclab.tif"), read, error)) << error;
    EXPECT_EQ(read.mode, ImageMode::lab);
    EXPECT_EQ(read.pixels, file);
}

TEST(TiffSamples, EightBitPaletteExpandsToRgb)
{
    ScratchFolder folder;
    RawTiff layout = smallTiff(PHOTOMETRIC_PALETTE, 1);
    // A TIFF colour map stores all the reds, then all the greens, then all the blues, with 256
    // entries each for 8-bit indexes.
    layout.colourMap.resize(3 * 256);
    for (std::uint16_t entry = 0; entry < 256; ++entry) {
        // Map entries have 16 bits. Multiplying by 257 repeats the byte in both halves, so 200
        // becomes 0xC8C8 and 255 becomes 65535, and the reduction to 8 bits gives the number back
        // exactly.
        layout.colourMap[entry] = static_cast<std::uint16_t>(entry * 257);
        layout.colourMap[256 + entry] = static_cast<std::uint16_t>((255 - entry) * 257);
        layout.colourMap[512 + entry] = static_cast<std::uint16_t>((entry / 2) * 257);
    }
    ASSERT_TRUE(writeRawTiff(folder.file("palette.tif"), layout, {0, 10, 200, 255, 1, 2, 3, 4}));
    Document read;
    std::string error;
    ASSERT_TRUE(readImageFile(folder.file("palette.tif"), read, error)) << error;
    EXPECT_EQ(read.mode, ImageMode::rgb);
    EXPECT_EQ(read.depth, 8);
    // Pixel 2 holds index 200, whose entry is red 200, green 255 - 200 = 55 and blue 200 / 2 =
    // 100. Three different ramps reveal swapped channels.
    EXPECT_EQ((std::vector<std::uint32_t>{read.sample(2, 0, 0), read.sample(2, 0, 1), read.sample(2, 0, 2)}),
              (std::vector<std::uint32_t>{200, 55, 100}));
    EXPECT_EQ(read.sample(3, 0, 1), 0u);
}

TEST(TiffSamples, AssociatedAlphaIsDividedOut)
{
    ScratchFolder folder;
    RawTiff layout = smallTiff(PHOTOMETRIC_RGB, 4);
    layout.width = 2;
    layout.height = 1;
    layout.extraSamples = {EXTRASAMPLE_ASSOCALPHA};
    ASSERT_TRUE(writeRawTiff(folder.file("premultiplied.tif"), layout, {64, 32, 128, 128, 9, 9, 9, 0}));
    Document read;
    std::string error;
    ASSERT_TRUE(readImageFile(folder.file("premultiplied.tif"), read, error)) << error;
    EXPECT_EQ(read.extraChannels, 1);
    EXPECT_EQ(read.pixels, (std::vector<std::uint8_t>{128, 64, 255, 128, 0, 0, 0, 0}));
}

TEST(TiffSamples, JpegCompressedYcbcrIsReadAsRgb)
{
    ScratchFolder folder;
    const Document original = patternDocument(ImageMode::rgb, 8, 32, 32, 0, true);
    RawTiff layout;
    layout.width = 32;
    layout.height = 32;
    layout.samplesPerPixel = 3;
    layout.photometric = PHOTOMETRIC_YCBCR;
    layout.compression = COMPRESSION_JPEG;
    // Makes two strips, so the reader must carry on across a strip boundary. libtiff wants the
    // rows of a JPEG strip to fill whole blocks, and 16 does so even where chroma is halved
    // vertically.
    layout.rowsPerStrip = 16;
    ASSERT_TRUE(writeRawTiff(folder.file("ycbcr.tif"), layout, original.pixels));
    Document read;
    std::string error;
    ASSERT_TRUE(readImageFile(folder.file("ycbcr.tif"), read, error)) << error;
    EXPECT_EQ(read.mode, ImageMode::rgb);
    // The tolerance is wider than for the editor's own JPEG files, as the samples pass through
    // YCbCr and JPEG loss on the way.
    EXPECT_TRUE(samplesMatch(read, original, 16, 3.0));
}

// --- PNG files the editor does not write itself ---

struct PngExpansion {
    // Used directly as the test name, so it must be unique and made of letters and digits.
    const char* name;
    RawPng layout;
    // The rows as the file packs them: with fewer than 8 bits per sample, several pixels share a
    // byte.
    std::vector<std::uint8_t> rows;
    ImageMode mode;
    std::int32_t extra;
    // The samples the document must hold, one byte each, with alpha after the colours of its
    // pixel.
    std::vector<std::uint8_t> pixels;
};

// Palette, transparency and interlacing keep their defaults; the cases that need them set them
// afterwards.
RawPng pngLayout(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType)
{
    RawPng layout;
    layout.width = width;
    layout.height = height;
    layout.bitDepth = bitDepth;
    layout.colourType = colourType;
    return layout;
}

std::vector<PngExpansion> pngExpansions()
{
    std::vector<PngExpansion> cases;
    // 0x1B is 00 01 10 11 in bits, so the pixels are 0, 1, 2 and 3. Widening from 0..3 to 0..255
    // multiplies by 85.
    cases.push_back({"TwoBitGrey", pngLayout(4, 1, 2, PNG_COLOR_TYPE_GRAY), {0x1B}, ImageMode::grey, 0,
                     {0, 85, 170, 255}});
    PngExpansion greyKey{"GreyWithTransparentValue", pngLayout(2, 1, 8, PNG_COLOR_TYPE_GRAY), {5, 9},
                         ImageMode::grey, 1, {5, 0, 9, 255}};
    // For a grey PNG the transparency is one grey value. Pixels equal to 5 get alpha 0 and the
    // others 255, and the grey itself is kept.
    greyKey.layout.transparency = {5};
    cases.push_back(greyKey);
    // The byte 0x12 holds index 1 in its high half and index 2 in its low half. They pick the
    // second and third palette entries, and the unused first entry would expose an index off by
    // one.
    PngExpansion palette{"FourBitPalette", pngLayout(2, 1, 4, PNG_COLOR_TYPE_PALETTE), {0x12}, ImageMode::rgb, 0,
                         {40, 50, 60, 70, 80, 90}};
    palette.layout.palette = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    cases.push_back(palette);
    PngExpansion transparent{"PaletteWithTransparency", pngLayout(3, 1, 8, PNG_COLOR_TYPE_PALETTE), {0, 1, 2},
                             ImageMode::rgb, 1, {10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255}};
    transparent.layout.palette = palette.layout.palette;
    // For a palette this is a list of alphas by entry, and it may be shorter than the palette. The
    // third entry has none and so counts as opaque, 255.
    transparent.layout.transparency = {0, 128};
    cases.push_back(transparent);
    // PNG interlacing spreads the pixels over seven passes, and at 7 x 5 each pass holds at least
    // one pixel. Noise gives the reader no flat area in which misplaced pixels could hide.
    const Document noise = patternDocument(ImageMode::rgb, 8, 7, 5, 0);
    PngExpansion interlaced{"InterlacedRgb", pngLayout(7, 5, 8, PNG_COLOR_TYPE_RGB), noise.pixels, ImageMode::rgb, 0,
                            noise.pixels};
    interlaced.layout.interlaced = true;
    cases.push_back(interlaced);
    return cases;
}

class PngExpansions : public ::testing::TestWithParam<PngExpansion> {};

TEST_P(PngExpansions, BecomeGreyOrRgbWithOrWithoutAlpha)
{
    const PngExpansion& expansion = GetParam();
    ScratchFolder folder;
    ASSERT_TRUE(writeRawPng(folder.file("source.png"), expansion.layout, expansion.rows));
    Document read;
    std::string error;
    ASSERT_TRUE(readImageFile(folder.file("source.png"), read, error)) << error;
    EXPECT_EQ(read.mode, expansion.mode);
    // Two-bit and four-bit files must be widened too, since documents hold 8 or 16 bits.
    EXPECT_EQ(read.depth, 8);
    EXPECT_EQ(read.extraChannels, expansion.extra);
    EXPECT_EQ(read.pixels, expansion.pixels);
}

INSTANTIATE_TEST_SUITE_P(PalettesLowBitsTransparencyInterlace, PngExpansions, ::testing::ValuesIn(pngExpansions()),
                         [](const ::testing::TestParamInfo<PngExpansion>& item) { return item.param.name; });

// --- Metadata ---

struct MetadataCase {
    FileFormat format;
    bool bigEndian;
    bool jpegPayload;  // the document holds the EXIF data as a JPEG APP1 payload, else as a bare TIFF structure
};

std::string metadataName(const ::testing::TestParamInfo<MetadataCase>& info)
{
    return std::string(formatName(info.param.format)) + (info.param.bigEndian ? "_BigEndian" : "_LittleEndian") +
           (info.param.jpegPayload ? "_FromJpegPayload" : "_FromTiffStructure");
}

class MetadataRoundTrip : public ::testing::TestWithParam<MetadataCase> {};

// Takes the bare TIFF structure, so a caller with a JPEG payload has to cut off the six bytes in
// front of it. The ASSERT below leaves only this function when it fails; the calling test goes on.
void expectCameraTags(const std::vector<std::uint8_t>& exif, bool bigEndian)
{
    const std::span<const std::uint8_t> block(exif);
    // TIFF text values end with a zero byte, which is where the string constructor stops. A
    // missing tag gives "(missing)", so the comparison fails with a readable message.
    const auto text = [&](Directory directory, std::uint16_t tag) {
        const auto value = tiffValue(block, directory, tag);
        return value ? std::string(reinterpret_cast<const char*>(value->data())) : std::string("(missing)");
    };
    // A TIFF structure opens with an 8-byte header, so anything shorter cannot be one. The check
    // also guards the access to the first byte below.
    ASSERT_GE(exif.size(), 8u);
    // The structure must keep the byte order it was given: II for little-endian, MM for
    // big-endian.
    EXPECT_EQ(exif[0], bigEndian ? 'M' : 'I');
    EXPECT_EQ(text(Directory::image, 271), cameraMake);
    EXPECT_EQ(text(Directory::image, 272), cameraModel);
    EXPECT_EQ(text(Directory::exif, 36867), cameraDate);
    // Both halves of the fraction are compared as stored, so 850/10 must not come back reduced to
    // 85/1.
    EXPECT_EQ(tiffRational(block, Directory::exif, 37386), (std::pair<std::uint32_t, std::uint32_t>{850, 10}));
    EXPECT_EQ(tiffRational(block, Directory::exif, 33437), (std::pair<std::uint32_t, std::uint32_t>{28, 10}));
    EXPECT_EQ(tiffValue(block, Directory::gps, 0), (std::vector<std::uint8_t>{2, 3, 0, 0}));
}

TEST_P(MetadataRoundTrip, ExifAndIccSurvive)
{
    const MetadataCase& trip = GetParam();
    ScratchFolder folder;
    // JPEG takes 8 bits only, so the 16-bit document is kept for the other two formats.
    Document original = patternDocument(ImageMode::rgb, trip.format == FileFormat::jpeg ? 8 : 16, 16, 8, 0, true);
    const std::vector<std::uint8_t> structure = cameraExif(trip.bigEndian);
    // A document may hold EXIF in either form whatever the target format. The writer must add or
    // strip the JPEG prefix as needed, because reading below yields the payload form for JPEG and
    // the bare form for PNG.
    original.exif = trip.jpegPayload ? exifPayload(structure) : structure;
    // Larger than one JPEG segment holds, so JPEG has to split it.
    original.icc = iccProfile("RGB ", 150000);
    const std::string path = folder.file(std::string("meta.") + extensionOf(trip.format));
    std::string error;
    ASSERT_TRUE(writeImageFile(path, original, error)) << error;
    Document read;
    ASSERT_TRUE(readImageFile(path, read, error)) << error;
    EXPECT_EQ(read.icc, original.icc);

    switch (trip.format) {
    case FileFormat::jpeg: {
        EXPECT_EQ(read.exif, exifPayload(structure));
        RawJpeg raw;
        ASSERT_TRUE(readRawJpeg(path, raw));
        // An APP2 segment carries at most 65533 bytes after its length, and the ICC marker takes
        // 14 of them, which leaves 65519. Two segments hold 131038 bytes, too few for 150000, so
        // three are needed.
        EXPECT_EQ(raw.app2Segments, 3);
        break;
    }
    case FileFormat::png:
        EXPECT_EQ(read.exif, structure);
        break;
    default: {
        // In a TIFF file the tags live in the file's own directories at new offsets, so the block
        // read back need not equal the original byte for byte. The values are checked instead.
        expectCameraTags(read.exif, trip.bigEndian);
        // Other readers find the same through libtiff.
        TIFF* tiff = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(tiff, nullptr);
        // libtiff hands out pointers to strings that the handle owns, so they must be read before
        // TIFFClose.
        char* make = nullptr;
        toff_t exifOffset = 0;
        char* date = nullptr;
        // Must come before the EXIF directory is read, because that makes it the current directory
        // in place of the image's and the camera tags can no longer be fetched.
        EXPECT_TRUE(TIFFGetField(tiff, TIFFTAG_MAKE, &make) && std::string(make) == cameraMake);
        ASSERT_TRUE(TIFFGetField(tiff, TIFFTAG_EXIFIFD, &exifOffset));
        ASSERT_TRUE(TIFFReadEXIFDirectory(tiff, exifOffset));
        EXPECT_TRUE(TIFFGetField(tiff, EXIFTAG_DATETIMEORIGINAL, &date) && std::string(date) == cameraDate);
        TIFFClose(tiff);
        // And on from the TIFF file's block to a JPEG file.
        Document onward = read;
        // JPEG refuses 16 bits. Once the depth is lowered, rowBytes gives the new row size, and
        // the pixels are filled afresh to fit it; their content does not matter here.
        onward.depth = 8;
        onward.pixels.assign(onward.rowBytes() * static_cast<std::size_t>(onward.height), 100);
        ASSERT_TRUE(writeImageFile(folder.file("onward.jpg"), onward, error)) << error;
        ASSERT_TRUE(readImageFile(folder.file("onward.jpg"), onward, error)) << error;
        ASSERT_GE(onward.exif.size(), 6u);
        // The prefix contains zero bytes, so it is compared with memcmp and a length, not as a
        // string.
        EXPECT_EQ(std::memcmp(onward.exif.data(), "Exif\0\0", 6), 0);
        expectCameraTags(std::vector<std::uint8_t>(onward.exif.begin() + 6, onward.exif.end()), trip.bigEndian);
        break;
    }
    }
}

// For each format the two cases together cover both byte orders and both forms of EXIF, though not
// all four combinations.
INSTANTIATE_TEST_SUITE_P(EachFormat, MetadataRoundTrip,
                         ::testing::Values(MetadataCase{FileFormat::jpeg, false, true},
                                           MetadataCase{FileFormat::jpeg, true, false},
                                           MetadataCase{FileFormat::png, false, false},
                                           MetadataCase{FileFormat::png, true, true},
                                           MetadataCase{FileFormat::tiff, false, true},
                                           MetadataCase{FileFormat::tiff, true, false}),
                         metadataName);

// The colour space named in the profile must suit the pixels: "GRAY" goes into a grey PNG, and
// "RGB " is refused.
TEST(PngMetadata, GreyKeepsAGreyProfileAndRefusesAnRgbOne)
{
    ScratchFolder folder;
    Document grey = patternDocument(ImageMode::grey, 8, 8, 8, 0);
    grey.icc = iccProfile("GRAY", 400);
    std::string error;
    ASSERT_TRUE(writeImageFile(folder.file("grey.png"), grey, error)) << error;
    Document read;
    ASSERT_TRUE(readImageFile(folder.file("grey.png"), read, error)) << error;
    EXPECT_EQ(read.icc, grey.icc);

    // Whatever profile reads also writes: small ones (libpng reads no iCCP chunk shorter than 92
    // bytes), and one that libpng reads with a warning for its illuminant.
    for (const auto& [size, illuminant] : {std::pair{std::size_t{132}, 0xD6}, std::pair{std::size_t{300}, 0xD6},
                                           std::pair{std::size_t{400}, 0x01}}) {
        SCOPED_TRACE(size);
        grey.icc = iccProfile("GRAY", size);
        // Byte 71 is the last byte of the illuminant's X value in the ICC header. That value ends
        // in 0xD6 for the standard D50, so the third case departs from the standard. A size of 132
        // is the 128-byte header and the tag count, with no tags.
        grey.icc[71] = static_cast<std::uint8_t>(illuminant);
        ASSERT_TRUE(writeImageFile(folder.file("grey.png"), grey, error)) << error;
        ASSERT_TRUE(readImageFile(folder.file("grey.png"), read, error)) << error;
        EXPECT_EQ(read.icc, grey.icc);
    }

    grey.icc = iccProfile("RGB ", 400);
    EXPECT_FALSE(writeImageFile(folder.file("grey.png"), grey, error));
    EXPECT_TRUE(namesFileOnOneLine(error, "write", folder.file("grey.png")));
    EXPECT_NE(error.find("ICC profile"), std::string::npos) << error;
    // The file of the last successful write is still the only entry, so the refusal left no second
    // file.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"grey.png"});
}

// --- The 16-bit range ---

class SixteenBitFiles : public ::testing::TestWithParam<FileFormat> {};

// The source is made by a raw helper and the saved file is inspected by one. The reader's and the
// writer's scaling are thus checked apart from each other, and a matching error in both cannot
// pass.
TEST_P(SixteenBitFiles, FileValuesSurviveAsFarAsTheDocumentRangeHoldsThem)
{
    const FileFormat format = GetParam();
    ScratchFolder folder;
    const std::string source = folder.file(std::string("all.") + extensionOf(format));
    const std::string saved = folder.file(std::string("saved.") + extensionOf(format));
    // One sample for each 16-bit value, laid out as 256 x 256 pixels.
    std::vector<std::uint16_t> values(65536);
    for (std::size_t value = 0; value < values.size(); ++value)
        values[value] = static_cast<std::uint16_t>(value);
    if (format == FileFormat::png) {
        RawPng layout;
        layout.width = 256;
        layout.height = 256;
        layout.bitDepth = 16;
        std::vector<std::uint8_t> rows;
        for (std::uint16_t value : values) {
            // PNG stores 16-bit samples with the high byte first, whatever the machine.
            rows.push_back(static_cast<std::uint8_t>(value >> 8));
            rows.push_back(static_cast<std::uint8_t>(value & 0xFFu));
        }
        ASSERT_TRUE(writeRawPng(source, layout, rows));
    } else {
        RawTiff layout = smallTiff(PHOTOMETRIC_MINISBLACK, 1, 16);
        layout.width = 256;
        layout.height = 256;
        // Splits the 256 rows into four strips.
        layout.rowsPerStrip = 64;
        std::vector<std::uint8_t> bytes(values.size() * 2);
        std::memcpy(bytes.data(), values.data(), bytes.size());
        ASSERT_TRUE(writeRawTiff(source, layout, bytes));
    }
    Document document;
    std::string error;
    ASSERT_TRUE(readImageFile(source, document, error)) << error;
    ASSERT_EQ(document.depth, 16);
    ASSERT_TRUE(writeImageFile(saved, document, error)) << error;

    std::vector<std::uint16_t> written;
    if (format == FileFormat::png) {
        ASSERT_TRUE(readRawGreyPng16(saved, written));
    } else {
        RawTiff layout;
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(readRawTiff(saved, layout, bytes));
        written.resize(bytes.size() / 2);
        std::memcpy(written.data(), bytes.data(), bytes.size());
    }
    ASSERT_EQ(written.size(), values.size());
    // Collects the file values that a document sample can turn into. The document range has 32769
    // steps for 65536 file values, so 32767 file values have no sample of their own.
    std::set<std::uint16_t> representable;
    for (std::uint32_t value = 0; value <= 32768; ++value)
        representable.insert(documentSampleToFile(static_cast<std::uint16_t>(value)));
    // As many results as inputs means that no two document samples share a file value; without
    // that, the last part of this test could not hold.
    ASSERT_EQ(representable.size(), 32769u);
    for (std::size_t value = 0; value < values.size(); ++value) {
        // Turns the value back into its pixel: 1000 sits at x = 232, y = 3.
        ASSERT_EQ(document.sample(static_cast<std::int32_t>(value % 256), static_cast<std::int32_t>(value / 256), 0),
                  fileSampleToDocument(values[value]));
        // A value that the document range can express must return exactly. The others may move to
        // a neighbour, at most 1 away; the difference is taken as int so that it can be negative.
        if (representable.count(values[value]) != 0)
            ASSERT_EQ(written[value], values[value]) << "file value " << value;
        else
            ASSERT_LE(std::abs(written[value] - static_cast<int>(values[value])), 1) << "file value " << value;
    }

    // And every document value comes back from a file unchanged.
    Document full;
    std::string problem;
    // 257 x 128 gives 32896 pixels, room for the 32769 document values from 0 to 32768.
    ASSERT_TRUE(shapeDocument(full, ImageMode::grey, 16, 257, 128, 0, problem)) << problem;
    // The sample is the pixel's index, capped at 32768, so the last 127 pixels repeat the top
    // value and stay within the range.
    for (std::int32_t index = 0; index < 257 * 128; ++index)
        full.setSample(index % 257, index / 257, 0, static_cast<std::uint32_t>(std::min(index, 32768)));
    ASSERT_TRUE(writeImageFile(saved, full, error)) << error;
    ASSERT_TRUE(readImageFile(saved, document, error)) << error;
    EXPECT_TRUE(samplesMatch(document, full));
}

INSTANTIATE_TEST_SUITE_P(PngAndTiff, SixteenBitFiles, ::testing::Values(FileFormat::png, FileFormat::tiff),
                         [](const ::testing::TestParamInfo<FileFormat>& item) { return formatName(item.param); });

// --- Multi-page TIFF ---

// Three pages: 8-bit RGB, 16-bit grey and a 1-bit page the editor cannot read.
void writeThreePages(const std::string& path, std::vector<std::uint16_t>& secondPage)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    // The order counts: the test expects the RGB page first, the grey page second and the
    // unreadable one third.
    const struct {
        std::uint32_t width, height;
        std::uint16_t bits, samples, photometric;
    } pages[] = {{10, 8, 8, 3, PHOTOMETRIC_RGB}, {5, 4, 16, 1, PHOTOMETRIC_MINISBLACK}, {16, 2, 1, 1, PHOTOMETRIC_MINISBLACK}};
    std::uint32_t seed = 7;
    for (std::uint16_t page = 0; page < 3; ++page) {
        const auto& shape = pages[page];
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        // Page numbers in the tag start at 0, while the editor's messages count from 1.
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, page, 3);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, shape.width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, shape.height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, shape.bits);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, shape.samples);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, shape.photometric);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, shape.height);
        // Rounds up to whole bytes. The rows take 30, 10 and 2 bytes.
        std::vector<std::uint8_t> row((shape.width * shape.samples * shape.bits + 7) / 8);
        for (std::uint32_t y = 0; y < shape.height; ++y) {
            // A simple generator makes the same bytes on each run. Its product wraps at 32 bits,
            // and the top byte is used because the low bits of such a generator repeat quickly.
            for (std::size_t at = 0; at < row.size(); ++at)
                row[at] = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
            // Records the samples of the grey page for the caller. The low byte comes first, as
            // libtiff takes 16-bit rows in host order and this pairing is that of a little-endian
            // machine.
            if (page == 1)
                for (std::size_t at = 0; at + 1 < row.size(); at += 2)
                    secondPage.push_back(static_cast<std::uint16_t>(row[at] | (row[at + 1] << 8)));
            ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
        }
        // Ends the page and begins a new directory without its tags, which is why the loop sets
        // all of them again.
        ASSERT_EQ(TIFFWriteDirectory(tiff), 1);
    }
    TIFFClose(tiff);
}

TEST(MultiPageTiff, TheOtherPagesAreKeptUnchangedWhereTheWriterCanAndTheNoteSaysSo)
{
    ScratchFolder folder;
    const std::string input = folder.file("pages.tif");
    std::vector<std::uint16_t> secondPage;
    writeThreePages(input, secondPage);

    Document document;
    std::string error;
    ASSERT_TRUE(readImageFile(input, document, error)) << error;
    EXPECT_EQ(document.width, 10);
    // The pointer is null for a file with nothing beyond its first page, so it is checked before
    // use.
    ASSERT_NE(document.otherPages, nullptr);
    // Only pages that could be read are kept. The 1-bit page is not among them and is counted in
    // unreadable.
    ASSERT_EQ(document.otherPages->pages.size(), 1u);
    // Refers to a page held through document, so it may be used only until document is read into
    // again near the end of the test.
    const Document& page = document.otherPages->pages[0];
    EXPECT_EQ(page.width, 5);
    EXPECT_EQ(page.mode, ImageMode::grey);
    EXPECT_EQ(page.depth, 16);
    // The page is 5 pixels wide, so sample 7 is at x = 2, y = 1. As in a first page, the values
    // are scaled to the document range.
    for (std::size_t at = 0; at < secondPage.size(); ++at)
        ASSERT_EQ(page.sample(static_cast<std::int32_t>(at % 5), static_cast<std::int32_t>(at / 5), 0),
                  fileSampleToDocument(secondPage[at]));
    EXPECT_EQ(document.otherPages->unreadable, 1);

    // The three pages add up as one corrected, one kept and one left out, and the reason for the
    // last is quoted with its page number.
    EXPECT_EQ(pagesNote(input, document, folder.file("out.tif")),
              "'" + input + "' has 3 pages: only the first is corrected; the other 1 is written after it unchanged; "
              "1 page that cannot be read is left out (page 3: 1-bit samples are not supported (only 8 and 16 bits))");
    // The note depends on the output's format as well: a PNG has no place for the second page, so
    // nothing is said about keeping it.
    EXPECT_EQ(pagesNote(input, document, folder.file("out.png")),
              "'" + input + "' has 3 pages: only the first is corrected and written, for a PNG file holds one page");
    // A document without other pages gets no note, even for a TIFF target.
    EXPECT_EQ(pagesNote(input, patternDocument(ImageMode::rgb, 8, 4, 4, 0), folder.file("out.tif")), "");

    // The first page changed as a correction changes it; the second goes along as it was read.
    for (std::uint8_t& sample : document.pixels)
        sample = static_cast<std::uint8_t>(255 - sample);
    ASSERT_TRUE(writeImageFile(folder.file("out.tif"), document, error)) << error;
    Document again;
    ASSERT_TRUE(readImageFile(folder.file("out.tif"), again, error)) << error;
    EXPECT_EQ(again.pixels, document.pixels);
    ASSERT_NE(again.otherPages, nullptr);
    ASSERT_EQ(again.otherPages->pages.size(), 1u);
    EXPECT_EQ(again.otherPages->pages[0].pixels, page.pixels);
    // The unreadable page was not written, so the new file has two pages and both can be read.
    EXPECT_EQ(again.otherPages->unreadable, 0);

    ASSERT_TRUE(writeImageFile(folder.file("out.png"), document, error)) << error;
    ASSERT_TRUE(readImageFile(folder.file("out.png"), again, error)) << error;
    EXPECT_EQ(again.otherPages, nullptr);

    // The pages share the pixel limit: with room for the first alone, the second is left out.
    ASSERT_TRUE(readImageFile(input, document, error, {80})) << error;
    ASSERT_NE(document.otherPages, nullptr);
    // The first page has 10 x 8 = 80 pixels and uses up the limit exactly. The second would add 5
    // x 4 = 20 and make 100, so it is dropped while the read as a whole still succeeds.
    EXPECT_TRUE(document.otherPages->pages.empty());
    // Counts the page dropped for the limit together with the 1-bit page.
    EXPECT_EQ(document.otherPages->unreadable, 2);
    EXPECT_NE(document.otherPages->unreadableProblem.find("page 2: the pages together are larger than the limit of 80 pixels"),
              std::string::npos)
        << document.otherPages->unreadableProblem;
}

// --- Refusals ---

struct WriteRefusal {
    const char* name;
    // The extension matters here, as it selects the format whose rules apply.
    const char* file;
    // Turns a valid document and default options into the refused ones. It is a plain function
    // pointer, so the lambdas in the table cannot capture anything.
    void (*prepare)(Document&, WriteOptions&);
    // A part of the expected message, enough to tell that the refusal has the right reason.
    const char* says;
};

Document refusalDocument(ImageMode mode, std::int32_t depth, std::int32_t extra)
{
    return patternDocument(mode, depth, 8, 8, extra);
}

// Most entries break one rule, starting from an 8-bit RGB document without extra channels that
// could be written. Quality 101 and compression 10 lie one step beyond the usual tops of 100 and
// 9. Removing one byte leaves 191 of the 192 that 8 x 8 x 3 samples need.
const WriteRefusal writeRefusals[] = {
    {"LabToJpeg", "x.jpg", [](Document& d, WriteOptions&) { d = refusalDocument(ImageMode::lab, 8, 0); },
     "Lab documents cannot be saved as JPEG"},
    {"SixteenBitToJpeg", "x.jpeg", [](Document& d, WriteOptions&) { d = refusalDocument(ImageMode::rgb, 16, 0); },
     "JPEG holds 8 bits per channel"},
    {"AlphaToJpeg", "x.jpg", [](Document& d, WriteOptions&) { d = refusalDocument(ImageMode::rgb, 8, 1); },
     "extra (alpha) channels"},
    {"JpegQualityOutOfRange", "x.jpg", [](Document&, WriteOptions& o) { o.jpegQuality = 101; }, "quality"},
    {"PngCompressionOutOfRange", "x.png", [](Document&, WriteOptions& o) { o.pngCompression = 10; }, "compression"},
    {"CmykToPng", "x.png", [](Document& d, WriteOptions&) { d = refusalDocument(ImageMode::cmyk, 8, 0); },
     "CMYK documents cannot be saved as PNG"},
    {"TwoExtraChannelsToPng", "x.png", [](Document& d, WriteOptions&) { d = refusalDocument(ImageMode::grey, 8, 2); },
     "PNG holds one extra"},
    {"HslToTiff", "x.tif", [](Document& d, WriteOptions&) { d = refusalDocument(ImageMode::hsl, 8, 0); },
     "HSL documents cannot be saved as TIFF"},
    {"MultichannelToTiff", "x.tiff",
     [](Document& d, WriteOptions&) { d = refusalDocument(ImageMode::multichannel, 8, 0); },
     "multichannel documents cannot be saved"},
    {"UnknownExtension", "x.bmp", [](Document&, WriteOptions&) {}, "extensions .jpg"},
    {"PixelsMissing", "x.tif", [](Document& d, WriteOptions&) { d.pixels.pop_back(); }, "bytes of pixels"},
};

class WriteRefusals : public ::testing::TestWithParam<WriteRefusal> {};

TEST_P(WriteRefusals, SayWhyAndCreateNothing)
{
    const WriteRefusal& refusal = GetParam();
    ScratchFolder folder;
    Document document = refusalDocument(ImageMode::rgb, 8, 0);
    WriteOptions options;
    refusal.prepare(document, options);
    const std::string path = folder.file(refusal.file);
    std::string checked;
    std::string error;
    // checkWritable must foresee the refusal with the very message of the write itself, so that a
    // caller can ask before doing long work.
    EXPECT_FALSE(checkWritable(path, document, checked, options));
    EXPECT_FALSE(writeImageFile(path, document, error, options));
    EXPECT_EQ(checked, error);
    EXPECT_TRUE(namesFileOnOneLine(error, "write", path));
    EXPECT_NE(error.find(refusal.says), std::string::npos) << error;
    // Covers both calls: neither the check nor the refused write may create the target or a
    // temporary file.
    EXPECT_TRUE(folder.names().empty());
}

INSTANTIATE_TEST_SUITE_P(DocumentsFormatsCannotHold, WriteRefusals, ::testing::ValuesIn(writeRefusals),
                         [](const ::testing::TestParamInfo<WriteRefusal>& item) { return item.param.name; });

// The path's extension chooses the format, so one helper supplies the starting file for JPEG, PNG
// and TIFF cases alike.
void writeNoisy(const std::string& path)
{
    std::string error;
    ASSERT_TRUE(writeImageFile(path, patternDocument(ImageMode::rgb, 8, 64, 48, 0), error)) << error;
}

// Keeps the first half, so the signature and the headers at the front survive and the file is
// still recognised as its format.
void truncateToHalf(const std::string& path)
{
    std::vector<std::uint8_t> bytes = fileBytes(path);
    bytes.resize(bytes.size() / 2);
    writeBytes(path, bytes);
}

struct ReadRefusal {
    const char* name;
    const char* file;
    // Creates the bad file at the given path before the read, or does nothing when the file is
    // meant to be missing.
    void (*make)(const std::string& path);
    const char* says;  // empty: any message will do
};

// Holds files that are no image, images of unsupported kinds, damaged files and headers that claim
// too much. The messages differ by cause, so an entry also fails when the reader refuses for
// another reason than the intended one.
const ReadRefusal readRefusals[] = {
    {"MissingFile", "missing.png", [](const std::string&) {}, "No such file or directory"},
    {"EmptyFile", "empty.jpg", [](const std::string& path) { writeBytes(path, {}); }, "the file is empty"},
    {"NotAnImage", "notes.tif",
     [](const std::string& path) { writeBytes(path, {'h', 'e', 'l', 'l', 'o', ' ', 't', 'h', 'e', 'r', 'e'}); },
     "not a JPEG, PNG or TIFF"},
    {"Folder", "folder.png", [](const std::string& path) { std::filesystem::create_directory(path); }, "folder"},
    {"OneBitTiff", "bilevel.tif",
     [](const std::string& path) {
         RawTiff layout = smallTiff(PHOTOMETRIC_MINISBLACK, 1, 1);
         // At one bit per pixel, 16 pixels take 2 bytes, so the two rows use the 4 bytes given.
         layout.width = 16;
         ASSERT_TRUE(writeRawTiff(path, layout, {0xF0, 0x0F, 0xAA, 0x55}));
     },
     "1-bit samples are not supported"},
    {"FloatTiff", "float.tif",
     [](const std::string& path) {
         RawTiff layout = smallTiff(PHOTOMETRIC_MINISBLACK, 1, 32);
         layout.sampleFormat = SAMPLEFORMAT_IEEEFP;
         ASSERT_TRUE(writeRawTiff(path, layout, std::vector<std::uint8_t>(4 * 2 * 4, 0)));
     },
     "32-bit floating-point samples are not supported"},
    {"SixteenBitPaletteTiff", "palette16.tif",
     [](const std::string& path) {
         RawTiff layout = smallTiff(PHOTOMETRIC_PALETTE, 1, 16);
         // A colour map has 2 to the power of the bit depth entries for each of the three colours,
         // hence 65536 each at 16 bits.
         layout.colourMap.assign(3 * 65536, 0);
         ASSERT_TRUE(writeRawTiff(path, layout, std::vector<std::uint8_t>(4 * 2 * 2, 0)));
     },
     "16-bit palette images are not supported"},
    {"UncompressedYcbcrTiff", "ycbcr.tif",
     [](const std::string& path) {
         RawTiff layout = smallTiff(PHOTOMETRIC_YCBCR, 3);
         layout.height = 4;
         ASSERT_TRUE(writeRawTiff(path, layout, std::vector<std::uint8_t>(4 * 4 * 3, 0)));
     },
     "YCbCr images are supported only with JPEG compression"},
    {"AFolder", "folder.png", [](const std::string& path) { std::filesystem::create_directory(path); },
     "it is a folder"},
    {"TruncatedJpeg", "cut.jpg", [](const std::string& path) { writeNoisy(path); truncateToHalf(path); },
     "truncated"},
    {"TruncatedPng", "cut.png", [](const std::string& path) { writeNoisy(path); truncateToHalf(path); },
     "truncated"},
    {"TruncatedTiff", "cut.tif", [](const std::string& path) { writeNoisy(path); truncateToHalf(path); }, ""},
    {"CorruptTiffData", "corrupt.tif",
     [](const std::string& path) {
         WriteOptions options;
         // Compression is what makes the damage detectable: in uncompressed data the overwritten
         // bytes would simply be other sample values.
         options.tiffCompression = TiffCompression::deflate;
         std::string error;
         ASSERT_TRUE(writeImageFile(path, patternDocument(ImageMode::rgb, 8, 64, 48, 0), error, options)) << error;
         // libtiff puts the first strip right after the 8-byte header: break its zlib stream.
         std::vector<std::uint8_t> bytes = fileBytes(path);
         // Overwrites 16 bytes and leaves the header and the directory whole, so the file opens
         // and fails only when its pixels are decoded.
         for (std::size_t at = 8; at < 24; ++at)
             bytes[at] = 0xFF;
         writeBytes(path, bytes);
     },
     "damaged or truncated"},
    {"CorruptPngData", "corrupt.png",
     [](const std::string& path) {
         writeNoisy(path);
         std::vector<std::uint8_t> bytes = fileBytes(path);
         // XOR with a value other than 0 is certain to change each of the 16 bytes, whatever it
         // held. The middle of the file lies in the compressed pixels, whose chunk then no longer
         // matches its CRC.
         for (std::size_t at = bytes.size() / 2; at < bytes.size() / 2 + 16; ++at)
             bytes[at] ^= 0x5A;
         writeBytes(path, bytes);
     },
     "CRC"},
    {"JpegHeaderClaimsHugeImage", "huge.jpg",
     [](const std::string& path) {
         writeNoisy(path);
         std::vector<std::uint8_t> bytes = fileBytes(path);
         // Start of frame: FF C0 or C2, length, precision, then height and width.
         for (std::size_t at = 0; at + 9 < bytes.size(); ++at)
             if (bytes[at] == 0xFF && (bytes[at + 1] == 0xC0 || bytes[at + 1] == 0xC2)) {
                 // 0xFDE8 is 65000, for height and width alike. That is below libjpeg's own
                 // maximum of 65500, so the refusal has to come from the editor's limit: 65000 x
                 // 65000 x 3 is over 12 billion bytes.
                 bytes[at + 5] = 0xFD;
                 bytes[at + 6] = 0xE8;
                 bytes[at + 7] = 0xFD;
                 bytes[at + 8] = 0xE8;
                 break;
             }
         writeBytes(path, bytes);
     },
     "MiB a document may hold"},
    {"PngHeaderClaimsHugeImage", "huge.png",
     [](const std::string& path) {
         std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
         // 1899872 x 1899872, 16-bit RGBA.
         appendPngChunk(png, "IHDR", Bytes{0x00, 0x1C, 0xFD, 0x60, 0x00, 0x1C, 0xFD, 0x60, 16, 6, 0, 0, 0});
         appendPngChunk(png, "IDAT", Bytes{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
         appendPngChunk(png, "IEND", Bytes{});
         writeBytes(path, png);
     },
     "MiB a document may hold"},
    {"TiffHeaderClaimsHugeImage", "huge.tif",
     [](const std::string& path) {
         TIFF* tiff = TIFFOpen(path.c_str(), "w");
         ASSERT_NE(tiff, nullptr);
         // With four 16-bit samples per pixel this declares 80 billion bytes, in one strip that
         // spans all rows.
         TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 100000u);
         TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 100000u);
         TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
         TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
         TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
         // The tag takes a count and a pointer. The temporary vector lives until the call ends,
         // and libtiff copies the array.
         TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, std::vector<std::uint16_t>{EXTRASAMPLE_UNASSALPHA}.data());
         TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
         TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 100000u);
         std::uint8_t data[16] = {};
         // Stores the 16 bytes as they are, without compressing them, so the tags can claim an
         // image that the strip does not contain.
         TIFFWriteRawStrip(tiff, 0, data, sizeof data);
         TIFFWriteDirectory(tiff);
         TIFFClose(tiff);
     },
     // A 32-bit libtiff refuses the strip's size before the reader sees the image's.
     sizeof(void*) > 4 ? "MiB a document may hold" : "Integer overflow"},
    // Headers that declare more than the file can hold, refused before the pixels are allocated.
    {"JpegHasFewerBitsThanBlocks", "claims.jpg",
     [](const std::string& path) {
         writeNoisy(path);
         std::vector<std::uint8_t> bytes = fileBytes(path);
         for (std::size_t at = 0; at + 9 < bytes.size(); ++at)
             if (bytes[at] == 0xFF && (bytes[at + 1] == 0xC0 || bytes[at + 1] == 0xC2)) {
                 // A size within what a document may hold, so the other limit does not step in
                 // first. It needs 2500 x 2500 = 6250000 blocks for one full-size component, far
                 // more than the bits in a file made from 64 x 48 pixels.
                 bytes[at + 5] = 0x4E;  // 20000 x 20000
                 bytes[at + 6] = 0x20;
                 bytes[at + 7] = 0x4E;
                 bytes[at + 8] = 0x20;
                 break;
             }
         writeBytes(path, bytes);
     },
     "too small for the 20000 x 20000 pixels its header declares"},
    {"PngDeflateCannotHoldTheRows", "claims.png",
     [](const std::string& path) {
         std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
         // 20000 x 20000, 8-bit RGB: 1.2 GB of rows from a few bytes.
         appendPngChunk(png, "IHDR", Bytes{0x00, 0x00, 0x4E, 0x20, 0x00, 0x00, 0x4E, 0x20, 8, 2, 0, 0, 0});
         // Deflate expands at most about 1032 times, so these 8 bytes can stand for some 8 KB and
         // never for the declared rows.
         appendPngChunk(png, "IDAT", Bytes{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
         appendPngChunk(png, "IEND", Bytes{});
         writeBytes(path, png);
     },
     "too small for the 20000 x 20000 pixels"},
    {"TiffStripOutsideTheFile", "claims.tif",
     [](const std::string& path) {
         // Little-endian, one directory: 3000 x 3000 grey, one uncompressed strip of 9 MB at 200.
         writeBytes(path, tiffBlock(false, {longValue(256, 3000, false), longValue(257, 3000, false),
                                            shortValue(258, 8, false), shortValue(259, 1, false),
                                            shortValue(262, 1, false), longValue(273, 200, false),
                                            shortValue(277, 1, false), longValue(278, 3000, false),
                                            longValue(279, 9000000, false)}));
     },
     "strip 0 lies outside the file"},
    {"TiffDeflateStripCannotHoldTheImage", "claims.tif",
     [](const std::string& path) {
         TIFF* tiff = TIFFOpen(path.c_str(), "w");
         ASSERT_NE(tiff, nullptr);
         TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 30000u);
         TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 30000u);
         TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
         TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
         TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
         TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
         TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 30000u);
         // The strip would have to unpack to 900000000 bytes, while 16 deflated bytes can yield
         // about 16 KB at most.
         std::uint8_t data[16] = {};
         TIFFWriteRawStrip(tiff, 0, data, sizeof data);
         TIFFWriteDirectory(tiff);
         TIFFClose(tiff);
     },
     "too small for the 30000 x 30000 pixels"},
};

class ReadRefusals : public ::testing::TestWithParam<ReadRefusal> {};

// A failed read must not touch the caller's document, even when the failure comes late, in the
// middle of decoding.
TEST_P(ReadRefusals, SayWhyAndLeaveTheDocumentAlone)
{
    const ReadRefusal& refusal = GetParam();
    ScratchFolder folder;
    const std::string path = folder.file(refusal.file);
    refusal.make(path);
    const Document before = patternDocument(ImageMode::grey, 8, 3, 3, 0);
    // Starts with a small picture that none of the files contains, so a document that was cleared
    // or partly filled would show.
    Document document = before;
    std::string error;
    EXPECT_FALSE(readImageFile(path, document, error));
    EXPECT_TRUE(namesFileOnOneLine(error, "read", path));
    EXPECT_NE(error.find(refusal.says), std::string::npos) << error;
    EXPECT_EQ(document.width, 3);
    EXPECT_EQ(document.pixels, before.pixels);
}

INSTANTIATE_TEST_SUITE_P(FilesTheEditorCannotUse, ReadRefusals, ::testing::ValuesIn(readRefusals),
                         [](const ::testing::TestParamInfo<ReadRefusal>& item) { return item.param.name; });

// The pixel limit is the caller's, and a read without pixels is held to none: it gives the shape
// and the metadata and allocates nothing.
TEST(ReadOptions, ThePixelLimitIsNamedAndAReadWithoutPixelsIgnoresIt)
{
    ScratchFolder folder;
    // 16 x 4 makes 64 pixels, the number on which the limits below turn.
    Document written = patternDocument(ImageMode::rgb, 8, 16, 4, 0);
    written.icc = iccProfile("RGB ", 200);
    for (const char* name : {"limit.jpg", "limit.png", "limit.tif"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.file(name);
        std::string error;
        ASSERT_TRUE(writeImageFile(path, written, error)) << error;

        Document document;
        // The limit is inclusive: 64 pixels pass a limit of 64 and fail one of 63.
        EXPECT_TRUE(readImageFile(path, document, error, {64})) << error;
        EXPECT_FALSE(readImageFile(path, document, error, {63}));
        EXPECT_TRUE(namesFileOnOneLine(error, "read", path));
        EXPECT_NE(error.find("16 x 4 pixels is larger than the limit of 63 pixels; --max-pixels raises it"),
                  std::string::npos)
            << error;

        ReadOptions header;
        // Far below the 64 pixels of the file, so this read can succeed only if the limit is not
        // applied.
        header.maximumPixels = 1;
        header.pixels = false;
        // A new document, so that pixels left from the reads above cannot be mistaken for the
        // result of this one.
        Document described;
        ASSERT_TRUE(readImageFile(path, described, error, header)) << error;
        EXPECT_EQ(described.width, 16);
        EXPECT_EQ(described.height, 4);
        EXPECT_EQ(described.mode, ImageMode::rgb);
        EXPECT_EQ(described.planes(), 3);
        // The profile is still read when the pixels are skipped, and the shape is complete enough
        // for planes() to answer.
        EXPECT_EQ(described.icc, written.icc);
        EXPECT_TRUE(described.pixels.empty());
    }
}

// Rows are stored as they are decoded, in a buffer that grows past its first 64 MiB: an image
// larger than that reads whole, and one whose data ends early fails cleanly.
TEST(PngRows, AreStoredAsTheyAreDecoded)
{
    ScratchFolder folder;
    // Mostly black, which deflates quickly, with marks on either side of the first 64 MiB.
    Document written;
    std::string problem;
    // 9000 x 8000 one-byte samples are 72000000 bytes, while 64 MiB is 67108864. The buffer
    // therefore has to grow in row 7456.
    ASSERT_TRUE(shapeDocument(written, ImageMode::grey, 8, 9000, 8000, 0, problem)) << problem;
    // Marks rows 0, 997 and so on up to 7976, so the last marked row lies beyond the growth point
    // and the others before it. The values run from 1 to 255 and are thus never black.
    for (std::int32_t y = 0; y < 8000; y += 997)
        for (std::int32_t x = y % 13; x < 9000; x += 101)
            written.setSample(x, y, 0, static_cast<std::uint32_t>(1 + (x + y) % 255));
    // The very last byte of the image, which would be lost if the final rows were not stored.
    written.setSample(8999, 7999, 0, 77);
    std::string error;
    ASSERT_TRUE(writeImageFile(folder.file("rows.png"), written, error)) << error;
    Document document;
    ASSERT_TRUE(readImageFile(folder.file("rows.png"), document, error)) << error;
    EXPECT_TRUE(document.pixels == written.pixels);
    truncateToHalf(folder.file("rows.png"));
    EXPECT_FALSE(readImageFile(folder.file("rows.png"), document, error));
    EXPECT_NE(error.find("truncated"), std::string::npos) << error;
}

// --- Writes that fail part way ---

#ifndef _WIN32
// Makes writes beyond `bytes` fail with EFBIG, as a full disk would, while it lives.
struct FileSizeLimit {
    // The limit and the signal handler belong to the whole process, so both are kept here and put
    // back when the object dies. While it lives, the limit applies to any file the process writes.
    rlimit saved{};
    void (*previous)(int) = nullptr;

    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        // Comes before the limit is lowered: SIGXFSZ would by default end the process at the first
        // write past the limit. Once it is ignored, the write returns an error instead.
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        // Lowers the soft limit alone. The hard limit stays, so the destructor may raise the soft
        // one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the steps in reverse, so there is no moment at which the low limit is in force while
    // the signal would end the process.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
};

class FailedWrites : public ::testing::TestWithParam<FileFormat> {};

TEST_P(FailedWrites, LeaveTheTargetAsItWasAndNoTemporaryFile)
{
    ScratchFolder folder;
    const std::string name = std::string("photo.") + extensionOf(GetParam());
    const std::string path = folder.file(name);
    std::string error;
    // A good file must already be there, as the test is about what a failed replacement does to
    // it.
    ASSERT_TRUE(writeImageFile(path, patternDocument(ImageMode::rgb, 8, 8, 8, 0), error)) << error;
    const std::vector<std::uint8_t> before = fileBytes(path);
    // 160 x 120 x 3 is 57600 bytes of samples, chosen against a limit of 16384 so that the write
    // starts and then breaks off.
    const Document large = patternDocument(ImageMode::rgb, 8, 160, 120, 0, false, 7);
    // Starts as true, so the check below passes only if the write itself reports failure.
    bool written = true;
    {
        // The inner block ends the limit right after the write, before the checks run and the test
        // program writes anything else.
        FileSizeLimit limit(16384);
        written = writeImageFile(path, large, error);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(namesFileOnOneLine(error, "write", path));
    // The old file must keep its exact bytes, so new data may not go into the target before it is
    // complete.
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(folder.names(), std::vector<std::string>{name});
}

INSTANTIATE_TEST_SUITE_P(EachFormat, FailedWrites,
                         ::testing::Values(FileFormat::jpeg, FileFormat::png, FileFormat::tiff),
                         [](const ::testing::TestParamInfo<FileFormat>& item) { return formatName(item.param); });
#endif

TEST(Write, ReplacesAFileUnderAUtf8NameAndLeavesNothingElse)
{
    ScratchFolder folder;
    const std::u8string base = folder.path().u8string();
    // Paths are passed as UTF-8 bytes, which is why the folder name is copied from u8string and
    // not taken in the system's own encoding. The escapes spell accented letters and a dash; each
    // ends where a character that is not a hex digit follows.
    const std::string path = std::string(base.begin(), base.end()) + "/\xC3\xA9t\xC3\xA9 \xE2\x80\x93 photo.tif";
    std::string error;
    ASSERT_TRUE(writeImageFile(path, patternDocument(ImageMode::grey, 8, 4, 4, 0), error)) << error;
    // Differs from the first picture in mode and size, so remains of the old file could not pass
    // for the new one.
    const Document replacement = patternDocument(ImageMode::rgb, 8, 6, 5, 0);
    ASSERT_TRUE(writeImageFile(path, replacement, error)) << error;
    Document read;
    ASSERT_TRUE(readImageFile(path, read, error)) << error;
    EXPECT_EQ(read.mode, ImageMode::rgb);
    EXPECT_EQ(read.pixels, replacement.pixels);
    // Counts the entries in the folder without comparing the non-ASCII name; one entry means that
    // both writes went to the same file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 1);
}

TEST(FailedWrite, ARenameThatFailsRemovesTheTemporaryFile)
{
    ScratchFolder folder;
    std::filesystem::create_directory(folder.file("taken.png"));
    // With something inside, the folder at the target path can be neither replaced by a file nor
    // removed as an empty folder, so the last step of the write has to fail.
    std::filesystem::create_directory(folder.file("taken.png/inside"));
    std::string error;
    EXPECT_FALSE(writeImageFile(folder.file("taken.png"), patternDocument(ImageMode::rgb, 8, 8, 8, 0), error));
    EXPECT_TRUE(namesFileOnOneLine(error, "write", folder.file("taken.png")));
    // The picture was to go to this path, so any other entry would be a temporary file left
    // behind.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"taken.png"});
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("taken.png/inside")));
}

#ifndef _WIN32
TEST(Write, ReplacingAFileKeepsItsPermissions)
{
    ScratchFolder folder;
    const std::string path = folder.file("kept.tif");
    std::string error;
    ASSERT_TRUE(writeImageFile(path, patternDocument(ImageMode::grey, 8, 4, 4, 0), error)) << error;
    // Owner read and write with group read is 0640. Under the common umask of 022 a new file would
    // get 0644, so a replacement that did not take over the old permissions would show.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    ASSERT_TRUE(writeImageFile(path, patternDocument(ImageMode::rgb, 8, 4, 4, 0), error)) << error;
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    Document read;
    ASSERT_TRUE(readImageFile(path, read, error)) << error;
    // The first file was grey, so this proves that the second write replaced the content and did
    // not merely leave the old file with its permissions.
    EXPECT_EQ(read.mode, ImageMode::rgb);
}
#endif

} // namespace
} // namespace maridex::editor
