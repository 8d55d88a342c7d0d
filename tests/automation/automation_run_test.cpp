// The run flow against a small host: where the canvas is enlarged and reduced around the filter,
// what the filter and the canvas size event are played with, the resolution behind the points,
// the status of every way a run can end, and that nothing made during a run is left behind.

#include "automation/automation_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "automation/filter_invocation.h"
#include "fake_automation_host.h"
#include "tests/support/message_capture.h"

namespace maridex::automation {
namespace {

using test_support::MessageCapture;
using testing::fourCC;
using testing::FakeAutomationHost;
using testing::PlayedEvent;

// Gives null when the descriptor has no such key. Most callers use the result straight away, so
// they ask only for keys that have to be there. The array parameter accepts just a four-character
// literal with its terminator, and the pointer is good only as long as the descriptor.
const editor::DescriptorItem* itemOf(const editor::Descriptor& descriptor, const char (&key)[5])
{
    return editor::findItem(descriptor, fourCC(key));
}

// Builds a recorded step that asks for fixed expansions. The arguments run left, right, top,
// bottom while the items are stored top, bottom, left, right, so take care when adding a case. The
// mode has to be given as well, because a run starts from 'exin' and not from 'excu'. No lens keys
// are included, so the lens stays at its defaults.
std::vector<editor::DescriptorItem> customExpansion(std::int32_t left, std::int32_t right, std::int32_t top,
                                                    std::int32_t bottom)
{
    return {
        editor::integerItem(fourCC("caTo"), top),
        editor::integerItem(fourCC("caBo"), bottom),
        editor::integerItem(fourCC("caLe"), left),
        editor::integerItem(fourCC("caRi"), right),
        editor::enumeratedItem(fourCC("expM"), fourCC("expT"), fourCC("excu")),
    };
}

// Each test gets a fresh host, parameter block and state, so nothing carries over from one run to
// the next.
class AutomationRunTest : public ::testing::Test {
protected:
    // The state is pointed at the fixture's own block, which leaves the module's shared block out
    // of these tests.
    AutomationRunTest() { state.parameters = &parameters; }

    // The balance is checked after every test, including those where the run fails halfway. The
    // body runs before the members are destroyed, so the host can still be asked. The checks are
    // EXPECT because fatal assertions cannot be used in a destructor.
    ~AutomationRunTest() override
    {
        EXPECT_EQ(host.heldSuites, 0);
        EXPECT_EQ(host.liveReferences, 0);
        // Only the recorded descriptor may remain.
        EXPECT_EQ(host.liveDescriptors, host.recorded() ? 1 : 0);
    }

    // The default arguments make a real run; the other pairs of caller and selector are passed by
    // the tests that need them.
    std::int32_t doIt(const char* caller = "PS Photoshop", const char* selector = "Do It")
    {
        return autoPluginMain(state, caller, selector, &host.message);
    }

    std::vector<std::string> shownTexts() const { return messages.texts(); }

