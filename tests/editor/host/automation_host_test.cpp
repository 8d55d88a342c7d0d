// The automation protocol and its suites against the real editor: an automation plug-in of the
// test's own, whose "Do It" runs a script, drives the UI hooks, action reference and action
// control suites; history steps, the canvas size event, lookups and refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "editor/suites/action_control_suite.h"
#include "editor/host/automation_host.h"
#include "editor/host/canvas_size.h"
#include "editor/host/filter_host.h"
#include "editor/suites/ui_hooks_suite.h"
#include "host/api/mx_events.h"
#include "tests/support/documents.h"

namespace maridex::editor {
namespace {

// The tables and the message that a script works with. scriptEntry fills them for one call and
// releases the suites once the script has returned, so a script must not keep any of these
// pointers for later.
struct Suites {
    const MxActionControlSuite2* control = nullptr;
    const MxActionReferenceSuite2* reference = nullptr;
    const MxActionDescriptorSuite2* descriptor = nullptr;
    const MxUIHooksSuite1* hooks = nullptr;
    const MxAutomationMessage* message = nullptr;

    // Makes a reference to the target document. The caller owns it and has to free it, or the
    // fixture's destructor reports a leaked reference. The checks are EXPECT because gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    MxReference target() const
    {
        MxReference made = nullptr;
        EXPECT_EQ(reference->make(&made), 0);
        EXPECT_EQ(reference->putEnumerated(made, MX_FOURCC('D', 'c', 'm', 'n'), MX_FOURCC('O', 'r', 'd', 'n'),
                                           MX_FOURCC('T', 'r', 'g', 't')),
                  0);
        return made;
    }

