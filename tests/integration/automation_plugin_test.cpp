// The built automation plug-in run by the editor with the built filter plug-in beside it: the
// canvas sizes the editor sees around the filter's play, the pixels that come out, what is
// recorded, and how a run that cannot find, or fails in, the filter leaves the document.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "editor/host/automation_host.h"
#include "editor/files/document.h"
#include "editor/host/filter_host.h"
#include "editor/host/plugin_loader.h"
#include "platform/platform.h"
#include "tests/support/documents.h"
#include "tests/support/four_cc.h"
#include "tests/support/loaded_plugin_folder.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace maridex::editor {
namespace {

using test_support::fourCC;

// Every pixel different: red the column, green the row, blue a mix.
Document patternDocument(std::int32_t width, std::int32_t height, double resolution = 72.0)
{
    // Red gives the column, green the row and blue mixes both, so an image moved by one column or
    // one row compares unequal. Pixel (30, 10) holds red 30, green 10 and blue (210 + 130) % 256 =
    // 84. Past column 255 red starts again at 0.
    Document document = test_support::filledDocument(ImageMode::rgb, 8, width, height, [](auto x, auto y, auto c) {
        return c == 0 ? x % 256 : c == 1 ? y % 256 : (7 * x + 13 * y) % 256;
    });
    document.resolution = resolution;
    return document;
}

// Amounts are pixels added to a side; a negative one cuts that side. The parameters run left,
// right, top, bottom, while the items are put in as top, bottom, left, right, so go by the key
// when changing either.
Descriptor customExpansion(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom)
{
    Descriptor descriptor;
    putItem(descriptor, integerItem(fourCC("caTo"), top));
    putItem(descriptor, integerItem(fourCC("caBo"), bottom));
    putItem(descriptor, integerItem(fourCC("caLe"), left));
    putItem(descriptor, integerItem(fourCC("caRi"), right));
    // The mode goes with the four amounts here. AutomationFit gives other modes without amounts
    // and leaves the run to work them out.
    putItem(descriptor, enumeratedItem(fourCC("expM"), fourCC("expT"), fourCC("excu")));
    return descriptor;
}

// Both run overloads leave their outcome in report, which the tests and playedEvents read
// afterwards, so playedEvents means something only after a run.
class AutomationPlugin : public test_support::LoadedPluginFolder {
protected:
    std::int32_t run(Document& document, const AutomationRunOptions& options, const PluginSet& set)
    {
        // A test may run more than once, as the silent one does for two dialog settings, and the
        // plays and history of the earlier run must not count for the later.
        report = AutomationReport{};
        const std::int32_t result = runAutomation(services, set, *automation, document, options, report);
        // Checked here so that failed and cancelled runs are held to it too: whatever the result,
        // descriptors, references and suites have to be given back. EXPECT lets the result still
        // reach the test.
        EXPECT_EQ(report.leakedDescriptors, 0);
        EXPECT_EQ(report.leakedReferences, 0);
        EXPECT_EQ(report.heldSuites, 0);
        return result;
    }

    // Runs with the loaded plug-ins, the filter among them; a test that wants the filter absent
    // passes its own set to the other overload.
    std::int32_t run(Document& document, const AutomationRunOptions& options = {})
    {
        return run(document, options, plugins);
    }

    // Events in the order played, with the document's size after each.
    std::vector<std::string> playedEvents() const
    {
        std::vector<std::string> played;
        for (const PlayRecord& play : report.plays) {
            // The highest byte is the first letter, so shifts by 24, 16, 8 and 0 spell the code in
            // reading order, and the closing 0 ends the string. A canvas change to 120 by 80 reads
            // "CnvS 120x80".
            const char code[] = {static_cast<char>(play.event >> 24), static_cast<char>(play.event >> 16),
                                 static_cast<char>(play.event >> 8), static_cast<char>(play.event), 0};
            played.push_back(std::string(code) + " " + std::to_string(play.width) + "x" + std::to_string(play.height));
        }
        return played;
    }

    AutomationReport report;
};

// The expected events fix when the canvas changes as well as its size: a CnvS before MdxF makes
// room for the filter, one after it crops the filter's result.
struct SplitCase {
    const char* name;
    std::int32_t left, right, top, bottom;
    std::vector<std::string> played;  // on a 60 x 40 document
};

class AutomationSplit : public AutomationPlugin, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(AutomationSplit, CanvasFollowsTheExpansionsAndTheImageMovesWithThem)
{
    const SplitCase& split = GetParam();
    const Document original = patternDocument(60, 40);
    Document document = original;
    AutomationRunOptions options;
    options.hasDescriptor = true;
    options.descriptor = customExpansion(split.left, split.right, split.top, split.bottom);
    ASSERT_EQ(run(document, options), mxNoError) << report.message;
    EXPECT_EQ(playedEvents(), split.played);
    EXPECT_TRUE(shownTexts().empty());
    // Canvas changes and the filter's play form a single history step, even in the case that plays
    // three events, so they can be undone together.
    ASSERT_EQ(report.history.steps.size(), 1u);
    EXPECT_FALSE(report.history.steps[0].undone);