    MessageCapture messages;
    FakeAutomationHost host;
    // Declared before the state that points to it, so it is destroyed after the state.
    AutomationParameters parameters{};
    AutomationState state;
};

// One set of expansions with the canvas sizes it has to lead to. Positive numbers add pixels on
// that side and negative ones remove them.
struct SplitCase {
    const char* name;
    std::int32_t left, right, top, bottom;
    // Canvas sizes after each resize before the filter, and after it, on a 200 x 100 document.
    std::vector<std::pair<std::int32_t, std::int32_t>> before;
    // Each list holds the sizes in the order in which they were reached; an empty list means no
    // resize on that side of the filter.
    std::vector<std::pair<std::int32_t, std::int32_t>> after;
};

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ExpansionSplit : public AutomationRunTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(ExpansionSplit, EnlargesBeforeTheFilterAndReducesAfterIt)
{
    const SplitCase& split = GetParam();
    host.giveDescriptor(customExpansion(split.left, split.right, split.top, split.bottom));
    ASSERT_EQ(doIt(), mxNoError);

    std::vector<std::pair<std::int32_t, std::int32_t>> before;
    std::vector<std::pair<std::int32_t, std::int32_t>> after;
    // The plays come in the order they were made, so this flag splits the resizes into those
    // before the filter and those after it.
    bool filterPlayed = false;
    for (const PlayedEvent& play : host.plays) {
        if (play.event == fourCC("MdxF")) {
            // Fails if the filter is played a second time in one run.
            EXPECT_FALSE(filterPlayed);
            filterPlayed = true;
            // The filter always gets the full expansions.
            EXPECT_EQ(itemOf(play.descriptor, "caLe")->integer, split.left);
            EXPECT_EQ(itemOf(play.descriptor, "caRi")->integer, split.right);
            EXPECT_EQ(itemOf(play.descriptor, "caTo")->integer, split.top);
            EXPECT_EQ(itemOf(play.descriptor, "caBo")->integer, split.bottom);
        } else {
            // Besides the filter, a run may play only the canvas size event. Anything else ends
            // the test.
            ASSERT_EQ(play.event, fourCC("CnvS"));
            (filterPlayed ? after : before).push_back({play.width, play.height});
        }
    }
    EXPECT_TRUE(filterPlayed);
    EXPECT_EQ(before, split.before);
    EXPECT_EQ(after, split.after);
    // However the resizes are split, the final size is the document plus all four expansions, so a
    // width of 200 with 10 and -15 ends at 195.
    EXPECT_EQ(host.width, 200 + split.left + split.right);
    EXPECT_EQ(host.height, 100 + split.top + split.bottom);
    // The lens block has to end with the size of the finished canvas and not that of the original
    // document.
    EXPECT_EQ(parameters.lens.width, host.width);
    EXPECT_EQ(parameters.lens.height, host.height);
}

// Each axis goes by the sum of its two sides. With -5 and 10 the net is 5, so the width grows to
// 205 before the filter and needs no reduction after it. With 10 and -15 the net is -5, so the
// first resize keeps the width at 200 while the height grows to 110, and the width drops to 195
// once the filter is done. When neither axis changes, no resize is played.
INSTANTIATE_TEST_SUITE_P(
    Runs, ExpansionSplit,
    ::testing::Values(SplitCase{"GrowthOnBothAxes", 30, 30, 20, 20, {{260, 140}}, {}},
                      SplitCase{"ReductionOnBothAxes", -20, -20, -10, -10, {}, {{160, 80}}},
                      SplitCase{"NetGrowthWithOneSideCropped", -5, 10, 0, 0, {{205, 100}}, {}},
                      SplitCase{"HorizontalReductionVerticalGrowth", 10, -15, 5, 5, {{200, 110}}, {{195, 110}}},
                      SplitCase{"NoExpansion", 0, 0, 0, 0, {}, {}}),
    [](const ::testing::TestParamInfo<SplitCase>& testInfo) { return std::string(testInfo.param.name); });

TEST_F(AutomationRunTest, CanvasSizeIsAskedInPointsAnchoredTopLeft)
{
    host.width = 3000;
    host.height = 2000;
    // A resolution other than 72 is needed here, since at 72 points and pixels are the same number
    // and a missing conversion would not show.
    host.resolution = 300.0;
    host.giveDescriptor(customExpansion(300, 300, 0, 0));
    ASSERT_EQ(doIt(), mxNoError);
    EXPECT_DOUBLE_EQ(state.documentResolution, 300.0);

    const std::vector<PlayedEvent> resizes = host.playsOf(fourCC("CnvS"));
    ASSERT_EQ(resizes.size(), 1u);
    const editor::Descriptor& descriptor = resizes[0].descriptor;
    ASSERT_EQ(descriptor.items.size(), 4u);
    EXPECT_EQ(descriptor.items[0].key, fourCC("Wdth"));
    EXPECT_EQ(descriptor.items[0].unit, fourCC("#Rlt"));
    // The new width is 3000 + 300 + 300 = 3600 pixels, and 3600 * 72 / 300 = 864 points. The
    // height keeps its 2000 pixels, which makes 480 points.
    EXPECT_DOUBLE_EQ(descriptor.items[0].number, 864.0);
    EXPECT_EQ(descriptor.items[1].key, fourCC("Hght"));
    EXPECT_DOUBLE_EQ(descriptor.items[1].number, 480.0);
    EXPECT_EQ(descriptor.items[2].key, fourCC("Hrzn"));
    EXPECT_EQ(descriptor.items[2].enumType, fourCC("HrzL"));
    EXPECT_EQ(descriptor.items[2].enumValue, fourCC("Left"));
    EXPECT_EQ(descriptor.items[3].key, fourCC("Vrtc"));
    EXPECT_EQ(descriptor.items[3].enumType, fourCC("VrtL"));
    EXPECT_EQ(descriptor.items[3].enumValue, fourCC("Top "));
    EXPECT_EQ(resizes[0].dialogOptions, mxPlayDialogDontDisplay);
    // The host ends at the intended 3600 pixels, so nothing was lost on the way through points.
    EXPECT_EQ(host.width, 3600);
}

TEST_F(AutomationRunTest, ResolutionFallsBackTo72WhenTheDocumentHasNone)
{
    // The first two cases keep 300 in the host, so a result of 72 cannot have been read from the
    // document.
    const struct {
        const char* name;
        bool getFails;
        bool hasResolution;
        double resolution;
    } cases[] = {
        {"get fails", true, true, 300.0},
        {"no 'Rslt'", false, false, 300.0},
        {"zero resolution", false, true, 0.0},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        // A new host for each case keeps an injected failure from reaching the next one.
        FakeAutomationHost local;
        local.resolution = example.resolution;
        local.hasResolution = example.hasResolution;
        if (example.getFails)
            local.failures["get"] = -1715;
        AutomationParameters localParameters{};
        AutomationState localState;
        localState.parameters = &localParameters;
        local.giveDescriptor(customExpansion(10, 0, 0, 0));
        // Failing to get the resolution does not end the run; it still succeeds, with the
        // fallback.
        ASSERT_EQ(autoPluginMain(localState, "PS Photoshop", "Do It", &local.message), mxNoError);
        EXPECT_DOUBLE_EQ(localState.documentResolution, 72.0);
        const std::vector<PlayedEvent> resizes = local.playsOf(fourCC("CnvS"));
        ASSERT_EQ(resizes.size(), 1u);
        // At 72 the 200 + 10 pixels are 210 points. At 300 they would be 50.4.
        EXPECT_DOUBLE_EQ(resizes[0].descriptor.items[0].number, 210.0);
        // The fixture's destructor looks only at its own host, so the balance of this one is
        // checked here.
        EXPECT_EQ(local.liveDescriptors, 1);
        EXPECT_EQ(local.liveReferences, 0);
    }
}

// With no recorded step everything comes from the defaults and the document, which makes this the
// reference for what the filter is handed and what is recorded.
TEST_F(AutomationRunTest, SilentRunWithoutDescriptorPlaysTheIdentityAndRecordsTheDefaults)
{
    ASSERT_EQ(doIt(), mxNoError);
    EXPECT_EQ(host.historySteps, std::vector<std::string>{"Orvik Maridex..."});
    EXPECT_TRUE(messages.shown.empty());

    // A single play means that the default mode, fit inner, asks for no resize when the lens
    // changes nothing.
    ASSERT_EQ(host.plays.size(), 1u);
    const PlayedEvent& play = host.plays[0];
    EXPECT_EQ(play.event, fourCC("MdxF"));
    EXPECT_EQ(play.dialogOptions, mxPlayDialogDontDisplay);
    // The items are compared by position, so the order in which the filter descriptor is filled is
    // checked too.
    const char* order[] = {"exMa", "exMo", "exFo", "intM", "prUn", "prCo", "xHar", "paK1", "paK2", "paK3", "paP1",
                           "paP2", "paXC", "paYC", "paFR", "scaF", "orIM", "caTo", "caBo", "caLe", "caRi", "caWi"};
    ASSERT_EQ(play.descriptor.items.size(), std::size(order));
    // How %p prints a null pointer depends on the C library, so the expected text is printed here
    // by the same means and not written as a literal.
    char nullText[32];
    std::snprintf(nullText, sizeof nullText, "%p", static_cast<void*>(nullptr));
    for (std::size_t i = 0; i < std::size(order); ++i) {
        const editor::DescriptorItem& item = play.descriptor.items[i];
        EXPECT_EQ(item.key, MX_FOURCC(order[i][0], order[i][1], order[i][2], order[i][3])) << order[i];
        // In a silent run each text item has to hold the printed null pointer, as there is nothing
        // for it to point to.
        if (item.type == MX_TYPE_TEXT) {
            EXPECT_EQ(item.text, nullText) << order[i];
        }
    }
    EXPECT_EQ(itemOf(play.descriptor, "intM")->enumValue, fourCC("biCu"));
    EXPECT_EQ(itemOf(play.descriptor, "orIM")->enumValue, fourCC("orTN"));
    EXPECT_EQ(itemOf(play.descriptor, "xHar")->integer, 1);
    EXPECT_EQ(itemOf(play.descriptor, "scaF")->number, 1.0);
    EXPECT_EQ(itemOf(play.descriptor, "paK1")->number, 0.0);
    // The width in units: 2.0 for this landscape document without unit data.
    EXPECT_EQ(itemOf(play.descriptor, "caWi")->number, 2.0);

    const editor::Descriptor* recorded = host.recorded();
    ASSERT_NE(recorded, nullptr);
    // The record is shorter than the filter's 22 items and is a descriptor of its own: it has the
    // expand mode 'expM', which the filter is not given.
    ASSERT_EQ(recorded->items.size(), 19u);
    EXPECT_EQ(itemOf(*recorded, "expM")->enumValue, fourCC("exin"));
    EXPECT_EQ(itemOf(*recorded, "sizL"), nullptr) << "the document's own limit is not recorded";
    EXPECT_EQ(itemOf(*recorded, "orIM")->enumValue, fourCC("orTN"));
    EXPECT_EQ(itemOf(*recorded, "scaF")->number, 1.0);
    EXPECT_EQ(host.actionParameters.recordInfo, mxRecordDialogOptional);
}

// Values that differ from the defaults have to arrive unchanged in two places, the filter's
// descriptor and the new record.
TEST_F(AutomationRunTest, RecordedLensReachesTheFilterAndTheRecord)
{
    host.giveDescriptor({
        editor::floatItem(fourCC("paK1"), -0.05),
        editor::floatItem(fourCC("paXC"), 0.07),
        editor::enumeratedItem(fourCC("intM"), fourCC("intT"), fourCC("la08")),
        editor::enumeratedItem(fourCC("expM"), fourCC("expT"), fourCC("exno")),
    });
    ASSERT_EQ(doIt(), mxNoError);
    const std::vector<PlayedEvent> plays = host.playsOf(fourCC("MdxF"));
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(itemOf(plays[0].descriptor, "paK1")->number, -0.05);
    EXPECT_EQ(itemOf(plays[0].descriptor, "paXC")->number, 0.07);
    EXPECT_EQ(itemOf(plays[0].descriptor, "intM")->enumValue, fourCC("la08"));
    // Mode 'exno' leaves the canvas as it is, so the filter is the only event played.
    EXPECT_TRUE(host.playsOf(fourCC("CnvS")).empty());
    // The record is read back from the host after the run.
    EXPECT_EQ(itemOf(*host.recorded(), "paK1")->number, -0.05);
    EXPECT_EQ(itemOf(*host.recorded(), "expM")->enumValue, fourCC("exno"));
}

TEST_F(AutomationRunTest, AboutShowsItsBoxAndTouchesNothing)
{
    EXPECT_EQ(doIt("SP Interface", "About"), mxNoError);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Orvik Maridex");
    // The box is shown without acquiring a single suite, so About does not depend on the ones a
    // run needs.
    EXPECT_EQ(host.suitesAcquired, 0);
    EXPECT_TRUE(host.plays.empty());

    // Other selectors of either caller do nothing.
    EXPECT_EQ(doIt("SP Interface", "Reload"), mxNoError);
    // Caller and selector count only as a pair: "About" works for "SP Interface" alone, and "Do
    // It" for "PS Photoshop" alone.
    EXPECT_EQ(doIt("PS Photoshop", "About"), mxNoError);
    EXPECT_EQ(doIt("Someone", "Do It"), mxNoError);
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(host.suitesAcquired, 0);
}

TEST_F(AutomationRunTest, WithoutBasicSuiteTheCallEndsWithParm)
{
    host.message.basicSuite = nullptr;
    EXPECT_EQ(doIt(), MX_CODE_NO_BASIC_SUITE);
    // The basic suite is still null, and the changed version does not alter the answer.
    host.message.header.version = 99;
    EXPECT_EQ(doIt(), MX_CODE_NO_BASIC_SUITE);
    EXPECT_TRUE(host.plays.empty());
}

// Each suite is taken away in turn while the other two can be had.
TEST_F(AutomationRunTest, AMissingSuiteEndsTheCallWithItsCode)
{
    const char* suites[] = {MX_ACTION_CONTROL_SUITE_NAME, MX_PROPERTY_SUITE_NAME, MX_ACTION_DESCRIPTOR_SUITE_NAME};
    for (const char* name : suites) {
        SCOPED_TRACE(name);
        // The assignment replaces the whole set, so the suite of the previous turn is available
        // again.
        host.missingSuites = {name};
        EXPECT_EQ(doIt(), MX_CODE_SUITE_UNAVAILABLE);
        EXPECT_TRUE(host.plays.empty());
        // Checked in every turn, because suites acquired before the missing one have to be given
        // back on this path too.
        EXPECT_EQ(host.heldSuites, 0);
    }
}

// One way for a run to end early: what is made to fail and with which code, then the status, the
// messages and how far the run got.
struct StatusCase {
    const char* name;
    // The key under which the host looks up the failure, either the name of an operation or the
    // code of a played event.
    const char* failingOperation;
    std::int32_t code;
    std::int32_t expected;
    std::vector<std::string> shown;
    bool filterPlayed;
    bool stepRan;  // the history step's procedure ran, and then answered the error
};

class RunStatus : public AutomationRunTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(RunStatus, EndsTheRunWithItsCodeAndRecordsNothing)
{
    const StatusCase& example = GetParam();
    host.giveDescriptor(customExpansion(30, 30, 0, 0));
    // A copy, because the host's descriptor could be replaced during the run and would then be
    // compared with itself.
    const editor::Descriptor given = *host.recorded();
    if (example.failingOperation != nullptr)
        host.failures[example.failingOperation] = example.code;
    EXPECT_EQ(doIt(), example.expected);
    EXPECT_EQ(shownTexts(), example.shown);
    EXPECT_EQ(!host.playsOf(fourCC("MdxF")).empty(), example.filterPlayed);
    // The host keeps a result for a history step only when its procedure ran, so an empty list
    // shows that the run ended before that point.
    if (example.stepRan)
        EXPECT_EQ(host.historyResults, std::vector<std::int32_t>{example.expected});
    else
        EXPECT_TRUE(host.historyResults.empty());
    // The step's descriptor is left as it was given.
    ASSERT_NE(host.recorded(), nullptr);
    // The step was given with 5 items, while the successful run without a step records 19, so an
    // unwanted record would show in the count.
    EXPECT_EQ(host.recorded()->items.size(), given.items.size());
}

// The host's code comes back unchanged in every row. A failing filter is also told in a message,
// but a stop by the user is not. Growing by 30 + 30 takes a resize before the filter, so when that
// resize fails the filter is not reached. In the last three rows the failure comes before the
// step's procedure has started.
INSTANTIATE_TEST_SUITE_P(
    Failures, RunStatus,
    ::testing::Values(
        StatusCase{"FilterFails", "MdxF", mxHostInsufficient, mxHostInsufficient,
                   {"ERROR: Call to the filter plugin failed!\n"}, true, true},
        StatusCase{"FilterStoppedByTheUser", "MdxF", mxUserCancelled, mxUserCancelled, {}, true, true},
        StatusCase{"CanvasEnlargementFails", "CnvS", mxOutOfMemory, mxOutOfMemory, {}, false, true},
        StatusCase{"FilterDescriptorCannotBeMade", "putString", -1, -1, {}, false, true},
        StatusCase{"RecordedKeyCannotBeRead", "getInteger", -1720, -1720, {}, false, true},
        StatusCase{"NameCannotBeHad", "getPluginName", -9, -9, {}, false, false},
        StatusCase{"HistoryRefused", "suspendHistory", -25, -25, {}, false, false},
        StatusCase{"ReferenceCannotBeMade", "referenceMake", -108, -108, {}, false, false}),
    [](const ::testing::TestParamInfo<StatusCase>& testInfo) { return std::string(testInfo.param.name); });

TEST_F(AutomationRunTest, FilterMissingIsToldAndEndsTheRun)
{
    // The filter is found missing before anything is played, so the document stays as it was.
    host.filterInstalled = false;
    EXPECT_EQ(doIt(), -1708);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"ERROR: Could not find the filter plugin!\n"});
    EXPECT_TRUE(host.plays.empty());
    EXPECT_EQ(host.recorded(), nullptr);
}

