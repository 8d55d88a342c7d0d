// Preview requests against a small host whose filter serves them: picture sizes and row lengths,
// which addresses travel, when a request is sent at all, and the change detection behind it.

#include "automation/filter_invocation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fake_automation_host.h"
#include "tests/support/address_text.h"
#include "tests/support/message_capture.h"

namespace maridex::automation {
namespace {

using test_support::MessageCapture;
using testing::fourCC;
using testing::FakeAutomationHost;
using testing::PlayedEvent;

using test_support::addressText;

// The key parameter takes exactly four characters and the terminator, so a literal of another
// length does not compile.
std::string textOf(const PlayedEvent& play, const char (&key)[5])
{
    const editor::DescriptorItem* item = editor::findItem(play.descriptor, fourCC(key));
    // A marker for a missing item, so that a key left out is told apart from one sent with a null
    // address.
    return item != nullptr ? item->text : "(absent)";
}

// The first dialog on a 100 x 50 document in a 290 x 230 preview area.
class PreviewRequestTest : public ::testing::Test {
protected:
    PreviewRequestTest()
    {
        state.parameters = &parameters;
        setDefaultParameters(parameters);
        parameters.lens.width = 100;
        parameters.lens.height = 50;
        parameters.sizeLimit = 3000;
        // Only the basic suite is set here; further suites are acquired through it and released in
        // the destructor.
        setBasicSuite(state.suites, &host.basicSuite);
        // What allocating a new pair of preview buffers does.
        state.preview.largestWidth = 274;
        // The preview area less 16 in each direction: 290 - 16 = 274 and 230 - 16 = 214.
        state.preview.largestHeight = 214;
        // Both pictures start as pending, so the first look at either one has to send a request.
        state.preview.uncorrected.requested = 1;
        state.preview.corrected.requested = 1;
        state.preview.exifWanted = true;
    }

    ~PreviewRequestTest() override
    {
        // The suites must be released before the counts are checked. The host is still alive at
        // this point, since members are destroyed only after this body.
        releaseSuites(state.suites);
        EXPECT_EQ(host.heldSuites, 0);
        EXPECT_EQ(host.liveDescriptors, 0);
    }

