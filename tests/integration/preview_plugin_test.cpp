// The filter plug-in's preview services played in-process as the automation plug-in plays them:
// request records in this process, their addresses as "%p" text in the descriptor, and the
// editor's real channel ports and colour space suites behind the filter. Also `--channels` on the
// command line, which leaves the channels that are not targeted as they were.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "editor/cli/command_line.h"
#include "editor/host/filter_host.h"
#include "editor/files/image_files.h"
#include "editor/host/plugin_loader.h"
#include "host/api/mx_events.h"
#include "platform/platform.h"
#include "tests/support/address_text.h"
#include "tests/support/documents.h"
#include "tests/support/loaded_filter_plugin.h"
#include "tests/support/scratch_folder.h"

namespace maridex::editor {
namespace {

using test_support::shapedDocument;

// Each test shapes a document, wraps output buffers in Picture records and hands both to play(),
// which puts the record addresses into the descriptor and runs the filter once. The filter writes
// through those addresses, so the results are read back from the Picture: its bytes, and its
// requested flag, which is 0 once the request has been served. A preview run ends with
// mxUserCancelled even when it succeeds, so that is the code the tests expect of a good run.
// Faults and the host's options have to be set before play(); the report, suite counters and
// conversion counts are looked at after it.
constexpr std::uint8_t untouched = 0xEE;
constexpr MxFourCC keyUncorrected = MX_FOURCC('p', 'r', 'U', 'n');
constexpr MxFourCC keyCorrected = MX_FOURCC('p', 'r', 'C', 'o');

// A request record with its own pixels; rows carry `padding` bytes beyond the 3 * width used.
struct Picture {
    // Every byte starts as the marker value, so a byte the filter should leave alone can be
    // checked afterwards. A picture of 2 x 1 with 5 bytes of padding gets 11 bytes, of which the
    // last 5 must keep the marker.
    Picture(std::int32_t width, std::int32_t height, std::int32_t padding = 0)
        : pixels(static_cast<std::size_t>((3 * width + padding) * height), untouched)
    {
        request.requested = 1;
        request.width = width;
        request.height = height;
        request.rowBytes = 3 * width + padding;
        // The record points into the vector's own storage, so a test may overwrite the bytes but
        // must not resize the vector before the filter has run.
        request.pixels = pixels.data();
    }
    // A copy's record would still point at the pixels of the picture it was copied from. Deleting
    // the copy also leaves the type without a move, so a Picture stays where it was built and its
    // address text stays valid.
    Picture(const Picture&) = delete;

    // Blue, green, red of pixel (x, y).
    std::vector<int> at(std::int32_t x, std::int32_t y) const
    {
        // Rows are found by the record's rowBytes and not by the width. With 41 pixels and 3 bytes
        // of padding a row is 126 bytes, so pixel (20, 15) starts at 15 * 126 + 60 = 1950.
        const std::uint8_t* pixel = pixels.data() + y * request.rowBytes + 3 * x;
        return {pixel[0], pixel[1], pixel[2]};
    }

    MxPreviewRequest request{};
    std::vector<std::uint8_t> pixels;
};

using test_support::addressText;

// The value is in the document's own sample scale, so full intensity is 255 at 8 bits but 32768 at
// 16 bits. A flat channel keeps its value however pixels are averaged, which lets a test look at
// channel choice or colour conversion alone.
void fillChannel(Document& document, std::int32_t channel, std::uint32_t value)
{
    for (std::int32_t y = 0; y < document.height; ++y)
        for (std::int32_t x = 0; x < document.width; ++x)
            document.setSample(x, y, channel, value);
}

class PreviewPlugin : public test_support::LoadedFilterPlugin {
protected:
    // Plays the filter's event with the request addresses, as a preview request is played; the
    // document must come back unchanged whatever the answer.
    std::int16_t play(Document& document, Picture* uncorrected, Picture* corrected,
                      const CorrectionOptions& correction = {}, std::int32_t crosshair = 0)
    {
        // The options are built anew for each call, so nothing of an earlier request is carried
        // over in the descriptor.
        FilterRunOptions options;
        options.offerWideResultCode = offerWideResultCode;
        options.hasDescriptor = true;
        options.descriptor = correctionDescriptor(correction);
        // A picture that is not wanted still gets its key, with the text made from a null address,
        // so both keys are present in every run.
        putItem(options.descriptor, textItem(keyUncorrected, addressText(uncorrected ? &uncorrected->request : nullptr)));
        putItem(options.descriptor, textItem(keyCorrected, addressText(corrected ? &corrected->request : nullptr)));
        putItem(options.descriptor, integerItem(MX_KEY_CROSSHAIR, crosshair));
        // A full copy is taken because the filter works on the caller's document in place of a
        // duplicate.
        const std::vector<std::uint8_t> before = document.pixels;
        const std::int16_t result = runFilter(services, plugin, document, options, report);
        // These are EXPECT checks because the ASSERT forms return without a value and would not
        // compile in a function that returns the result code. They hold for failing runs too: no
        // suite may stay held after a refused acquire or a failed read.
        EXPECT_EQ(document.pixels, before);
        EXPECT_EQ(report.heldSuites, 0);
        return result;
    }

