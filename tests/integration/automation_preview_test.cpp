// Preview requests of the automation plug-in's core answered by the built filter through the
// editor: a stand-in automation plug-in in this process asks for the uncorrected and the corrected
// picture, and the filter writes them into its records across the editor's play.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/automation_run.h"
#include "automation/filter_invocation.h"
#include "editor/host/automation_host.h"
#include "editor/host/plugin_loader.h"
#include "platform/platform.h"
#include "host/api/mx_events.h"
#include "tests/support/four_cc.h"
#include "tests/support/loaded_plugin_folder.h"

namespace maridex::editor {
namespace {

using test_support::fourCC;

struct PreviewProbe {
    AutomationParameters parameters{};
    automation::AutomationState state;
    std::vector<std::uint8_t> uncorrectedPixels;
    std::vector<std::uint8_t> correctedPixels;
    bool changedToUncorrected = false;
    bool changedToCorrected = false;
    std::int32_t uncorrectedStatus = -1;
    std::int32_t correctedStatus = -1;
};

PreviewProbe probe;

// Sets up the parameters from the document as a run does, lends the filter a pair of buffers
// for the largest preview of a 290 x 230 preview area, and asks for both pictures.
std::int32_t MX_CALL previewEntry(const char*, const char*, void* message)
{
    using namespace automation;
    auto* automationMessage = static_cast<MxAutomationMessage*>(message);
    AutomationState& state = probe.state;
    state.parameters = &probe.parameters;
    setBasicSuite(state.suites, automationMessage->basicSuite);
    try {
        setDefaultParameters(probe.parameters);
        initFromDocument(state);
        probe.parameters.crosshair = 0;
        PreviewState& preview = state.preview;
        preview.largestWidth = 274;
        preview.largestHeight = 214;
        const std::size_t bytes = static_cast<std::size_t>(previewRowBytes(274)) * 214;
        probe.uncorrectedPixels.assign(bytes, 0xEE);
        probe.correctedPixels.assign(bytes, 0xEE);
        preview.uncorrected.pixels = probe.uncorrectedPixels.data();
        preview.corrected.pixels = probe.correctedPixels.data();
        preview.uncorrected.requested = 1;
        preview.corrected.requested = 1;
        preview.exifWanted = true;

        probe.changedToUncorrected = requestPreview(state, false);
        probe.uncorrectedStatus = state.runStatus;
        probe.changedToCorrected = requestPreview(state, true);
        probe.correctedStatus = state.runStatus;
    } catch (const HostCode& failure) {
        state.runStatus = failure.code;
    }
    releaseSuites(state.suites);
    return state.runStatus;
}

class AutomationPreview : public test_support::LoadedPluginFolder {};

TEST_F(AutomationPreview, FilterPaintsBothPicturesIntoThePluginsRecords)
{
    LoadedPlugin standIn = makeAutomationPlugin(previewEntry, "Preview probe", fourCC("MdxP"), "Preview probe");

    Document document;
    std::string problem;
    ASSERT_TRUE(shapeDocument(document, ImageMode::rgb, 8, 100, 50, 0, problem)) << problem;
    for (std::int32_t y = 0; y < 50; ++y)
        for (std::int32_t x = 0; x < 100; ++x) {
            document.setSample(x, y, 0, 200);
            document.setSample(x, y, 1, 100);
            document.setSample(x, y, 2, 50);
        }
    const std::vector<std::uint8_t> before = document.pixels;

    AutomationReport report;
    const std::int32_t result = runAutomation(services, plugins, standIn, document, {}, report);

    EXPECT_EQ(result, mxNoError) << report.message;
    EXPECT_TRUE(shownTexts().empty());
    EXPECT_EQ(report.leakedDescriptors, 0);
    EXPECT_EQ(probe.uncorrectedStatus, mxNoError);
    EXPECT_EQ(probe.correctedStatus, mxNoError);
    EXPECT_TRUE(probe.changedToUncorrected);
    EXPECT_TRUE(probe.changedToCorrected);
    EXPECT_EQ(document.pixels, before);
    EXPECT_FALSE(probe.state.preview.exifWanted);
    EXPECT_EQ(probe.state.preview.exifFacts.make[0], '\0');  // the document has no camera facts

    const MxPreviewRequest& uncorrected = probe.state.preview.uncorrected;
    EXPECT_EQ(uncorrected.requested, 0);
    EXPECT_EQ(uncorrected.width, 274);
    EXPECT_EQ(uncorrected.height, 137);
    EXPECT_EQ(uncorrected.rowBytes, 824);
    const MxPreviewRequest& corrected = probe.state.preview.corrected;
    EXPECT_EQ(corrected.requested, 0);
    EXPECT_EQ(corrected.width, 274);
    EXPECT_EQ(corrected.height, 137);

    // Blue, green, red of the document's colour in every pixel of both pictures; the two bytes
    // that round each row up to a multiple of four are not the filter's.
    for (const std::vector<std::uint8_t>* pixels : {&probe.uncorrectedPixels, &probe.correctedPixels}) {
        for (std::int32_t y = 0; y < 137; ++y) {
            const std::uint8_t* row = pixels->data() + static_cast<std::size_t>(y) * 824;
            for (std::int32_t x = 0; x < 274; ++x) {
                ASSERT_NEAR(row[3 * x], 50, 1) << x << ", " << y;
                ASSERT_NEAR(row[3 * x + 1], 100, 1) << x << ", " << y;
                ASSERT_NEAR(row[3 * x + 2], 200, 1) << x << ", " << y;
            }
            ASSERT_EQ(row[822], 0xEE);
            ASSERT_EQ(row[823], 0xEE);
        }
    }
}

}  // namespace
}  // namespace maridex::editor