    // Opposite sides add up: left -5 and right 10 give a width of 60 + 5 = 65.
    ASSERT_EQ(document.width, 60 + split.left + split.right);
    ASSERT_EQ(document.height, 40 + split.top + split.bottom);
    // With the identity lens, corrected column c shows source column c - left.
    std::int64_t compared = 0;
    for (std::int32_t row = 0; row < document.height; ++row) {
        for (std::int32_t column = 0; column < document.width; ++column) {
            // With left 30, column 30 shows source column 0, and columns 0 to 29 are skipped, as
            // the test claims nothing about the added border. With left -5, column 0 shows source
            // column 5, and columns 55 to 64 are the skipped ones.
            const std::int32_t x = column - split.left;
            const std::int32_t y = row - split.top;
            if (x < 0 || y < 0 || x >= 60 || y >= 40)
                continue;
            for (std::int32_t channel = 0; channel < 3; ++channel)
                ASSERT_EQ(document.sample(column, row, channel), original.sample(x, y, channel))
                    << "column " << column << ", row " << row << ", channel " << channel;
            ++compared;
        }
    }
    // Without this, a loop that skipped all its pixels would pass having compared none.
    EXPECT_GT(compared, 0);
    ASSERT_TRUE(report.hasRecordedDescriptor);
    EXPECT_EQ(findItem(report.recordedDescriptor, fourCC("caLe"))->integer, split.left);
    EXPECT_EQ(findItem(report.recordedDescriptor, fourCC("caBo"))->integer, split.bottom);
}

// Growth and reduction are settled per axis from the net amount. Left -5 and right 10 net +5, so
// one change to 65 comes before the filter and no crop follows. In the last case the height grows
// by 10 first, the filter plays at 60x50, and only then does the width lose its net 5. Cropping
// before the filter would take away source pixels it may need.
INSTANTIATE_TEST_SUITE_P(
    Runs, AutomationSplit,
    ::testing::Values(SplitCase{"GrowthOnBothAxes", 30, 30, 20, 20, {"CnvS 120x80", "MdxF 120x80"}},
                      SplitCase{"ReductionOnBothAxes", -20, -20, -10, -10, {"MdxF 60x40", "CnvS 20x20"}},
                      SplitCase{"NetGrowthWithOneSideCropped", -5, 10, 0, 0, {"CnvS 65x40", "MdxF 65x40"}},
                      SplitCase{"HorizontalReductionVerticalGrowth", 10, -15, 5, 5,
                                {"CnvS 60x50", "MdxF 60x50", "CnvS 55x50"}}),
    [](const ::testing::TestParamInfo<SplitCase>& testInfo) { return std::string(testInfo.param.name); });

// The run has to arrive at width and height by itself from k1 and the mode; a sizeLimit of 0 puts
// no limit in the descriptor.
struct FitCase {
    const char* name;
    double k1;
    MxFourCC mode;
    std::int32_t sizeLimit;  // 0: the default
    std::int32_t width;
    std::int32_t height;
};

class AutomationFit : public AutomationPlugin, public ::testing::WithParamInterface<FitCase> {};

TEST_P(AutomationFit, CanvasOfA3000By2000PhotographFollowsTheMode)
{
    const FitCase& fit = GetParam();
    Document document;
    std::string problem;
    ASSERT_TRUE(shapeDocument(document, ImageMode::grey, 8, 3000, 2000, 0, problem)) << problem;
    AutomationRunOptions options;
    options.hasDescriptor = true;
    putItem(options.descriptor, floatItem(fourCC("paK1"), fit.k1));
    putItem(options.descriptor, enumeratedItem(fourCC("expM"), fourCC("expT"), fit.mode));
    if (fit.sizeLimit != 0)
        putItem(options.descriptor, integerItem(fourCC("sizL"), fit.sizeLimit));
    ASSERT_EQ(run(document, options), mxNoError) << report.message;
    EXPECT_EQ(document.width, fit.width);
    EXPECT_EQ(document.height, fit.height);
    ASSERT_TRUE(report.hasRecordedDescriptor);
    // The amounts worked out are recorded, not just the mode: for BarrelOuter left and right add
    // up to 4132 - 3000 = 1132, for PincushionInner to 2688 - 3000 = -312.
    EXPECT_EQ(findItem(report.recordedDescriptor, fourCC("caLe"))->integer +
                  findItem(report.recordedDescriptor, fourCC("caRi"))->integer,
              fit.width - 3000);
}

// The limit holds for width and height separately: 3500 cuts the width from 4132, while the height
// of 2754 is under it and stays, so the proportions change. With exno the canvas keeps 3000 x 2000
// although k1 is not 0.
INSTANTIATE_TEST_SUITE_P(
    Modes, AutomationFit,
    ::testing::Values(FitCase{"BarrelOuter", -0.1, fourCC("exou"), 0, 4132, 2754},
                      FitCase{"BarrelInner", -0.1, fourCC("exin"), 0, 3460, 2104},
                      FitCase{"PincushionInner", 0.1, fourCC("exin"), 0, 2688, 1792},
                      FitCase{"PincushionOuter", 0.1, fourCC("exou"), 0, 2766, 1922},
                      FitCase{"BarrelNone", -0.1, fourCC("exno"), 0, 3000, 2000},
                      FitCase{"BarrelOuterLimited", -0.1, fourCC("exou"), 3500, 3500, 2754}),
    [](const ::testing::TestParamInfo<FitCase>& testInfo) { return std::string(testInfo.param.name); });

TEST_F(AutomationPlugin, PointsAtTheDocumentsResolutionGiveThePixelsAsked)
{
    // At 300 pixels per inch, 300 pixels are 72 points. Turning those points back at 72 pixels per
    // inch would add only 72 columns a side, so a resolution other than 72 is needed to show such
    // a mix-up.
    Document document = patternDocument(3000, 2, 300.0);
    AutomationRunOptions options;
    options.hasDescriptor = true;
    options.descriptor = customExpansion(300, 300, 0, 0);
    ASSERT_EQ(run(document, options), mxNoError) << report.message;
    EXPECT_EQ(playedEvents(), (std::vector<std::string>{"CnvS 3600x2", "MdxF 3600x2"}));
    EXPECT_EQ(document.width, 3600);
    EXPECT_EQ(document.resolution, 300.0);
}

TEST_F(AutomationPlugin, SilentRunWithoutDescriptorKeepsEveryPixelAndRecordsTheDefaults)
{
    // Both settings mean a run without a dialog and must give the same outcome.
    for (const std::int32_t playInfo : {mxDialogDontDisplay, mxDialogSilent}) {
        SCOPED_TRACE(playInfo);
        const Document original = patternDocument(37, 23);
        Document document = original;
        AutomationRunOptions options;
        options.playInfo = playInfo;
        ASSERT_EQ(run(document, options), mxNoError) << report.message;
        EXPECT_EQ(playedEvents(), std::vector<std::string>{"MdxF 37x23"});
        EXPECT_EQ(document.width, 37);
        EXPECT_EQ(document.height, 23);
        // A k1 of 0 and a scale of 1 make the correction an identity: the filter still plays, but
        // the bytes have to come back exact, with no rounding from interpolation.
        EXPECT_EQ(document.pixels, original.pixels);

        ASSERT_TRUE(report.hasRecordedDescriptor);
        const Descriptor& recorded = report.recordedDescriptor;
        // The count and the two end keys pin the recording's extent and order; a parameter added
        // to it has to be counted here.
        ASSERT_EQ(recorded.items.size(), 19u);
        EXPECT_EQ(recorded.items.front().key, fourCC("paK1"));
        EXPECT_EQ(recorded.items.back().key, fourCC("orIM"));
        EXPECT_EQ(findItem(recorded, fourCC("paK1"))->number, 0.0);
        EXPECT_EQ(findItem(recorded, fourCC("scaF"))->number, 1.0);
        EXPECT_EQ(findItem(recorded, fourCC("intM"))->enumValue, fourCC("biCu"));
        EXPECT_EQ(findItem(recorded, fourCC("expM"))->enumValue, fourCC("exin"));
        EXPECT_EQ(findItem(recorded, fourCC("sizL")), nullptr) << "the document's own limit is not recorded";
        EXPECT_EQ(report.recordInfo, mxRecordDialogOptional);
        ASSERT_EQ(report.history.steps.size(), 1u);
        EXPECT_EQ(report.history.steps[0].name, "Orvik Maridex...");
    }
}

TEST_F(AutomationPlugin, AboutAnswersZeroAndTouchesNoDocument)
{
    EXPECT_EQ(runAbout(services, *automation, nullptr), mxNoError);
    ASSERT_EQ(shownTexts().size(), 1u);
    EXPECT_NE(shownTexts()[0].find("Orvik Maridex"), std::string::npos);
    EXPECT_EQ(services.handles.live.size(), 0u);
}

TEST_F(AutomationPlugin, WithoutTheFilterTheRunSaysSoAndLeavesTheDocument)
{
    PluginSet alone;  // the automation plug-in runs, but no filter is loaded
    const Document original = patternDocument(20, 10);
    Document document = original;
    AutomationRunOptions options;
    options.hasDescriptor = true;
    options.descriptor = customExpansion(5, 5, 0, 0);
    // The code itself is left open here, while the text shown to the user is fixed to the letter.
    EXPECT_NE(run(document, options, alone), mxNoError);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"ERROR: Could not find the filter plugin!\n"});
    // The enlargement made before the filter was looked for is undone with the step.
    EXPECT_EQ(playedEvents(), std::vector<std::string>{"CnvS 30x10"});
    EXPECT_EQ(document.width, 20);
    EXPECT_EQ(document.pixels, original.pixels);
    EXPECT_FALSE(report.hasRecordedDescriptor);
}