TEST_F(AutomationRunTest, DocumentWithoutPixelsIsRefused)
{
    host.width = 0;
    EXPECT_EQ(doIt(), mxBadDocumentSize);
    EXPECT_TRUE(host.plays.empty());
    // The width is put back so that only the failing property can cause the second refusal.
    host.width = 200;
    host.failures["getProperty"] = -1;  // a failed size counts as 0
    EXPECT_EQ(doIt(), mxBadDocumentSize);
}

TEST_F(AutomationRunTest, RefusedCanvasSizeEndsWithPARM)
{
    // 200 - 100 - 100 leaves a width of 0. This reduction would come after the filter, yet nothing
    // at all is played, so the size is checked before the first event.
    host.giveDescriptor(customExpansion(-100, -100, 0, 0));
    EXPECT_EQ(doIt(), MX_CODE_AUTOMATION_FAILED);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"Negative or zero canvas size w=0 h=100"});
    EXPECT_TRUE(host.plays.empty());
}

TEST_F(AutomationRunTest, AskingForTheDialogEndsAsCancelled)
{
    // Asking for the dialog shows a message and ends the run as cancelled before anything is
    // played or recorded.
    host.actionParameters.playInfo = mxDialogDisplay;
    EXPECT_EQ(doIt(), mxUserCancelled);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{dialogUnavailableMessage});
    EXPECT_TRUE(host.plays.empty());
    EXPECT_EQ(host.recorded(), nullptr);
}