    // Kept in the fixture so that a test can read the message and the whole result code after
    // play() has returned.
    FilterRunReport report;
    // Read at each play(), so a test that wants the shorter host record has to clear it before the
    // call.
    bool offerWideResultCode = true;
};

TEST_F(PreviewPlugin, GreyDocumentIsAveragedIntoEqualBlueGreenRedAndPaddingStaysUntouched)
{
    // Each preview pixel covers a 2 x 2 block of the 4 x 2 document: (10 + 30 + 50 + 70) / 4 = 40
    // on the left and (100 + 200 + 0 + 40) / 4 = 85 on the right.
    Document document = shapedDocument(ImageMode::grey, 8, 4, 2);
    const std::uint32_t values[2][4] = {{10, 30, 100, 200}, {50, 70, 0, 40}};
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 4; ++x)
            document.setSample(x, y, 0, values[y][x]);
    Picture picture(2, 1, 5);
    ASSERT_EQ(play(document, &picture, nullptr), mxUserCancelled) << report.message;
    EXPECT_EQ(picture.request.requested, 0);
    EXPECT_EQ(picture.at(0, 0), (std::vector<int>{40, 40, 40}));
    EXPECT_EQ(picture.at(1, 0), (std::vector<int>{85, 85, 85}));
    for (std::size_t i = 6; i < picture.pixels.size(); ++i)
        EXPECT_EQ(picture.pixels[i], untouched) << "padding byte " << i;
    // A grey document has a composite channel to show, so no message about a missing one may
    // appear.
    EXPECT_TRUE(shownMessages().empty());
}

TEST_F(PreviewPlugin, RgbDocumentsShowTheirTargetedChannels)
{
    struct Case {
        const char* name;
        std::vector<bool> targeted;   // red, green, blue, alpha
        std::vector<int> expected;    // blue, green, red of the one preview pixel
    };
    // The samples are red 10, green 20 and blue 30, and the result is read as blue, green, red.
    // One targeted colour channel is repeated in all three bytes, two leave the missing one at 0,
    // and alpha has no influence.
    const Case cases[] = {
        {"all three", {true, true, true, false}, {30, 20, 10}},
        {"only red, shown as grey", {true, false, false, false}, {10, 10, 10}},
        {"only blue, shown as grey", {false, false, true, false}, {30, 30, 30}},
        {"red and blue, green reads 0", {true, false, true, false}, {30, 0, 10}},
        {"alpha targeted besides", {true, true, true, true}, {30, 20, 10}},
    };
    for (const Case& c : cases) {
        // The 3 x 3 document shrinks to a single pixel; as its channels are flat, a wrong result
        // points to the choice of channels and not to the averaging.
        Document document = shapedDocument(ImageMode::rgb, 8, 3, 3, 1);
        fillChannel(document, 0, 10);
        fillChannel(document, 1, 20);
        fillChannel(document, 2, 30);
        fillChannel(document, 3, 255);
        document.targeted = c.targeted;
        Picture picture(1, 1);
        ASSERT_EQ(play(document, &picture, nullptr), mxUserCancelled) << c.name << ": " << report.message;
        EXPECT_EQ(picture.at(0, 0), c.expected) << c.name;
    }
}

TEST_F(PreviewPlugin, DeepCmykAndLabDocumentsAreConvertedForTheMonitor)
{
    struct Case {
        const char* name;
        ImageMode mode;
        std::int32_t depth;
        std::vector<std::uint32_t> samples;
        std::vector<int> expected;   // blue, green, red
        int tolerance;
    };
    // 16-bit samples run from 0 to 32768, so 16384 becomes 127.5 and is rounded up to 128. In CMYK
    // 0 is bare paper and the highest sample is full ink; in Lab 128 or 16384 is the neutral
    // middle of a and b. The tolerance is 0 where the result is plain scaling and wider where a
    // colour conversion decides it.
    const Case cases[] = {
        {"16-bit RGB", ImageMode::rgb, 16, {32768, 16384, 0}, {0, 128, 255}, 0},
        {"CMYK paper", ImageMode::cmyk, 8, {0, 0, 0, 0}, {255, 255, 255}, 2},
        {"CMYK black ink", ImageMode::cmyk, 8, {0, 0, 0, 255}, {32, 31, 35}, 3},
        {"CMYK cyan ink", ImageMode::cmyk, 16, {32768, 0, 0, 0}, {239, 174, 0}, 3},
        {"Lab white", ImageMode::lab, 8, {255, 128, 128}, {255, 255, 255}, 1},
        {"Lab mid grey", ImageMode::lab, 16, {16448, 16384, 16384}, {119, 119, 119}, 2},
    };
    for (const Case& c : cases) {
        // Neither 5 columns nor 3 rows divide evenly by 2, so the preview pixels cover uneven
        // parts of the document and must still all show its one colour, which is why the loops
        // below check all four.
        Document document = shapedDocument(c.mode, c.depth, 5, 3);
        for (std::size_t channel = 0; channel < c.samples.size(); ++channel)
            fillChannel(document, static_cast<std::int32_t>(channel), c.samples[channel]);
        Picture picture(2, 2);
        ASSERT_EQ(play(document, &picture, nullptr), mxUserCancelled) << c.name << ": " << report.message;
        for (std::int32_t y = 0; y < 2; ++y)
            for (std::int32_t x = 0; x < 2; ++x)
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(picture.at(x, y)[i], c.expected[i], c.tolerance) << c.name << ", byte " << i;
    }
}

TEST_F(PreviewPlugin, ConversionRunsInBatchesOfSixteenThousandPixels)
{
    struct Case {
        std::int32_t width;
        std::int32_t height;
        std::vector<std::uint32_t> counts;
    };
    // A full batch is always followed by another conversion of whatever is left, even nothing: 160
    // * 100 = 16000 gives 16000 and then 0, while 199 * 80 = 15920 fits in one. 16001 * 2 = 32002
    // gives two full batches and 2, which also shows that a batch ends inside a row and runs on
    // into the next.
    const Case cases[] = {
        {160, 100, {16000, 0}},
        {199, 80, {15920}},
        {16001, 2, {16000, 16000, 2}},
    };
    Document document = shapedDocument(ImageMode::rgb, 8, 16, 8);
    for (const Case& c : cases) {
        // The counts add up over runs of the same services, so they are emptied to let each case
        // see its own batches.
        services.colorConversions = {};
        Picture picture(c.width, c.height);
        ASSERT_EQ(play(document, &picture, nullptr), mxUserCancelled) << report.message;
        EXPECT_EQ(services.colorConversions.counts, c.counts) << c.width << " x " << c.height;
    }
}

TEST_F(PreviewPlugin, CorrectedPreviewOfACentredIdentityLensIsTheUncorrectedOneWithACrosshair)
{
    // The document is exactly twice the preview each way. The samples differ by column, row and
    // channel, so a shifted picture or swapped channels would show in the comparison.
    Document document = shapedDocument(ImageMode::rgb, 8, 82, 62);
    for (std::int32_t y = 0; y < 62; ++y)
        for (std::int32_t x = 0; x < 82; ++x)
            for (std::int32_t channel = 0; channel < 3; ++channel)
                document.setSample(x, y, channel, static_cast<std::uint32_t>((x * 3 + y * 5 + channel * 40) % 200));
    // The two pictures have different padding, 124 and 126 bytes a row, so using the row length of
    // one for the other would slant the result.
    Picture uncorrected(41, 31, 1);
    Picture corrected(41, 31, 3);
    ASSERT_EQ(play(document, &uncorrected, &corrected, {}, 1), mxUserCancelled) << report.message;
    EXPECT_EQ(uncorrected.request.requested, 0);
    EXPECT_EQ(corrected.request.requested, 0);
    // Pixels are stored blue, green, red, so pure red has its 255 last. The crosshair runs through
    // column 20 of 41 and row 15 of 31, the middle ones.
    const std::vector<int> red{0, 0, 255};
    for (std::int32_t y = 0; y < 31; ++y) {
        for (std::int32_t x = 0; x < 41; ++x) {
            if (x == 20 || y == 15)
                EXPECT_EQ(corrected.at(x, y), red) << x << ", " << y;
            else
                EXPECT_EQ(corrected.at(x, y), uncorrected.at(x, y)) << x << ", " << y;
        }
        // The padding begins after the 123 bytes of the 41 pixels; the crosshair's horizontal line
        // must not run on into it.
        const std::uint8_t* padding = corrected.pixels.data() + y * corrected.request.rowBytes + 3 * 41;
        EXPECT_EQ(std::vector<std::uint8_t>(padding, padding + 3), std::vector<std::uint8_t>(3, untouched));
    }

    // Without the crosshair, and with the uncorrected picture already there, only the corrected
    // one is rendered again.
    Picture again(41, 31, 3);
    // 77 is a value the document's pattern would not give everywhere. Finding it in the new
    // corrected picture shows that the source is the uncorrected picture's buffer as it stands,
    // not the document.
    uncorrected.pixels.assign(uncorrected.pixels.size(), 77);
    uncorrected.request.requested = 0;
    ASSERT_EQ(play(document, &uncorrected, &again), mxUserCancelled) << report.message;
    EXPECT_EQ(uncorrected.pixels, std::vector<std::uint8_t>(uncorrected.pixels.size(), 77));
    EXPECT_EQ(again.at(20, 15), (std::vector<int>{77, 77, 77}));
}

TEST_F(PreviewPlugin, ExpandedCanvasShowsTheImageSmallerWithinBlackBorders)
{
    Document document = shapedDocument(ImageMode::grey, 8, 40, 20);
    fillChannel(document, 0, 180);
    CorrectionOptions correction;
    correction.expandLeft = 20;
    correction.expandRight = 20;
    correction.expandTop = 10;
    correction.expandBottom = 10;
    // The canvas is 40 + 20 + 20 = 80 wide and 20 + 10 + 10 = 40 high, drawn at half size. The
    // image therefore covers columns 10 to 29 and rows 5 to 14, and the points below lie on either
    // side of those limits.
    Picture uncorrected(40, 20);
    Picture corrected(40, 20);
    ASSERT_EQ(play(document, &uncorrected, &corrected, correction), mxUserCancelled) << report.message;
    // The canvas is twice the image each way, so the image fills the middle half.
    EXPECT_EQ(corrected.at(1, 10), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(corrected.at(20, 1), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(corrected.at(20, 10), (std::vector<int>{180, 180, 180}));
    EXPECT_EQ(corrected.at(12, 7), (std::vector<int>{180, 180, 180}));
    EXPECT_EQ(corrected.at(28, 13), (std::vector<int>{180, 180, 180}));
    EXPECT_EQ(corrected.at(35, 10), (std::vector<int>{0, 0, 0}));
}

TEST_F(PreviewPlugin, WithoutATargetedCompositeChannelThePreviewIsLightGrey)
{
    // The text is compared whole, line breaks included, so any change to the plug-in's wording has
    // to be made here as well.
    const char* const message =
        "Orvik Maridex Filter: Could not find any target composite channels.\nYou e.g. marked an alpha channel or are "
        "using multichannel.\n\nCannot show any preview.\nThe transformation, of the marked channel(s), will work "
        "though.";
    Document alphaOnly = shapedDocument(ImageMode::rgb, 8, 4, 4, 1);
    alphaOnly.targeted = {false, false, false, true};
    Document multichannel;
    std::string problem;
    ASSERT_TRUE(shapeDocument(multichannel, ImageMode::multichannel, 8, 4, 4, 0, problem, 2)) << problem;
    // An RGB document with just its alpha targeted and a multichannel document must give the same
    // answer, since neither has a composite channel to show.
    for (Document* document : {&alphaOnly, &multichannel}) {
        // Emptied for each document, as the check below expects exactly one message per run.
        messages->shown.clear();
        Picture picture(3, 2, 2);
        ASSERT_EQ(play(*document, &picture, nullptr), mxUserCancelled) << report.message;
        ASSERT_EQ(shownMessages().size(), 1u);
        EXPECT_EQ(shownMessages()[0], message);
        // The grey fill covers the whole buffer, including the 2 padding bytes of each row, unlike
        // an ordinary preview, which leaves the padding alone.
        EXPECT_EQ(picture.pixels, std::vector<std::uint8_t>(picture.pixels.size(), 200));
        EXPECT_EQ(picture.request.requested, 0);
    }
}

TEST_F(PreviewPlugin, AChannelThatCannotBeReadFailsWithPixelsAndFlagsUntouched)
{
    Document document = shapedDocument(ImageMode::rgb, 8, 4, 4);
    // The second channel read fails, so the failure comes after one read has already succeeded.
    // The pixels must still be untouched, which means that nothing is written until the reads are
    // done.
    services.faults.faults = {{FaultKind::channelRead, 2}};
    Picture uncorrected(2, 2);
    Picture corrected(2, 2);
    ASSERT_EQ(play(document, &uncorrected, &corrected), mxHostInsufficient);
    EXPECT_EQ(uncorrected.request.requested, 1);
    EXPECT_EQ(corrected.request.requested, 1);
    EXPECT_EQ(uncorrected.pixels, std::vector<std::uint8_t>(uncorrected.pixels.size(), untouched));
    EXPECT_EQ(corrected.pixels, std::vector<std::uint8_t>(corrected.pixels.size(), untouched));
    // No conversion may have begun either, since it comes after the reads.
    EXPECT_TRUE(services.colorConversions.counts.empty());
}

TEST_F(PreviewPlugin, ARefusedSuiteIsReportedWholeAndNothingStaysHeldForTheNextCall)
{
    Document document = shapedDocument(ImageMode::rgb, 8, 4, 4);
    // The channel ports suite is had, the colour space suite after it refused.
    services.faults.faults = {{FaultKind::suiteAcquire, 2}};
    Picture refused(2, 2);
    EXPECT_NE(play(document, &refused, nullptr), mxNoError);
    // The report carries the whole code, while the value returned by play() is just 16 bits wide.
    EXPECT_EQ(report.resultCode, MX_CODE_SUITE_UNAVAILABLE);
    EXPECT_NE(report.message.find("'!SNF'"), std::string::npos) << report.message;
    EXPECT_EQ(services.suites.refusedAcquires, 1);

    // The next request acquires both suites afresh and releases both.
    const std::int64_t acquiresBefore = services.suites.acquires;
    Picture served(2, 2);
    ASSERT_EQ(play(document, &served, nullptr), mxUserCancelled) << report.message;
    EXPECT_EQ(report.resultCode, 0);
    EXPECT_EQ(services.suites.acquires - acquiresBefore, 2);
    EXPECT_EQ(services.suites.unmatchedReleases, 0);
    EXPECT_EQ(served.request.requested, 0);
}

TEST_F(PreviewPlugin, AHostWhoseRecordEndsBeforeTheWholeCodeIsServedAndGetsTheWord)
{
    Document document = shapedDocument(ImageMode::rgb, 8, 4, 4);
    offerWideResultCode = false;
    services.faults.faults = {{FaultKind::suiteAcquire, 2}};
    Picture refused(2, 2);
    const std::int16_t result = play(document, &refused, nullptr);
    // Without room for the whole code the host gets its low 16 bits as the filter's result, and
    // the report's own code stays 0.
    EXPECT_EQ(result, static_cast<std::int16_t>(MX_CODE_SUITE_UNAVAILABLE & 0xFFFF));
    EXPECT_EQ(report.resultCode, 0);
    EXPECT_EQ(services.suites.refusedAcquires, 1);
}

TEST_F(PreviewPlugin, RequestsThatAreNotSetOrNotUsableAreLeftAlone)
{
    Document document = shapedDocument(ImageMode::rgb, 8, 4, 4);
    {
        Picture picture(2, 2);
        // A record that is not asked for is no error: the run ends like a served one, with no
        // pixel written and no conversion made.
        picture.request.requested = 0;
        ASSERT_EQ(play(document, &picture, nullptr), mxUserCancelled) << report.message;
        EXPECT_EQ(picture.pixels, std::vector<std::uint8_t>(picture.pixels.size(), untouched));
        EXPECT_TRUE(services.colorConversions.counts.empty());
    }
    {
        // The corrected picture needs the uncorrected one as its source; without it, it waits.
        Picture corrected(2, 2);
        ASSERT_EQ(play(document, nullptr, &corrected), mxUserCancelled) << report.message;
        // The flag stays set, so the request is still open for a later call that brings the
        // uncorrected picture along.
        EXPECT_EQ(corrected.request.requested, 1);
        EXPECT_EQ(corrected.pixels, std::vector<std::uint8_t>(corrected.pixels.size(), untouched));
    }
    struct Bad {
        const char* name;
        std::int32_t width;
        std::int32_t height;
        std::int32_t rowBytes;
        bool pixels;
    };
    // Four pixels need 12 bytes, so a row of 11 is one too short. Each of the other cases breaks
    // one field and keeps the rest usable.
    const Bad bads[] = {
        {"rows shorter than the pixels", 4, 2, 11, true},
        {"no width", 0, 2, 12, true},
        {"negative height", 4, -2, 12, true},
        {"no pixels", 4, 2, 12, false},
    };
    for (const Bad& bad : bads) {
        // The picture is built whole and just its record is spoilt, so there is a real buffer of
        // 24 bytes in which a stray write would show.
        Picture picture(4, 2);
        picture.request.width = bad.width;
        picture.request.height = bad.height;
        picture.request.rowBytes = bad.rowBytes;
        if (!bad.pixels)
            picture.request.pixels = nullptr;
        // Unlike a request that is not set, an unusable one is reported as an error, and its flag
        // stays set.
        EXPECT_EQ(play(document, &picture, nullptr), mxBadParameters) << bad.name;
        EXPECT_EQ(picture.request.requested, 1) << bad.name;
        EXPECT_EQ(picture.pixels, std::vector<std::uint8_t>(picture.pixels.size(), untouched)) << bad.name;
    }
}

TEST(ChannelsOption, CorrectsOnlyTheListedChannels)
{
    const test_support::ScratchFolder scratch;
    const std::filesystem::path& folder = scratch.path();
    Document document;
    std::string problem;
    ASSERT_TRUE(shapeDocument(document, ImageMode::rgb, 8, 64, 48, 0, problem)) << problem;
    // Neighbouring samples differ by 11 across and 7 down, so a pixel fetched from another place
    // nearly always has another value.
    for (std::int32_t y = 0; y < 48; ++y)
        for (std::int32_t x = 0; x < 64; ++x)
            for (std::int32_t channel = 0; channel < 3; ++channel)
                document.setSample(x, y, channel, static_cast<std::uint32_t>((x * 11 + y * 7 + channel * 60) % 256));
    const std::string input = (folder / "in.png").string();
    const std::string output = (folder / "out.png").string();
    std::string error;
    ASSERT_TRUE(writeImageFile(input, document, error)) << error;

    // The list mixes a name and a number and leaves out green, which must come back exactly as it
    // was although the same lens correction moves the red samples.
    EXPECT_EQ(runCommandLine({"filter", input, "-o", output, "--k1", "0.2", "--channels", "red,3", "--plugins",
                              MARIDEX_PLUGIN_FOLDER, "-q"}),
              exitSuccess);
    Document result;
    ASSERT_TRUE(readImageFile(output, result, error)) << error;
    // Changed red samples are counted rather than demanded everywhere, because some pixels can
    // come out the same. More than 1000 of the 3072 have to differ.
    int changedRed = 0;
    for (std::int32_t y = 0; y < 48; ++y)
        for (std::int32_t x = 0; x < 64; ++x) {
            changedRed += result.sample(x, y, 0) != document.sample(x, y, 0) ? 1 : 0;
            ASSERT_EQ(result.sample(x, y, 1), document.sample(x, y, 1)) << x << ", " << y;
        }
    EXPECT_GT(changedRed, 1000);
    EXPECT_NE(result.pixels, document.pixels);

    // The input was written without an alpha channel, so naming one is answered as wrong usage.
    EXPECT_EQ(runCommandLine({"filter", input, "-o", output, "--channels", "alpha", "--plugins", MARIDEX_PLUGIN_FOLDER}),
              exitUsage);
}

}  // namespace
}  // namespace maridex::editor
