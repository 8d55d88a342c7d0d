// The correction filter plug-in loaded into the editor: the tile grid and progress, canvas
// expansions, zero tiles, cancel, 16-bit samples and coordinates, the recorded descriptor, the
// menu message, about, and the faults the editor can inject.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "editor/cli/command_line.h"
#include "editor/host/filter_host.h"
#include "editor/host/plugin_loader.h"
#include "platform/platform.h"
#include "tests/support/loaded_filter_plugin.h"

namespace maridex::editor {
namespace {

class FilterPlugin : public test_support::LoadedFilterPlugin {
protected:
    // Hands the correction over as a descriptor, so the filter works from given values. The
    // default 256-pixel output tile sets the tile counts that the tests expect; bigDocument
    // chooses whether the big-document coordinates are offered.
    std::int16_t run(Document& document, const CorrectionOptions& correction, FilterRunReport& report,
                     TileSize tile = {256, 256}, bool bigDocument = true)
    {
        FilterRunOptions options;
        options.hasDescriptor = true;
        options.descriptor = correctionDescriptor(correction);
        options.outputTile = tile;
        options.inputTile = {64, 64};
        options.offerBigDocument = bigDocument;
        return runFilter(services, plugin, document, options, report);
    }
};

Document makeDocument(int width, int height, int depth, std::uint32_t seed, int extraChannels = 0)
{
    Document document;
    document.width = width;
    document.height = height;
    document.depth = depth;
    document.mode = ImageMode::rgb;
    document.colourChannels = 3;
    document.extraChannels = extraChannels;
    // Needs the channel counts set above, because the planes counted include the extra channels;
    // the pixel buffer likewise depends on the width and depth already being set.
    document.targeted.assign(static_cast<std::size_t>(document.planes()), true);
    document.pixels.resize(document.rowBytes() * static_cast<std::size_t>(height));
    std::mt19937 generator(seed);
    // Samples start at 1, never 0, so a 0 found after a run is black that the filter wrote and not
    // picture content. The 16-bit range ends at 32768, not 65535.
    std::uniform_int_distribution<std::uint32_t> values(1, depth == 16 ? 32768 : 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < document.planes(); ++c)
                document.setSample(x, y, c, values(generator));
    return document;
}

TEST_F(FilterPlugin, TileGridProgressAndIdentity)
{
    Document document = makeDocument(1000, 800, 8, 1);
    const Document original = document;
    FilterRunReport report;
    ASSERT_EQ(run(document, {}, report), 0) << report.message;
    // 1000 / 256 and 800 / 256 both round up to 4, which gives 4 x 4 = 16 tiles and one progress
    // report for each.
    ASSERT_EQ(report.progress.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(report.progress[i].done, static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(report.progress[i].total, 16);
    }
    EXPECT_TRUE(report.usedBigDocument);
    EXPECT_EQ(document.pixels, original.pixels);  // the defaults map every pixel to itself
    EXPECT_TRUE(shownMessages().empty());
}

TEST_F(FilterPlugin, CanvasExpansions)
{
    {
        // The document is already the enlarged canvas, with the photograph in its top left corner:
        // 1030 - 10 - 20 = 1000 columns. The filter moves it right by 10.
        Document document = makeDocument(1030, 8, 8, 2);
        const Document original = document;
        CorrectionOptions correction;
        correction.expandLeft = 10;
        correction.expandRight = 20;
        FilterRunReport report;
        ASSERT_EQ(run(document, correction, report), 0) << report.message;
        for (int x = 0; x < 1030; ++x) {
            // Column 10 shows the old column 0 and column 1009 the old 999; columns 0 to 9 and
            // 1010 to 1029 must be black.
            const std::uint32_t expected = (x >= 10 && x < 1010) ? original.sample(x - 10, 3, 1) : 0u;
            ASSERT_EQ(document.sample(x, 3, 1), expected) << "column " << x;
        }
    }
    {
        // Here the canvas shrinks: 1000 - 5 + 3 = 998 columns. The document keeps its 1000, so
        // column 0 takes the old column 5, and columns 998 and 999 lie outside the new canvas and
        // must stay as they were.
        Document document = makeDocument(1000, 8, 8, 3);
        const Document original = document;
        CorrectionOptions correction;
        correction.expandLeft = -5;
        correction.expandRight = 3;
        FilterRunReport report;
        ASSERT_EQ(run(document, correction, report), 0) << report.message;
        EXPECT_EQ(document.sample(0, 2, 0), original.sample(5, 2, 0));
        for (const int x : {998, 999})
            for (int y = 0; y < 8; ++y)
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(document.sample(x, y, c), original.sample(x, y, c));
    }
}

TEST_F(FilterPlugin, TilesDeepInAnEnlargedCanvasAreBlack)
{
    // The photograph fills 1024 - 700 = 324 columns and 300 - 100 = 200 rows. The checks start a
    // little beyond it, at column 330 and row 210, and the fourth plane is the extra channel.
    Document document = makeDocument(1024, 300, 8, 4, 1);
    CorrectionOptions correction;
    correction.expandRight = 700;
    correction.expandBottom = 100;
    FilterRunReport report;
    ASSERT_EQ(run(document, correction, report), 0) << report.message;
    for (int y = 0; y < 300; y += 7)
        for (int x = 330; x < 1024; x += 5)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(document.sample(x, y, c), 0u) << x << "," << y;
    // Column 10 is within the photograph's width, so this covers the area below it, in the extra
    // channel.
    for (int y = 210; y < 300; ++y)
        ASSERT_EQ(document.sample(10, y, 3), 0u);
}

TEST_F(FilterPlugin, CancelAfterTheThirdTileChangesNothing)
{
    Document document = makeDocument(1000, 800, 8, 5);
    const Document original = document;
    // Cancels at the third occurrence, which leaves exactly three progress reports.
    services.faults.faults.push_back({FaultKind::abort, 3});
    CorrectionOptions correction;
    // A real distortion is needed: with the defaults each pixel maps to itself, and unchanged
    // pixels would prove nothing about the cancel.
    correction.k1 = 0.05;
    FilterRunReport report;
    EXPECT_EQ(run(document, correction, report), mxUserCancelled);
    EXPECT_EQ(report.progress.size(), 3u);
    EXPECT_EQ(document.pixels, original.pixels);
}

TEST_F(FilterPlugin, SixteenBitSamplesAndCoordinates)
{
    Document document = makeDocument(700, 300, 16, 6);
    // Stripes ten columns wide alternate between 0 and the 16-bit maximum.
    for (int x = 0; x < 700; ++x)
        for (int y = 0; y < 300; ++y)
            document.setSample(x, y, 0, (x / 10) % 2 ? 32768 : 0);  // hard edges overshoot
    CorrectionOptions correction;
    correction.k1 = -0.07;
    correction.interpolation = MX_FOURCC('l', 'a', '0', '8');
    Document wide = document;
    Document narrow = document;
    FilterRunReport report;
    // Both runs start from the same pixels and differ just in the coordinates offered, so the
    // pictures have to match exactly.
    ASSERT_EQ(run(wide, correction, report, {128, 100}, true), 0) << report.message;
    EXPECT_TRUE(report.usedBigDocument);
    FilterRunReport narrowReport;
    ASSERT_EQ(run(narrow, correction, narrowReport, {128, 100}, false), 0) << narrowReport.message;
    EXPECT_FALSE(narrowReport.usedBigDocument);
    EXPECT_EQ(wide.pixels, narrow.pixels);
    std::uint32_t largest = 0;
    for (int x = 0; x < 700; ++x)
        largest = std::max(largest, wide.sample(x, 150, 0));
    // Equality checks both directions: overshoot must be clipped at 32768, and full white must
    // still be reached.
    EXPECT_EQ(largest, 32768u);
}

TEST_F(FilterPlugin, RecordsElevenKeysAtFinish)
{
    Document document = makeDocument(64, 48, 8, 7);
    CorrectionOptions correction;
    correction.k1 = 0.01;
    correction.interpolation = MX_FOURCC('t', 'a', 'A', 'l');
    FilterRunReport report;
    ASSERT_EQ(run(document, correction, report), 0) << report.message;
    ASSERT_TRUE(report.hasRecordedDescriptor);
    const auto& items = report.recordedDescriptor.items;
    // The order counts as well as the number: the list must begin with the first key checked below
    // and end with the last.
    ASSERT_EQ(items.size(), 11u);
    EXPECT_EQ(items.front().key, MX_FOURCC('p', 'a', 'K', '1'));
    EXPECT_EQ(items.front().number, 0.01);
    EXPECT_EQ(items.back().key, MX_FOURCC('c', 'a', 'W', 'i'));
    const DescriptorItem* interpolation = findItem(report.recordedDescriptor, MX_FOURCC('i', 'n', 't', 'M'));
    ASSERT_NE(interpolation, nullptr);
    EXPECT_EQ(interpolation->enumValue, MX_FOURCC('t', 'a', 'A', 'l'));
    EXPECT_EQ(report.recordInfo, mxRecordDialogOptional);
}

TEST_F(FilterPlugin, WithoutDescriptorShowsTheMenuMessageAndKeepsPixels)
{
    Document document = makeDocument(300, 200, 8, 8);
    const Document original = document;
    // The helper run is not used, because it always supplies a descriptor. The filter is expected
    // to return 0 here, so the message is not reported as an error.
    FilterRunOptions options;
    options.outputTile = {128, 128};
    FilterRunReport report;
    ASSERT_EQ(runFilter(services, plugin, document, options, report), 0) << report.message;
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages()[0], "Orvik Maridex Filter: This plugin shall be executed from the FILE/Automation menu.");
    EXPECT_EQ(document.pixels, original.pixels);
}

TEST_F(FilterPlugin, AboutTouchesNoBlock)
{
    // Runs without a document. The plug-in's parameters and data must keep their initial values
    // and no handle may remain, so about cannot rely on state set up for a filter run.
    EXPECT_EQ(runAbout(services, plugin, nullptr), 0);
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages()[0].rfind("Orvik Maridex Filter: ", 0), 0u);
    EXPECT_EQ(plugin.parameters, nullptr);
    EXPECT_EQ(plugin.data, 0);
    EXPECT_EQ(services.handles.live.size(), 0u);
}

// One injected fault: which kind of call fails, at which occurrence counted from 1, and the code
// that the run must then return.
struct FaultCase {
    FaultKind kind;
    std::int64_t occurrence;
    std::int16_t expected;
};

class FilterPluginFaults : public FilterPlugin, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FilterPluginFaults, GiveTheirCodeAndChangeNothing)
{
    Document document = makeDocument(600, 400, 8, 10);
    const Document original = document;
    services.faults.faults.push_back({GetParam().kind, GetParam().occurrence});
    CorrectionOptions correction;
    // Non-zero, so that any tile that reached the document before the fault would show up in the
    // pixel comparison.
    correction.k1 = 0.03;
    FilterRunReport report;
    EXPECT_EQ(run(document, correction, report), GetParam().expected) << report.message;
    EXPECT_EQ(document.pixels, original.pixels);
    // The failure path has to give back what it had already obtained; with a fault at the second
    // allocation or lock, the first has already succeeded.
    EXPECT_EQ(report.leakedHandles, 0u);
    EXPECT_EQ(report.openTokens, 0u);
}