    MessageCapture messages;
    FakeAutomationHost host;
    AutomationParameters parameters{};
    // Declared last and so destroyed first, because it points at the parameters and at the host's
    // basic suite.
    AutomationState state;
};

TEST_F(PreviewRequestTest, FirstPreviewIsTheUncorrectedPictureWithTheCameraFacts)
{
    EXPECT_TRUE(requestPreview(state, false));
    ASSERT_EQ(host.plays.size(), 1u);
    const PlayedEvent& play = host.plays[0];
    EXPECT_EQ(play.event, fourCC("MdxF"));
    EXPECT_EQ(play.dialogOptions, mxPlayDialogDontDisplay);
    EXPECT_EQ(state.preview.uncorrected.width, 274);
    // The scale is the smaller of 274 / 100 = 2.74 and 214 / 50 = 4.28, so 100 x 50 becomes 274 x
    // 137.
    EXPECT_EQ(state.preview.uncorrected.height, 137);
    EXPECT_EQ(state.preview.uncorrected.rowBytes, 824);
    EXPECT_EQ(textOf(play, "exMa"), addressText(state.preview.exifFacts.make));
    EXPECT_EQ(textOf(play, "exMo"), addressText(state.preview.exifFacts.model));
    EXPECT_EQ(textOf(play, "exFo"), addressText(&state.preview.exifFacts.focalLength));
    EXPECT_EQ(textOf(play, "prUn"), addressText(&state.preview.uncorrected));
    // The corrected picture is still pending but not on view, so its address goes out as null and
    // the filter has one record to serve.
    EXPECT_EQ(textOf(play, "prCo"), addressText(nullptr));
    EXPECT_EQ(editor::findItem(play.descriptor, fourCC("intM"))->enumValue, fourCC("biCu"));
    // The host answered with the cancellation code, which a preview request has to count as
    // success.
    EXPECT_EQ(state.runStatus, mxNoError);
    // The camera facts are asked for once; the next test sees a null address in their place.
    EXPECT_FALSE(state.preview.exifWanted);
    EXPECT_EQ(state.preview.current, &state.preview.uncorrected);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PreviewRequestTest, SwitchingPicturesRequestsOnlyWhatIsNotUpToDate)
{
    parameters.interpolation = 4;  // previews always use bicubic
    ASSERT_TRUE(requestPreview(state, false));
    ASSERT_EQ(host.plays.size(), 1u);

    EXPECT_TRUE(requestPreview(state, true));
    ASSERT_EQ(host.plays.size(), 2u);
    // The second request carries both records, not just the corrected one that is now on view.
    EXPECT_EQ(textOf(host.plays[1], "prUn"), addressText(&state.preview.uncorrected));
    EXPECT_EQ(textOf(host.plays[1], "prCo"), addressText(&state.preview.corrected));
    EXPECT_EQ(textOf(host.plays[1], "exMa"), addressText(nullptr));
    EXPECT_EQ(editor::findItem(host.plays[1].descriptor, fourCC("intM"))->enumValue, fourCC("biCu"));
    EXPECT_EQ(state.preview.current, &state.preview.corrected);

    // Back to the uncorrected picture: only the screen changes.
    EXPECT_TRUE(requestPreview(state, false));
    EXPECT_EQ(host.plays.size(), 2u);
    // The same picture again: nothing changes.
    EXPECT_FALSE(requestPreview(state, false));
    EXPECT_EQ(host.plays.size(), 2u);

    // The interpolation is not part of the corrected picture's parameters.
    parameters.interpolation = 0;
    // True because the picture on view changes, while the play count stays at 2: the corrected
    // picture is still up to date.
    EXPECT_TRUE(requestPreview(state, true));
    EXPECT_EQ(host.plays.size(), 2u);
    EXPECT_EQ(state.preview.corrected.requested, 0);
}

TEST_F(PreviewRequestTest, ChangingALensValueMarksTheCorrectedPictureAndRefits)
{
    ASSERT_TRUE(requestPreview(state, false));
    ASSERT_TRUE(requestPreview(state, true));
    ASSERT_EQ(host.plays.size(), 2u);
    // The expansion starts at 0, so any growth seen below comes from the lens change.
    ASSERT_EQ(parameters.expandLeft, 0);

    parameters.lens.k1 = -0.1;  // barrel correction: Fit inner grows the canvas
    EXPECT_TRUE(requestPreview(state, false));
    // The uncorrected picture does not depend on the lens, so nothing is played. The change only
    // marks the corrected picture and refits the canvas.
    EXPECT_EQ(host.plays.size(), 2u);
    EXPECT_EQ(state.preview.corrected.requested, 1);
    EXPECT_GT(parameters.expandLeft, 0);
    EXPECT_GT(state.fittedWidth, 100.0);

    EXPECT_TRUE(requestPreview(state, true));
    ASSERT_EQ(host.plays.size(), 3u);
    const PlayedEvent& play = host.plays[2];
    EXPECT_EQ(editor::findItem(play.descriptor, fourCC("caLe"))->integer, parameters.expandLeft);
    EXPECT_EQ(editor::findItem(play.descriptor, fourCC("paK1"))->number, -0.1);
    // The corrected picture is of the expanded canvas, scaled into the largest preview.
    const std::int32_t canvasWidth = 100 + parameters.expandLeft + parameters.expandRight;
    const std::int32_t canvasHeight = 50 + parameters.expandTop + parameters.expandBottom;
    // For example, a canvas of 120 x 60 gives min(2.283, 3.567) = 2.283 and so a picture of 274 x
    // 137. Adding 0.5 before the cast rounds to the nearest pixel.
    const double scale = std::min(274.0 / canvasWidth, 214.0 / canvasHeight);
    EXPECT_EQ(state.preview.corrected.width, static_cast<std::int32_t>(canvasWidth * scale + 0.5));
    EXPECT_EQ(state.preview.corrected.height, static_cast<std::int32_t>(canvasHeight * scale + 0.5));
}

TEST_F(PreviewRequestTest, AnEmptyCanvasOrPictureSkipsTheRequest)
{
    // Custom mode keeps the expansions set here instead of fitting new ones. They remove 60 + 40 =
    // 100 columns, the whole width of the document.
    parameters.expandMode = expandCustom;
    parameters.expandLeft = -60;
    parameters.expandRight = -40;
    EXPECT_TRUE(requestPreview(state, true));
    EXPECT_TRUE(host.plays.empty());
    // A skipped request stays pending, so it can be sent once the canvas has an area again.
    EXPECT_EQ(state.preview.corrected.requested, 1);

    // A picture that would round to no pixels at all.
    parameters.expandLeft = 0;
    parameters.expandRight = 0;
    // A largest width of 0 makes the scale 0, so both sides of the picture come out as 0.
    state.preview.largestWidth = 0;
    EXPECT_TRUE(requestPreview(state, false));
    EXPECT_TRUE(host.plays.empty());
}

TEST_F(PreviewRequestTest, AFailedRequestStaysPendingAndKeepsTheCameraFactsWanted)
{
    host.failures["MdxF"] = mxHostInsufficient;
    EXPECT_TRUE(requestPreview(state, false));
    EXPECT_EQ(state.runStatus, mxHostInsufficient);
    EXPECT_EQ(state.preview.uncorrected.requested, 1);
    EXPECT_TRUE(state.preview.exifWanted);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, filterFailedMessage);

