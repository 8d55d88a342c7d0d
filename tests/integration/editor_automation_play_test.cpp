// Plays of the built filter's event through the editor's action control suite, from an
// automation plug-in of the test's own: the event found by the filter's scope text, the
// descriptor the filter records handed back as the play's result, and a failing play inside a
// history step that had enlarged the canvas, undone with it.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "editor/host/automation_host.h"
#include "editor/host/canvas_size.h"
#include "editor/cli/command_line.h"
#include "editor/host/plugin_loader.h"
#include "host/api/mx_events.h"
#include "tests/support/loaded_plugin_folder.h"

namespace maridex::editor {
namespace {

// Borrowed tables: scriptEntry acquires them before it calls the script and releases them
// afterwards, so a body must not keep these pointers past its own return.
struct Suites {
    const MxActionControlSuite2* control = nullptr;
    const MxActionReferenceSuite2* reference = nullptr;
    const MxActionDescriptorSuite2* descriptor = nullptr;
};

// The plug-in's entry is a plain function and cannot carry captures, so a test's body travels
// through this variable: run fills it, scriptEntry calls it and TearDown empties it. It must be
// filled before the entry is reached, since calling an empty std::function throws.
std::function<std::int32_t(const Suites&)> script;

std::int32_t MX_CALL scriptEntry(const char* caller, const char*, void* pointer)
{
    // The message pointer is read as an MxAutomationMessage for this caller alone; other callers
    // get 0 before the cast.
    if (std::strcmp(caller, MX_AUTOMATION_CALLER_EDITOR) != 0)
        return 0;
    const MxBasicSuite& basic = *static_cast<const MxAutomationMessage*>(pointer)->basicSuite;
    Suites suites;
    // One out variable serves all three calls, so each table is copied into its typed field before
    // the next acquire overwrites it.
    const void* table = nullptr;
    basic.acquireSuite(MX_ACTION_CONTROL_SUITE_NAME, MX_ACTION_CONTROL_SUITE_VERSION, &table);
    suites.control = static_cast<const MxActionControlSuite2*>(table);
    basic.acquireSuite(MX_ACTION_REFERENCE_SUITE_NAME, MX_ACTION_REFERENCE_SUITE_VERSION, &table);
    suites.reference = static_cast<const MxActionReferenceSuite2*>(table);
    basic.acquireSuite(MX_ACTION_DESCRIPTOR_SUITE_NAME, MX_ACTION_DESCRIPTOR_SUITE_VERSION, &table);
    suites.descriptor = static_cast<const MxActionDescriptorSuite2*>(table);
    const std::int32_t result = script(suites);
    // A return inside the body leaves just the body, so these releases run for failing scripts
    // too. Each must match its acquire by name and version, because TearDown expects no held
    // suites.
    basic.releaseSuite(MX_ACTION_CONTROL_SUITE_NAME, MX_ACTION_CONTROL_SUITE_VERSION);
    basic.releaseSuite(MX_ACTION_REFERENCE_SUITE_NAME, MX_ACTION_REFERENCE_SUITE_VERSION);
    basic.releaseSuite(MX_ACTION_DESCRIPTOR_SUITE_NAME, MX_ACTION_DESCRIPTOR_SUITE_VERSION);
    return result;
}

// The filter's descriptor as the command line builds it, made through the suite.
MxDescriptor filterDescriptor(const Suites& suites, double k1)
{
    // The caller owns the descriptor returned and has to free it through the suite; TearDown
    // counts the ones left over.
    CorrectionOptions options;
    options.k1 = k1;
    MxDescriptor made = nullptr;
    suites.descriptor->make(&made);
    // The item's type picks the put call. Items of other types are left out without a word, so a
    // new type in correctionDescriptor needs a branch here.
    for (const DescriptorItem& item : correctionDescriptor(options).items) {
        if (item.type == MX_TYPE_FLOAT)
            suites.descriptor->putFloat(made, item.key, item.number);
        else if (item.type == MX_TYPE_INTEGER)
            suites.descriptor->putInteger(made, item.key, item.integer);
        else if (item.type == MX_TYPE_ENUMERATED)
            suites.descriptor->putEnumerated(made, item.key, item.enumType, item.enumValue);
        else if (item.type == MX_TYPE_TEXT)
            suites.descriptor->putString(made, item.key, item.text.c_str());
    }
    return made;
}

// suspendHistory accepts a function and an untyped pointer. This struct lets a capturing lambda
// pass through that pointer, and runStep turns it back into a call.
struct StepData {
    std::function<std::int32_t()> body;
};

std::int32_t MX_CALL runStep(void* data)
{
    return static_cast<StepData*>(data)->body();
}

class FilterPlays : public test_support::LoadedPluginFolder {
protected:
    void SetUp() override
    {
        LoadedPluginFolder::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the document would be prepared for a fixture that failed to load.
        if (HasFatalFailure())
            return;
        std::string problem;
        ASSERT_TRUE(shapeDocument(document, ImageMode::rgb, 8, 120, 80, 0, problem)) << problem;
        // Neighbouring samples differ, so moving pixels changes the picture. For x=100, y=10, c=2
        // the sum is 300 + 50 + 80 = 430, stored as 174.
        for (std::int32_t y = 0; y < 80; ++y)
            for (std::int32_t x = 0; x < 120; ++x)
                for (std::int32_t c = 0; c < 3; ++c)
                    document.setSample(x, y, c, static_cast<std::uint32_t>((x * 3 + y * 5 + c * 40) % 256));
    }