std::string faultName(const ::testing::TestParamInfo<FaultCase>& param)
{
    // Indexed by the value of FaultKind, so the names must follow the order of its enumerators,
    // and a kind added to the cases needs its name here. Kind and occurrence together keep the
    // test names unique, as in "advanceState3".
    const char* names[] = {"handleAllocation", "handleLock", "advanceState", "abort"};
    return std::string(names[static_cast<int>(param.param.kind)]) + std::to_string(param.param.occurrence);
}

// Failed allocations and failed locks are both expected as mxOutOfMemory, while the code injected
// into advanceState must come back as it is.
INSTANTIATE_TEST_SUITE_P(
    Injected, FilterPluginFaults,
    ::testing::Values(FaultCase{FaultKind::handleAllocation, 1, mxOutOfMemory},
                      FaultCase{FaultKind::handleAllocation, 2, mxOutOfMemory},
                      FaultCase{FaultKind::handleLock, 1, mxOutOfMemory},
                      FaultCase{FaultKind::handleLock, 2, mxOutOfMemory},
                      FaultCase{FaultKind::advanceState, 1, injectedAdvanceStateCode},
                      FaultCase{FaultKind::advanceState, 3, injectedAdvanceStateCode},
                      FaultCase{FaultKind::abort, 1, mxUserCancelled}),
    faultName);

}  // namespace
}  // namespace maridex::editor