TEST_F(AutomationPlugin, AFilterThatFailsAfterTheEnlargementIsUndoneWithTheStep)
{
    const Document original = patternDocument(40, 30);
    Document document = original;
    // The failure is injected into the host's advance-state call, and the run has to return that
    // same code, not one of its own.
    services.faults.faults.push_back({FaultKind::advanceState, 1});
    AutomationRunOptions options;
    options.hasDescriptor = true;
    options.descriptor = customExpansion(10, 10, 4, 4);
    EXPECT_EQ(run(document, options), injectedAdvanceStateCode);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"ERROR: Call to the filter plugin failed!\n"});
    // The filter's play is listed although it failed, at the enlarged size: 40 + 20 by 30 + 8.
    EXPECT_EQ(playedEvents(), (std::vector<std::string>{"CnvS 60x38", "MdxF 60x38"}));
    ASSERT_EQ(report.history.steps.size(), 1u);
    EXPECT_TRUE(report.history.steps[0].undone);
    EXPECT_EQ(document.width, 40);
    EXPECT_EQ(document.height, 30);
    EXPECT_EQ(document.pixels, original.pixels);
    EXPECT_FALSE(report.hasRecordedDescriptor);
}

TEST_F(AutomationPlugin, ACancelledCorrectionLeavesTheDocumentAndRecordsNothing)
{
    const Document original = patternDocument(40, 30);
    Document document = original;
    const std::atomic<bool> cancelled{true};
    AutomationRunOptions options;
    options.hasDescriptor = true;
    options.descriptor = customExpansion(-10, 0, 0, 0);
    // The flag is set before the run begins and handed over by pointer, so it has to outlive the
    // run.
    options.filter.cancelRequested = &cancelled;
    EXPECT_EQ(run(document, options), mxUserCancelled);
    EXPECT_TRUE(shownTexts().empty());
    // A cut of 10 on the left would be played after the filter, so a cancel during the filter
    // leaves no canvas change at all. Unlike a failure, it shows no text.
    EXPECT_EQ(playedEvents(), std::vector<std::string>{"MdxF 40x30"});
    EXPECT_EQ(document.width, 40);
    EXPECT_EQ(document.pixels, original.pixels);
    EXPECT_FALSE(report.hasRecordedDescriptor);
}

#ifndef _WIN32
// Headless only: on Windows a dialog without a driver waits for its user.
TEST_F(AutomationPlugin, AskingForTheDialogWithNoOneToAnswerItEndsAsCancelled)
{
    const Document original = patternDocument(20, 10);
    Document document = original;
    // The dialog reads and stores the remembered profile path: in a folder of the test's own.
    const test_support::ScratchFolder settings;
    // Declared after settings, so it is destroyed first, while the folder it points to still
    // exists.
    const test_support::ScopedEnvironment configHome("XDG_CONFIG_HOME", settings.text());
    AutomationRunOptions options;
    options.playInfo = mxDialogDisplay;
    EXPECT_EQ(run(document, options), mxUserCancelled);
    EXPECT_TRUE(shownTexts().empty());
    // The dialog comes before the first play, so a cancel there leaves nothing to undo.
    EXPECT_TRUE(report.plays.empty());
    EXPECT_EQ(document.pixels, original.pixels);
    EXPECT_FALSE(report.hasRecordedDescriptor);
}
#endif

}  // namespace
}  // namespace maridex::editor