    // The flag is still set from the failed request, so the same call tries again. This time it
    // fails at the lookup of the filter's event.
    host.failures.clear();
    host.filterInstalled = false;
    state.runStatus = 0;
    EXPECT_TRUE(requestPreview(state, false));
    EXPECT_NE(state.runStatus, mxNoError);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, filterNotFoundMessage);
}

TEST(PreviewRowBytes, ThreeBytesAPixelRoundedUpToFour)
{
    // A width of 5 needs 15 bytes and gets 16; 4 needs 12 and gets exactly that; 274 needs 822 and
    // gets 824.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{1, 4}, {3, 12}, {4, 12}, {5, 16}, {274, 824}, {1000, 3000}};
    for (const auto& [width, rowBytes] : cases)
        EXPECT_EQ(previewRowBytes(width), rowBytes) << width;
}

TEST(ParametersUnchanged, FirstComparisonDiffersAndOnlyShapingValuesCount)
{
    AutomationParameters parameters{};
    setDefaultParameters(parameters);
    AutomationState state;
    state.parameters = &parameters;
    // The comparison also stores what it compared: the first call finds nothing stored that
    // matches, the second finds the values of the first.
    EXPECT_FALSE(parametersUnchanged(state));
    EXPECT_TRUE(parametersUnchanged(state));

    // Not compared: interpolation, width in units; the expansions outside Custom mode.
    parameters.interpolation = 5;
    parameters.lens.widthInUnits = 30.0;
    parameters.expandLeft = 12;
    EXPECT_TRUE(parametersUnchanged(state));

    // The changes pile up in one block, so their order matters: "mode" switches to Custom, and
    // only then does the expansion in the next entry count.
    const struct {
        const char* name;
        void (*change)(AutomationParameters&);
    } changes[] = {
        {"scale", [](AutomationParameters& p) { p.lens.scale = 1.5; }},
        {"k3", [](AutomationParameters& p) { p.lens.k3 = 0.01; }},
        {"p2", [](AutomationParameters& p) { p.lens.p2 = 0.01; }},
        {"yc", [](AutomationParameters& p) { p.lens.yc = 0.1; }},
        {"fisheye", [](AutomationParameters& p) { p.lens.fisheyeRadius = 2.0; }},
        {"orientation", [](AutomationParameters& p) { p.lens.orientation = 1; }},
        {"mode", [](AutomationParameters& p) { p.expandMode = expandCustom; }},
        {"custom expansion", [](AutomationParameters& p) { p.expandBottom = 7; }},
        {"size limit", [](AutomationParameters& p) { p.sizeLimit = 1234; }},
        {"crosshair", [](AutomationParameters& p) { p.crosshair = 0; }},
    };
    for (const auto& change : changes) {
        change.change(parameters);
        // The first call has to notice the change and the second has to find it stored; otherwise
        // one change would keep marking the picture.
        EXPECT_FALSE(parametersUnchanged(state)) << change.name;
        EXPECT_TRUE(parametersUnchanged(state)) << change.name;
    }
}

}  // namespace
}  // namespace maridex::automation