TEST_F(AutomationRunTest, RunStartsFromDefaultsAndTheDocumentEveryTime)
{
    // These stand for what an earlier run could leave in the block and the state. Unless each is
    // reset, the next document would be processed with values from the last one.
    parameters.lens.k1 = 0.3;
    parameters.expandMode = expandCustom;
    parameters.expandLeft = 50;
    state.preview.exifFacts.make[0] = 'X';
    state.preview.exifFacts.focalLength = 35.0;
    state.lastFilePath[0] = '/';
    // A size other than the 200 x 100 of the other tests, so the document fields below have to
    // come from this host.
    host.width = 4000;
    host.height = 3000;
    ASSERT_EQ(doIt(), mxNoError);
    EXPECT_EQ(parameters.lens.k1, 0.0);
    EXPECT_EQ(parameters.expandMode, expandFitInner);
    EXPECT_EQ(parameters.expandLeft, 0);
    EXPECT_EQ(parameters.sizeLimit, 7000);
    EXPECT_EQ(parameters.documentWidth, 4000);
    EXPECT_EQ(parameters.documentHeight, 3000);
    // The first character is enough to tell, as a terminator there makes the string empty.
    EXPECT_EQ(state.preview.exifFacts.make[0], '\0');
    EXPECT_EQ(state.preview.exifFacts.focalLength, 0.0);
    EXPECT_EQ(state.lastFilePath[0], '\0');
}

}  // namespace
}  // namespace maridex::automation