    // Plays 'CnvS' with the sizes in `unit` and the anchors given; frees what it made.
    std::int32_t canvasSize(double width, double height, MxFourCC unit = MX_FOURCC('#', 'R', 'l', 't'),
                            MxFourCC horizontal = MX_FOURCC('L', 'e', 'f', 't'),
                            MxFourCC vertical = MX_FOURCC('T', 'o', 'p', ' ')) const
    {
        MxDescriptor made = nullptr;
        EXPECT_EQ(descriptor->make(&made), 0);
        descriptor->putUnitFloat(made, MX_FOURCC('W', 'd', 't', 'h'), unit, width);
        descriptor->putUnitFloat(made, MX_FOURCC('H', 'g', 'h', 't'), unit, height);
        descriptor->putEnumerated(made, MX_FOURCC('H', 'r', 'z', 'n'), MX_FOURCC('H', 'r', 'z', 'L'), horizontal);
        descriptor->putEnumerated(made, MX_FOURCC('V', 'r', 't', 'c'), MX_FOURCC('V', 'r', 't', 'L'), vertical);
        MxDescriptor result = nullptr;
        // The code goes back to the caller unchecked, so the same helper serves plays that should
        // succeed and plays that should be refused.
        const std::int32_t code = control->play(&result, MX_EVENT_CANVAS_SIZE, made, mxPlayDialogDontDisplay);
        // This event hands back no descriptor, whether it worked or not, so there is nothing more
        // to free than the one made above.
        EXPECT_EQ(result, nullptr);
        descriptor->free(made);
        return code;
    }
};

using Script = std::function<std::int32_t(const Suites&)>;
// The entry point is a plain function and cannot carry captured state, so the script reaches it
// through this variable. run() sets it and the fixture's destructor clears it.
Script script;

// The suite comes back as a bare pointer, and nothing but the name and version ties it to Table.
// The constants passed must belong to the struct type of the field being filled.
template <class Table>
void acquire(const MxBasicSuite& basic, const char* name, std::int32_t version, const Table*& table)
{
    const void* found = nullptr;
    ASSERT_EQ(basic.acquireSuite(name, version, &found), 0) << name;
    table = static_cast<const Table*>(found);
}

std::int32_t MX_CALL scriptEntry(const char* caller, const char* selector, void* pointer)
{
    // Any other call from the host is answered with success before the pointer is read, since it
    // need not be an MxAutomationMessage then.
    if (std::strcmp(caller, MX_AUTOMATION_CALLER_EDITOR) != 0 || std::strcmp(selector, MX_AUTOMATION_SELECTOR_DO_IT) != 0)
        return 0;
    const auto& message = *static_cast<const MxAutomationMessage*>(pointer);
    const MxBasicSuite& basic = *message.basicSuite;
    Suites suites;
    suites.message = &message;
    acquire(basic, MX_ACTION_CONTROL_SUITE_NAME, MX_ACTION_CONTROL_SUITE_VERSION, suites.control);
    acquire(basic, MX_ACTION_REFERENCE_SUITE_NAME, MX_ACTION_REFERENCE_SUITE_VERSION, suites.reference);
    acquire(basic, MX_ACTION_DESCRIPTOR_SUITE_NAME, MX_ACTION_DESCRIPTOR_SUITE_VERSION, suites.descriptor);
    acquire(basic, MX_UI_HOOKS_SUITE_NAME, MX_UI_HOOKS_SUITE_VERSION, suites.hooks);
    const std::int32_t result = script(suites);
    // The script's result is kept until the suites are released, so a script that fails gives them
    // back just as one that succeeds. The destructor expects heldSuites to be 0 either way.
    basic.releaseSuite(MX_ACTION_CONTROL_SUITE_NAME, MX_ACTION_CONTROL_SUITE_VERSION);
    basic.releaseSuite(MX_ACTION_REFERENCE_SUITE_NAME, MX_ACTION_REFERENCE_SUITE_VERSION);
    basic.releaseSuite(MX_ACTION_DESCRIPTOR_SUITE_NAME, MX_ACTION_DESCRIPTOR_SUITE_VERSION);
    basic.releaseSuite(MX_UI_HOOKS_SUITE_NAME, MX_UI_HOOKS_SUITE_VERSION);
    return result;
}

std::uint32_t pattern(std::int32_t x, std::int32_t y, std::int32_t channel)
{
    // The result lies between 1 and 251: it fits in 8 bits and is never 0, so an old pixel cannot
    // be mistaken for a newly added one, which is zero. At (2, 1) in channel 1 the sum is 14 + 13
    // + 29 = 56, which gives 57.
    return static_cast<std::uint32_t>((x * 7 + y * 13 + channel * 29) % 251 + 1);
}

// At the default of 72 pixels per inch a point is one pixel, so tests can pass sizes in points and
// read them back as pixels.
Document makeDocument(std::int32_t width, std::int32_t height, double resolution = 72.0)
{
    Document document = test_support::filledDocument(ImageMode::rgb, 8, width, height, pattern);
    document.resolution = resolution;
    return document;
}

// The suspended procedure's data: the suites and what it is to do.
struct StepData {
    const Suites* suites;
    std::function<std::int32_t()> body;
};

// The callback that suspendHistory is given. `data` must point to a StepData that is still alive
// when the step runs; the value returned by the body is the step's result.
std::int32_t MX_CALL runStepBody(void* data)
{
    return static_cast<StepData*>(data)->body();
}

constexpr MxFourCC scriptEvent = MX_FOURCC('S', 'c', 'r', 'A');

// Runs scripts as the "Do It" of one automation plug-in against a document that belongs to the
// fixture. Several runs in one test share that document, the plug-in set and the report, so a
// later run starts from what an earlier one left in the document.
class AutomationHostTest : public ::testing::Test {
protected:
    AutomationHostTest() : plugin(makeAutomationPlugin(scriptEntry, "Script...", scriptEvent, "Script")) {}

    // Checks for leaks after each test, on the report as the last run left it. A script must
    // therefore free every descriptor and reference that it still owns, also on the paths where it
    // tests a refusal.
    ~AutomationHostTest() override
    {
        EXPECT_EQ(report.leakedDescriptors, 0);
        EXPECT_EQ(report.leakedReferences, 0);
        EXPECT_EQ(report.heldSuites, 0);
        // Scripts often capture locals of the test by reference, so the global must not hold on to
        // one after its test has ended.
        script = nullptr;
    }