    void TearDown() override
    {
        // Checked after each test, so a script has to free what it made and what play handed to
        // it, on its failure paths as well.
        EXPECT_EQ(report.leakedDescriptors, 0);
        EXPECT_EQ(report.leakedReferences, 0);
        EXPECT_EQ(report.heldSuites, 0);
        LoadedPluginFolder::TearDown();
        // The variable outlives the fixture; emptying it keeps one test's body from being called
        // in the next.
        script = nullptr;
    }

    std::int32_t run(std::function<std::int32_t(const Suites&)> body)
    {
        script = std::move(body);
        return runAutomation(services, plugins, plugin, document, options, report);
    }

    // Built around scriptEntry in this program, while run passes the folder's loaded plug-ins
    // beside it.
    LoadedPlugin plugin = makeAutomationPlugin(scriptEntry, "Script...", MX_FOURCC('S', 'c', 'r', 'A'), "Script");
    AutomationRunOptions options;
    AutomationReport report;
    Document document;
};

TEST_F(FilterPlays, TheRecordedDescriptorComesBackAsThePlaysResult)
{
    const Document before = document;
    const std::int32_t result = run([](const Suites& suites) {
        MxFourCC event = 0;
        EXPECT_EQ(suites.control->stringIdToTypeId("Orvik Maridex Filter", &event), 0);
        EXPECT_EQ(event, MX_FOURCC('M', 'd', 'x', 'F'));
        const MxDescriptor played = filterDescriptor(suites, -0.08);
        // Starts as null, so the check after the play proves that play itself filled it.
        MxDescriptor recorded = nullptr;
        const std::int32_t code = suites.control->play(&recorded, event, played, mxPlayDialogDontDisplay);
        EXPECT_NE(recorded, nullptr);
        double k1 = 0.0;
        EXPECT_EQ(suites.descriptor->getFloat(recorded, MX_FOURCC('p', 'a', 'K', '1'), &k1), 0);
        // Compared exactly: the number must come through the put, the play and the recording
        // without being rounded to a shorter type or to text.
        EXPECT_EQ(k1, -0.08);
        // Two separate descriptors belong to the script here, the one it built and the one play
        // returned, and both need freeing.
        suites.descriptor->free(played);
        suites.descriptor->free(recorded);
        return code;
    });
    EXPECT_EQ(result, 0) << report.message;
    EXPECT_NE(document.pixels, before.pixels);
    ASSERT_EQ(report.plays.size(), 1u);
    EXPECT_EQ(report.plays[0].event, MX_FOURCC('M', 'd', 'x', 'F'));
}

TEST_F(FilterPlays, AFailingPlayAfterAnEnlargementIsUndoneWithTheStep)
{
    const Document before = document;
    // Fails the first advanceState call. The test relies on the canvas play making none, so that
    // the fault falls in the filter's play.
    services.faults.faults.push_back(Fault{FaultKind::advanceState, 1});
    const std::int32_t result = run([](const Suites& suites) {
        MxReference target = nullptr;
        suites.reference->make(&target);
        suites.reference->putEnumerated(target, MX_FOURCC('D', 'c', 'm', 'n'), MX_FOURCC('O', 'r', 'd', 'n'),
                                        MX_FOURCC('T', 'r', 'g', 't'));
        // The lambda captures by reference, which holds because data and suites outlive the
        // suspendHistory call that runs it.
        StepData data{[&] {
            MxDescriptor size = nullptr;
            suites.descriptor->make(&size);
            // Widens the canvas from 120 to 160 and gives no height, so the final width tells
            // whether the enlargement was undone.
            suites.descriptor->putUnitFloat(size, MX_FOURCC('W', 'd', 't', 'h'), MX_FOURCC('#', 'P', 'x', 'l'), 160);
            suites.descriptor->putEnumerated(size, MX_FOURCC('H', 'r', 'z', 'n'), MX_FOURCC('H', 'r', 'z', 'L'),
                                             MX_FOURCC('L', 'e', 'f', 't'));
            // Null in place of a result address: no descriptor is asked for, so there is none to
            // free.
            std::int32_t code = suites.control->play(nullptr, MX_EVENT_CANVAS_SIZE, size, mxPlayDialogDontDisplay);
            suites.descriptor->free(size);
            if (code != 0)
                return code;
            const MxDescriptor played = filterDescriptor(suites, -0.08);
            MxDescriptor recorded = nullptr;
            code = suites.control->play(&recorded, MX_FOURCC('M', 'd', 'x', 'F'), played, mxPlayDialogDontDisplay);
            EXPECT_EQ(recorded, nullptr) << "a failed play hands out no result";
            // Just the script's own descriptor is freed, since the failed play left recorded null.
            suites.descriptor->free(played);
            return code;
        }};
        const std::int32_t code = suites.control->suspendHistory(target, runStep, &data, "Correction");
        suites.reference->free(target);
        return code;
    });
    // The filter's code has to pass unchanged through play, runStep, suspendHistory and
    // scriptEntry to get here.
    EXPECT_EQ(result, injectedAdvanceStateCode);
    // The failed play is listed too, after the one that enlarged the canvas.
    ASSERT_EQ(report.plays.size(), 2u);
    EXPECT_EQ(report.plays[0].width, 160) << "the canvas was enlarged before the filter ran";
    EXPECT_EQ(document.width, before.width);
    EXPECT_EQ(document.height, before.height);
    EXPECT_EQ(document.pixels, before.pixels);
    ASSERT_EQ(report.history.steps.size(), 1u);
    EXPECT_TRUE(report.history.steps[0].undone);
}

}  // namespace
}  // namespace maridex::editor