    std::int32_t run(Script body, const AutomationRunOptions& options = {})
    {
        script = std::move(body);
        return runAutomation(services, plugins, plugin, document, options, report);
    }

    // Runs `body` as one suspended history step named "Step".
    std::int32_t runStep(std::function<std::int32_t(const Suites&)> body)
    {
        return run([&](const Suites& suites) {
            const MxReference target = suites.target();
            // StepData and the lambda live on this stack frame and refer to `body` and `suites`,
            // so the step has to be over when suspendHistory returns. The target is freed
            // afterwards whatever the step answered.
            StepData data{&suites, [&] { return body(suites); }};
            const std::int32_t result = suites.control->suspendHistory(target, runStepBody, &data, "Step");
            suites.reference->free(target);
            return result;
        });
    }

    HostServices services;
    PluginSet plugins;
    LoadedPlugin plugin;
    Document document = makeDocument(4, 3);
    AutomationReport report;
};

TEST_F(AutomationHostTest, FailedStepPutsSizeAndPixelsBack)
{
    // A full copy, since the run changes the fixture's document in place.
    const Document before = document;
    const std::int32_t result = runStep([&](const Suites& suites) {
        EXPECT_EQ(suites.canvasSize(9, 7), 0);
        EXPECT_EQ(document.width, 9);
        // This sample was pattern(0, 0, 0) = 1. Writing it directly, after the canvas has grown to
        // 9 x 7, makes the step undo a plain pixel edit as well as a change of size.
        document.setSample(0, 0, 0, 0);
        // Any nonzero code would mark the step as failed; this one is checked below to come
        // through suspendHistory and runAutomation unchanged.
        return std::int32_t{-30900};
    });
    EXPECT_EQ(result, -30900);
    EXPECT_EQ(document.width, before.width);
    EXPECT_EQ(document.height, before.height);
    EXPECT_EQ(document.pixels, before.pixels);
    ASSERT_EQ(report.history.steps.size(), 1u);
    // An undone step stays in the history with its flag set; it is not dropped from the list.
    EXPECT_TRUE(report.history.steps[0].undone);
    EXPECT_FALSE(report.hasRecordedDescriptor);
}

TEST_F(AutomationHostTest, SucceededStepKeepsItsChangesUnderItsName)
{
    const std::int32_t result = runStep([&](const Suites& suites) { return suites.canvasSize(6, 3); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(document.width, 6);
    ASSERT_EQ(report.history.steps.size(), 1u);
    EXPECT_EQ(report.history.steps[0].name, "Step");
    EXPECT_FALSE(report.history.steps[0].undone);
    ASSERT_EQ(report.plays.size(), 1u);
    EXPECT_EQ(report.plays[0].event, MX_EVENT_CANVAS_SIZE);
    // The report holds the width in pixels, here the same number as the points that were asked
    // for.
    EXPECT_EQ(report.plays[0].width, 6);
}

// Points at 72 per inch are turned back into pixels with the document's resolution.
TEST_F(AutomationHostTest, CanvasSizeInPointsFollowsTheResolution)
{
    document = makeDocument(3000, 20, 300.0);
    // 864 points are 12 inches, which at 300 per inch is 3600 pixels. The height is worked out the
    // other way: 20 pixels are 4.8 points, and they must come back as exactly 20.
    EXPECT_EQ(run([](const Suites& suites) { return suites.canvasSize(864, 20 * 72.0 / 300.0); }), 0);
    EXPECT_EQ(document.width, 3600);
    EXPECT_EQ(document.height, 20);
}

TEST_F(AutomationHostTest, GetAnswersTheTargetDocumentWithItsResolution)
{
    document = makeDocument(5, 4, 240.0);
    run([](const Suites& suites) {
        const MxReference target = suites.target();
        MxDescriptor answer = nullptr;
        EXPECT_EQ(suites.control->get(&answer, target), 0);
        MxFourCC unit = 0;
        double value = 0.0;
        EXPECT_EQ(suites.descriptor->getUnitFloat(answer, MX_FOURCC('R', 's', 'l', 't'), &unit, &value), 0);
        EXPECT_EQ(value, 240.0);
        EXPECT_EQ(suites.descriptor->getUnitFloat(answer, MX_FOURCC('W', 'd', 't', 'h'), &unit, &value), 0);
        // The width answers in pixels. Turned into points at 240 per inch, 5 pixels would be 1.5.
        EXPECT_EQ(value, 5.0);
        suites.descriptor->free(answer);
        suites.reference->free(target);
        return 0;
    });
}

TEST_F(AutomationHostTest, BadReferencesAreRefused)
{
    run([](const Suites& suites) {
        // Starts as a value that is not null, so the check after the first refusal shows that get
        // cleared it and did not just leave it alone.
        MxDescriptor answer = reinterpret_cast<MxDescriptor>(1234);
        // Never made, freed, and one that names something else than the target document.
        EXPECT_EQ(suites.control->get(&answer, reinterpret_cast<MxReference>(99)), mxBadParameters);
        EXPECT_EQ(answer, nullptr);
        const MxReference freed = suites.target();
        suites.reference->free(freed);
        EXPECT_EQ(suites.control->get(&answer, freed), mxBadParameters);
        // A second free has to be answered with an error code; the handle is looked up, not
        // followed.
        EXPECT_EQ(suites.reference->free(freed), mxBadParameters);
        MxReference layer = nullptr;
        suites.reference->make(&layer);
        // The same form as target(), "the targeted one", but of another class, so the class is
        // what gets it refused.
        suites.reference->putEnumerated(layer, MX_FOURCC('L', 'y', 'r', ' '), MX_FOURCC('O', 'r', 'd', 'n'),
                                        MX_FOURCC('T', 'r', 'g', 't'));
        EXPECT_EQ(suites.control->get(&answer, layer), mxBadParameters);
        // The body would succeed if it ran. The empty history checked after the run shows that a
        // refused suspendHistory does not record a step.
        StepData data{&suites, [] { return std::int32_t{0}; }};
        EXPECT_EQ(suites.control->suspendHistory(layer, runStepBody, &data, "x"), mxBadParameters);
        EXPECT_EQ(suites.control->suspendHistory(freed, runStepBody, &data, "x"), mxBadParameters);
        suites.reference->free(layer);
        return 0;
    });
    EXPECT_TRUE(report.history.steps.empty());
}

TEST_F(AutomationHostTest, EventsAreFoundByTheScopeOfALoadedPlugin)
{
    // The title "Other" and the scope "Other Scope" differ, so a lookup that compared titles would
    // fail here. The running plug-in is not added to `plugins`, yet its own scope "Script" is
    // found too.
    LoadedPlugin other = makeAutomationPlugin(scriptEntry, "Other", MX_FOURCC('O', 't', 'h', 'r'), "Other Scope");
    plugins.plugins.push_back(std::make_unique<LoadedPlugin>(other));
    run([](const Suites& suites) {
        // Set to 1 so that the 0 expected after the failed lookup must have been written by the
        // call.
        MxFourCC event = 1;
        EXPECT_EQ(suites.control->stringIdToTypeId("Other Scope", &event), 0);
        EXPECT_EQ(event, MX_FOURCC('O', 't', 'h', 'r'));
        EXPECT_EQ(suites.control->stringIdToTypeId("Script", &event), 0);
        EXPECT_EQ(event, scriptEvent);
        EXPECT_EQ(suites.control->stringIdToTypeId("Orvik Maridex Filter", &event), actionControlNoSuchEvent);
        EXPECT_EQ(event, 0u);
        EXPECT_EQ(suites.control->stringIdToTypeId(nullptr, &event), mxBadParameters);
        return 0;
    });
}

TEST_F(AutomationHostTest, BadPlaysAreRefused)
{
    const Document before = document;
    run([](const Suites& suites) {
        MxDescriptor result = reinterpret_cast<MxDescriptor>(1234);
        EXPECT_EQ(suites.control->play(&result, MX_FOURCC('N', 'o', 'n', 'e'), nullptr, 0), actionControlNoSuchEvent);
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(suites.control->play(&result, MX_EVENT_CANVAS_SIZE, reinterpret_cast<MxDescriptor>(777), 0),
                  mxBadParameters);
        // The event is known and a null descriptor is passed, with 3 as a dialog mode that play
        // does not accept.
        EXPECT_EQ(suites.control->play(&result, MX_EVENT_CANVAS_SIZE, nullptr, 3), mxBadParameters);
        const double huge = std::numeric_limits<double>::max();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // At 72 per inch 0.1 points round to 0 pixels, which is no canvas. The largest double and
        // NaN have no integer value at all, and NaN fails every ordered comparison, so a range
        // check must be written to refuse it. The last side comes to 144000072 pixels.
        for (const double side : {0.0, -72.0, 0.1, huge, nan, 2000001.0 * 72.0})
            EXPECT_EQ(suites.canvasSize(side, 3), mxBadParameters) << side;
        EXPECT_EQ(suites.canvasSize(4, 3, MX_FOURCC('#', 'M', 'm', ' ')), mxBadParameters);
        // The unit is good here, so the refusal comes from 'Up  ', which is no horizontal anchor.
        EXPECT_EQ(suites.canvasSize(4, 3, MX_FOURCC('#', 'P', 'x', 'l'), MX_FOURCC('U', 'p', ' ', ' ')), mxBadParameters);
        // A canvas whose pixels cannot be held by a document at all.
        EXPECT_EQ(suites.canvasSize(2000000, 2000000, MX_FOURCC('#', 'P', 'x', 'l')), mxBadParameters);
        return 0;
    });
    // All plays above were refused, so neither the pixels nor the width may have changed.
    EXPECT_EQ(document.pixels, before.pixels);
    EXPECT_EQ(document.width, before.width);
}

// A filter whose start fails with a code its 16-bit word cannot hold.
void MX_CALL wideCodeFilter(std::int16_t selector, void* pointer, std::intptr_t*, std::int16_t* result)
{
    if (selector != mxFilterSelectorStart)
        return;
    // The record takes the whole code, while *result below gets its low 16 bits. A host that read
    // *result alone would answer a different number.
    static_cast<MxFilterRecord*>(pointer)->resultCode = MX_CODE_SUITE_UNAVAILABLE;
    *result = static_cast<std::int16_t>(MX_CODE_SUITE_UNAVAILABLE & 0xFFFF);
}

TEST_F(AutomationHostTest, APlayedFilterAnswersItsWholeCode)
{
    constexpr MxFourCC wideEvent = MX_FOURCC('W', 'i', 'd', 'e');
    // The filter is played by its event, so it has to be in the set of loaded plug-ins before the
    // run starts.
    plugins.plugins.push_back(std::make_unique<LoadedPlugin>(makeFilterPlugin(wideCodeFilter, "Wide", wideEvent)));
    const Document before = document;
    EXPECT_EQ(run([](const Suites& suites) {
                  MxDescriptor result = nullptr;
                  return suites.control->play(&result, wideEvent, nullptr, mxPlayDialogDontDisplay);
              }),
              MX_CODE_SUITE_UNAVAILABLE);
    // The message spells the code as its four characters, which again needs all 32 bits.
    EXPECT_NE(report.message.find("(result '!SNF')"), std::string::npos) << report.message;
    EXPECT_EQ(document.pixels, before.pixels);
}

TEST_F(AutomationHostTest, PluginNameThroughItsOwnReferenceOnly)
{
    run([](const Suites& suites) {
        char name[64] = "unchanged";
        EXPECT_EQ(suites.hooks->getPluginName(suites.message->self, name, sizeof name), 0);
        EXPECT_STREQ(name, "Script...");
        // Room for three characters and the closing zero. A name that is too long is cut and still
        // counts as success.
        char small[4];
        EXPECT_EQ(suites.hooks->getPluginName(suites.message->self, small, sizeof small), 0);
        EXPECT_STREQ(small, "Scr");
        // A valid pointer, but not to the running plug-in, so the reference itself has to be
        // checked.
        EXPECT_EQ(suites.hooks->getPluginName(reinterpret_cast<MxPluginRef>(name), name, sizeof name), mxBadParameters);
        // With a size of 0 there is no room even for the closing zero, so this is refused and not
        // treated as a cut name.
        EXPECT_EQ(suites.hooks->getPluginName(suites.message->self, name, 0), mxBadParameters);
        return 0;
    });
}

TEST_F(AutomationHostTest, RecordedDescriptorIsTheOneTheActionParametersHoldAfterASuccess)
{
    AutomationRunOptions options;
    options.playInfo = mxDialogSilent;
    options.hasDescriptor = true;
    options.descriptor.items.push_back(floatItem(MX_FOURCC('p', 'a', 'K', '1'), -0.05));
    // Acts as a plug-in that reads its parameters and then records new ones: it checks what the
    // options passed in, then puts a descriptor of its own in the place of the host's.
    const auto replace = [](const Suites& suites) {
        MxActionParameters& parameters = *suites.message->actionParameters;
        EXPECT_EQ(parameters.playInfo, mxDialogSilent);
        double k1 = 0.0;
        EXPECT_EQ(suites.descriptor->getFloat(parameters.descriptor, MX_FOURCC('p', 'a', 'K', '1'), &k1), 0);
        EXPECT_EQ(k1, -0.05);
        MxDescriptor recorded = nullptr;
        suites.descriptor->make(&recorded);
        suites.descriptor->putInteger(recorded, MX_FOURCC('c', 'a', 'T', 'o'), 10);
        // The old descriptor is freed before its handle is overwritten; after that nothing would
        // refer to it and it would count as leaked. The new one is not freed here, because the
        // host takes it over from the parameters.
        suites.descriptor->free(parameters.descriptor);
        parameters.descriptor = recorded;
        parameters.recordInfo = mxRecordDialogOptional;
        return 0;
    };
    EXPECT_EQ(run(replace, options), 0);
    ASSERT_TRUE(report.hasRecordedDescriptor);
    ASSERT_EQ(report.recordedDescriptor.items.size(), 1u);
    EXPECT_EQ(report.recordedDescriptor.items[0].integer, 10);

    // The comma runs the same replacement, drops its 0 and returns -128. After a failure the new
    // descriptor must not be reported as recorded, even though the report still held one from the
    // run before, and it must still not leak.
    EXPECT_EQ(run([&](const Suites& suites) { return replace(suites), -128; }, options), -128);
    EXPECT_FALSE(report.hasRecordedDescriptor);
}

TEST_F(AutomationHostTest, SuitesRefuseCallsOutsideARun)
{
    MxDescriptor answer = nullptr;
    MxFourCC event = 0;
    char name[8];
    // The tables are taken straight from their accessors, so no run is active. "Script" and
    // &plugin are a scope and a plug-in that would be accepted during a run, which leaves the
    // missing run as the reason for the refusal.
    EXPECT_EQ(actionControlSuite().get(&answer, nullptr), mxBadParameters);
    EXPECT_EQ(actionControlSuite().play(&answer, MX_EVENT_CANVAS_SIZE, nullptr, 0), mxBadParameters);
    EXPECT_EQ(actionControlSuite().stringIdToTypeId("Script", &event), mxBadParameters);
    EXPECT_EQ(uiHooksSuite().getPluginName(reinterpret_cast<MxPluginRef>(&plugin), name, sizeof name), mxBadParameters);
}

// Anchors and crops on a 4 x 3 picture: where old pixel (0, 0) lands and that the rest is zeros.
struct AnchorCase {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    CanvasAnchor horizontal;
    CanvasAnchor vertical;
    // A negative offset means that old columns were cut off on the left: with -2, old column 2
    // becomes new column 0.
    std::int32_t offsetX;   // new position of old column 0
    std::int32_t offsetY;
};

class CanvasAnchors : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(CanvasAnchors, OldPixelsKeepTheirPlaceAndNewOnesAreZero)
{
    const AnchorCase& c = GetParam();
    const Document before = makeDocument(4, 3);
    Document document = before;
    std::string problem;
    ASSERT_EQ(changeCanvasSize(document, CanvasSizeRequest{c.width, c.height, c.horizontal, c.vertical}, problem), 0)
        << problem;
    ASSERT_EQ(document.width, c.width);
    ASSERT_EQ(document.height, c.height);
    for (std::int32_t y = 0; y < c.height; ++y) {
        for (std::int32_t x = 0; x < c.width; ++x) {
            // Goes from the new pixel back to the old one, so that every pixel of the result is
            // checked. For GrowCentre, new (1, 0) gives old (-1, -1), which lies outside and must
            // be zero; new (2, 1) gives old (0, 0).
            const std::int32_t oldX = x - c.offsetX;
            const std::int32_t oldY = y - c.offsetY;
            const bool inside = oldX >= 0 && oldX < 4 && oldY >= 0 && oldY < 3;
            for (std::int32_t channel = 0; channel < 3; ++channel)
                ASSERT_EQ(document.sample(x, y, channel), inside ? before.sample(oldX, oldY, channel) : 0u)
                    << x << "," << y;
        }
    }
}

// Centred cases halve the difference in size: 8 - 4 gives a column offset of 2.
// WiderAndShorterCentred has an odd difference, 7 - 4 = 3, and fixes that the offset is 1, with
// the spare column on the right. The names become part of the test names, so they must be unique
// and hold nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Editor, CanvasAnchors,
    ::testing::Values(AnchorCase{"GrowTopLeft", 6, 5, CanvasAnchor::start, CanvasAnchor::start, 0, 0},
                      AnchorCase{"GrowCentre", 8, 5, CanvasAnchor::centre, CanvasAnchor::centre, 2, 1},
                      AnchorCase{"GrowBottomRight", 6, 4, CanvasAnchor::end, CanvasAnchor::end, 2, 1},
                      AnchorCase{"CropTopLeft", 3, 2, CanvasAnchor::start, CanvasAnchor::start, 0, 0},
                      AnchorCase{"CropBottomRight", 2, 1, CanvasAnchor::end, CanvasAnchor::end, -2, -2},
                      AnchorCase{"WiderAndShorterCentred", 7, 1, CanvasAnchor::centre, CanvasAnchor::centre, 1, -1}),
    [](const ::testing::TestParamInfo<AnchorCase>& testCase) { return std::string(testCase.param.name); });

// Units of the canvas size event, read against a 300 dpi document of 1000 x 500 pixels.
TEST(CanvasSizeUnits, PointsPixelsAndPercentRoundToTheNearestPixel)
{
    const Document document = makeDocument(1000, 500, 300.0);
    // 0.12 points at 300 per inch are half a pixel and round up to 1, as 1234.5 pixels round up to
    // 1235. A percentage is taken of the document's own side: 150 percent of 1000 is 1500.
    struct Case {
        MxFourCC unit;
        double value;
        std::int32_t pixels;
    } cases[] = {
        {MX_FOURCC('#', 'R', 'l', 't'), 864.0, 3600},     {MX_FOURCC('#', 'P', 'n', 't'), 72.0, 300},
        {MX_FOURCC('#', 'R', 'l', 't'), 0.12, 1},         {MX_FOURCC('#', 'P', 'x', 'l'), 1234.4, 1234},
        {MX_FOURCC('#', 'P', 'x', 'l'), 1234.5, 1235},    {MX_FOURCC('#', 'P', 'r', 'c'), 150.0, 1500},
    };
    for (const Case& c : cases) {
        Descriptor descriptor;
        // Only the width is put in, so the same rows also check what a missing height and missing
        // anchors fall back to: the document's 500 pixels and the centre.
        putItem(descriptor, unitFloatItem(MX_FOURCC('W', 'd', 't', 'h'), c.unit, c.value));
        CanvasSizeRequest request;
        std::string problem;
        ASSERT_EQ(readCanvasSize(&descriptor, document, request, problem), 0) << problem;
        EXPECT_EQ(request.width, c.pixels) << c.value;
        EXPECT_EQ(request.height, 500) << "a missing side is kept";
        EXPECT_EQ(request.horizontal, CanvasAnchor::centre);
    }
}

}  // namespace
}  // namespace maridex::editor
