// Reading and recording the parameter block through the editor's own action descriptor suite:
// the recorded keys and their order, the read back, the code tables and missing keys on the way
// in, and the failures of both directions.

#include "automation/automation_descriptor.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "editor/suites/action_descriptor_suite.h"
#include "editor/host/host_services.h"
#include "host/suite_cache.h"
#include "host/api/mx_events.h"
#include "tests/support/message_capture.h"

namespace maridex::automation {
namespace {

using test_support::MessageCapture;

using editor::Descriptor;
using editor::DescriptorItem;

// Holds the order in which the writer puts its keys, and its length serves as the number of puts
// in the failure test. A key added to the writer must be added here at the same position, or the
// count, the order check and the failure loop all stop matching.
constexpr MxFourCC recordedKeys[] = {
    MX_KEY_K1, MX_KEY_K2, MX_KEY_K3, MX_KEY_P1, MX_KEY_P2, MX_KEY_CENTRE_X, MX_KEY_CENTRE_Y, MX_KEY_FISHEYE_RADIUS, MX_KEY_SCALE,
    MX_KEY_EXPAND_TOP, MX_KEY_EXPAND_BOTTOM, MX_KEY_EXPAND_LEFT, MX_KEY_EXPAND_RIGHT, MX_KEY_INTERPOLATION, MX_KEY_EXPAND_MODE,
    MX_KEY_SIZE_LIMIT, MX_KEY_UNIT_RESOLUTION_X, MX_KEY_UNIT_RESOLUTION_Y, MX_KEY_UNIT_PIXEL_SIZE, MX_KEY_ORIENTATION,
};

// Gives the block as a run would hold it before a descriptor is read: defaults first, then the
// document's size in both places that keep it. The defaults must be set first, as they would
// otherwise overwrite the size and the limit.
AutomationParameters runStart(std::int32_t width, std::int32_t height)
{
    AutomationParameters parameters{};
    setDefaultParameters(parameters);
    parameters.documentWidth = width;
    parameters.documentHeight = height;
    parameters.lens.width = width;
    parameters.lens.height = height;
    parameters.sizeLimit = 4000;
    return parameters;
}

// Field by field, so that padding plays no part.
void expectSameParameters(const AutomationParameters& actual, const AutomationParameters& expected)
{
    // Doubles are compared exactly, because a value that is merely stored or left alone has to
    // come back bit for bit. A field added to the block has to be added here too, otherwise a
    // change to it goes unnoticed.
    const LensParameters& a = actual.lens;
    const LensParameters& e = expected.lens;
    EXPECT_EQ(actual.interpolation, expected.interpolation);
    EXPECT_EQ(a.scale, e.scale);
    EXPECT_EQ(a.xc, e.xc);
    EXPECT_EQ(a.yc, e.yc);
    EXPECT_EQ(a.k1, e.k1);
    EXPECT_EQ(a.k2, e.k2);
    EXPECT_EQ(a.k3, e.k3);
    EXPECT_EQ(a.p1, e.p1);
    EXPECT_EQ(a.p2, e.p2);
    EXPECT_EQ(a.fisheyeRadius, e.fisheyeRadius);
    EXPECT_EQ(a.widthInUnits, e.widthInUnits);
    EXPECT_EQ(a.orientation, e.orientation);
    EXPECT_EQ(a.width, e.width);
    EXPECT_EQ(a.height, e.height);
    EXPECT_EQ(actual.expandMode, expected.expandMode);
    EXPECT_EQ(actual.sizeLimit, expected.sizeLimit);
    EXPECT_EQ(actual.expandTop, expected.expandTop);
    EXPECT_EQ(actual.expandBottom, expected.expandBottom);
    EXPECT_EQ(actual.expandLeft, expected.expandLeft);
    EXPECT_EQ(actual.expandRight, expected.expandRight);
    EXPECT_EQ(actual.profileCentreX, expected.profileCentreX);
    EXPECT_EQ(actual.profileCentreY, expected.profileCentreY);
    EXPECT_EQ(actual.shiftRise, expected.shiftRise);
    EXPECT_EQ(actual.shiftFall, expected.shiftFall);
    EXPECT_EQ(actual.shiftLeft, expected.shiftLeft);
    EXPECT_EQ(actual.shiftRight, expected.shiftRight);
    EXPECT_EQ(actual.unitResolutionX, expected.unitResolutionX);
    EXPECT_EQ(actual.unitResolutionY, expected.unitResolutionY);
    EXPECT_EQ(actual.unitPixelSize, expected.unitPixelSize);
    EXPECT_EQ(actual.documentWidth, expected.documentWidth);
    EXPECT_EQ(actual.documentHeight, expected.documentHeight);
    EXPECT_EQ(actual.crosshair, expected.crosshair);
}

// Fails the make, or the N-th put, of the editor's suite; everything else goes through.
struct FailingSuite {
    // The state is static because the suite's entries are plain functions with no context
    // argument. It therefore outlives a test, and whoever arms a failure has to disarm it again.
    static inline const MxActionDescriptorSuite2* real = nullptr;
    static inline bool failMake = false;
    static inline int putsLeft = -1;  // negative: never fail
    static constexpr std::int32_t code = -30001;

    // Counts down and fails exactly once. With putsLeft at 2, the first two puts go through as it
    // drops to 0, the third fails and leaves it at -1, and from then on the test for a negative
    // value lets the puts pass.
    static bool putFails() { return putsLeft >= 0 && putsLeft-- == 0; }
    static std::int32_t MX_CALL make(MxDescriptor* descriptor)
    {
        return failMake ? code : real->make(descriptor);
    }
    static std::int32_t MX_CALL putInteger(MxDescriptor d, MxFourCC key, std::int32_t value)
    {
        return putFails() ? code : real->putInteger(d, key, value);
    }
    static std::int32_t MX_CALL putFloat(MxDescriptor d, MxFourCC key, double value)
    {
        return putFails() ? code : real->putFloat(d, key, value);
    }
    static std::int32_t MX_CALL putEnumerated(MxDescriptor d, MxFourCC key, MxFourCC type, MxFourCC value)
    {
        return putFails() ? code : real->putEnumerated(d, key, type, value);
    }

    // Copies the whole real table and swaps four entries, so the gets and the free still reach the
    // editor's own code. The real pointer is set here, so this has to run before one of the
    // wrappers is called.
    static MxActionDescriptorSuite2 table()
    {
        real = &editor::actionDescriptorSuite();
        MxActionDescriptorSuite2 wrapped = *real;
        wrapped.make = make;
        wrapped.putInteger = putInteger;
        wrapped.putFloat = putFloat;
        wrapped.putEnumerated = putEnumerated;
        return wrapped;
    }
};

class AutomationDescriptorTest : public ::testing::Test {
protected:
    // The basic suite has to be initialised before the cache is pointed at it. The dialog setting
    // for recording starts as required so that a successful write, which turns it to optional, can
    // be told from one that left it alone.
    AutomationDescriptorTest()
    {
        editor::initialiseHostServices(services);
        setBasicSuite(suites, &services.basicSuite);
        actionParameters.header = {sizeof actionParameters, MX_ACTION_PARAMETERS_VERSION};
        actionParameters.playInfo = mxDialogDontDisplay;
        actionParameters.recordInfo = mxRecordDialogRequired;
        // Null means that nothing has been recorded: a read then has nothing to do, while a write
        // still makes a new descriptor.
        actionParameters.descriptor = nullptr;
    }

    // Runs before the members are destroyed, so the services are still there to release into. The
    // count of held suites must then be zero, which makes each test in this fixture check that
    // acquired suites are given back.
    ~AutomationDescriptorTest() override
    {
        releaseSuites(suites);
        EXPECT_EQ(editor::heldSuites(services.suites), 0);
    }

    // Puts a descriptor into the editor's store as if an earlier recording had made it. The entry
    // stays live until it is freed through the store, so a test that replaces the handle in its
    // action parameters frees the old one first.
    MxDescriptor store(std::vector<DescriptorItem> items)
    {
        return editor::storeActionDescriptor(services.actionDescriptors, Descriptor{std::move(items)});
    }

    // A fatal assertion cannot be used in a function that returns a value, so a missing descriptor
    // is noted as a failure and an empty one is returned. The static object keeps that reference
    // valid after the call.
    const Descriptor& recorded()
    {
        const Descriptor* descriptor = editor::findActionDescriptor(services.actionDescriptors, actionParameters.descriptor);
        EXPECT_NE(descriptor, nullptr);
        static const Descriptor none;
        return descriptor != nullptr ? *descriptor : none;
    }

    // Declared before the cache, which holds a pointer to its basic suite. Members are destroyed
    // in reverse order, so the services outlive both the cache and the active registration.
    editor::HostServices services;
    editor::ActiveHostServices active{services};
    SuiteCache suites;
    MxActionParameters actionParameters{};
    MessageCapture messages;
};

TEST_F(AutomationDescriptorTest, RecordsTwentyKeysInOrderAndReadsThemBackEqual)
{
    AutomationParameters parameters = runStart(400, 600);
    LensParameters& lens = parameters.lens;
    // Each coefficient has its own value and sign, so two keys exchanged in the writer or the
    // reader would show up as a mismatch.
    lens.k1 = -0.1;
    lens.k2 = 0.02;
    lens.k3 = -0.003;
    lens.p1 = 0.0004;
    lens.p2 = -0.0005;
    lens.xc = 0.07;
    lens.yc = -0.1;
    lens.fisheyeRadius = 1.5;
    lens.scale = 0.9;
    parameters.expandMode = expandCustom;
    parameters.expandTop = 10;
    parameters.expandBottom = 20;
    parameters.expandLeft = 30;
    parameters.expandRight = 40;
    parameters.interpolation = 4;
    parameters.sizeLimit = 3500;
    parameters.unitResolutionX = 600;
    parameters.unitResolutionY = 400;
    parameters.unitPixelSize = 0.05;
    // Not recorded.
    parameters.crosshair = 0;
    // Differs from the lens centre of 0.07 on purpose: the replay must bring back 0.07 as its
    // profile centre, which shows that the effective centre is what gets recorded.
    parameters.profileCentreX = 0.5;
    parameters.shiftLeft = 0.25;

    // Stands for an earlier recording. It holds the first key with an integer type, so a writer
    // that added to the old descriptor instead of making a new one would be caught by the later
    // checks.
    const MxDescriptor previous = store({editor::integerItem(MX_KEY_K1, 1)});
    actionParameters.descriptor = previous;
    ASSERT_EQ(writeAutomationDescriptor(suites, &actionParameters, parameters), mxNoError);

    EXPECT_EQ(actionParameters.recordInfo, mxRecordDialogOptional);
    ASSERT_NE(actionParameters.descriptor, previous);
    EXPECT_EQ(services.actionDescriptors.live.size(), 1u) << "the previous descriptor is freed";
    const Descriptor& descriptor = recorded();
    // Stops the test on a different count, because the loop below uses the same index for both
    // arrays.
    ASSERT_EQ(descriptor.items.size(), std::size(recordedKeys));
    for (std::size_t index = 0; index < descriptor.items.size(); ++index)
        EXPECT_EQ(descriptor.items[index].key, recordedKeys[index]) << "item " << index;

    // The lookup gives null for a key that is absent, so use this just for keys that the loop
    // above has confirmed. The item is returned as a copy.
    const auto item = [&](MxFourCC key) { return *editor::findItem(descriptor, key); };
    EXPECT_EQ(item(MX_KEY_K1).type, MX_TYPE_FLOAT);
    EXPECT_EQ(item(MX_KEY_K1).number, -0.1);
    EXPECT_EQ(item(MX_KEY_SCALE).number, 0.9);
    EXPECT_EQ(item(MX_KEY_EXPAND_TOP).type, MX_TYPE_INTEGER);
    EXPECT_EQ(item(MX_KEY_EXPAND_TOP).integer, 10);
    EXPECT_EQ(item(MX_KEY_EXPAND_BOTTOM).integer, 20);
    EXPECT_EQ(item(MX_KEY_EXPAND_LEFT).integer, 30);
    EXPECT_EQ(item(MX_KEY_EXPAND_RIGHT).integer, 40);
    EXPECT_EQ(item(MX_KEY_INTERPOLATION).type, MX_TYPE_ENUMERATED);
    EXPECT_EQ(item(MX_KEY_INTERPOLATION).enumType, MX_ENUM_INTERPOLATION);
    // The block holds the id 4, but the descriptor holds a four character code; the table that
    // turns one into the other is used in both directions.
    EXPECT_EQ(item(MX_KEY_INTERPOLATION).enumValue, MX_INTERPOLATION_LANCZOS8);
    EXPECT_EQ(item(MX_KEY_EXPAND_MODE).enumType, MX_ENUM_EXPAND_MODE);
    EXPECT_EQ(item(MX_KEY_EXPAND_MODE).enumValue, MX_EXPAND_CUSTOM);
    EXPECT_EQ(item(MX_KEY_SIZE_LIMIT).integer, 3500);
    EXPECT_EQ(item(MX_KEY_UNIT_RESOLUTION_X).integer, 600);
    EXPECT_EQ(item(MX_KEY_UNIT_RESOLUTION_Y).integer, 400);
    EXPECT_EQ(item(MX_KEY_UNIT_PIXEL_SIZE).type, MX_TYPE_FLOAT);
    EXPECT_EQ(item(MX_KEY_UNIT_PIXEL_SIZE).number, 0.05);
    EXPECT_EQ(item(MX_KEY_ORIENTATION).enumType, MX_ENUM_ORIENTATION);
    EXPECT_EQ(item(MX_KEY_ORIENTATION).enumValue, MX_ORIENTATION_TOP_NORMAL);

    // A replay on the same document.
    AutomationParameters replay = runStart(400, 600);
    // Reads the descriptor that the write left in the same action parameters, so the handle set by
    // the write is tested along with the values.
    ASSERT_EQ(readAutomationDescriptor(suites, &actionParameters, replay), mxNoError);
    EXPECT_EQ(replay.lens.k1, lens.k1);
    EXPECT_EQ(replay.lens.k2, lens.k2);
    EXPECT_EQ(replay.lens.k3, lens.k3);
    EXPECT_EQ(replay.lens.p1, lens.p1);
    EXPECT_EQ(replay.lens.p2, lens.p2);
    EXPECT_EQ(replay.lens.xc, lens.xc);
    EXPECT_EQ(replay.lens.yc, lens.yc);
    EXPECT_EQ(replay.lens.fisheyeRadius, lens.fisheyeRadius);
    EXPECT_EQ(replay.lens.scale, lens.scale);
    EXPECT_EQ(replay.expandMode, expandCustom);
    EXPECT_EQ(replay.expandTop, 10);
    EXPECT_EQ(replay.expandBottom, 20);
    EXPECT_EQ(replay.expandLeft, 30);
    EXPECT_EQ(replay.expandRight, 40);
    EXPECT_EQ(replay.interpolation, 4);
    EXPECT_EQ(replay.sizeLimit, 3500);
    EXPECT_EQ(replay.unitResolutionX, 600);
    EXPECT_EQ(replay.unitResolutionY, 400);
    EXPECT_EQ(replay.unitPixelSize, 0.05);
    // The reference width comes from the unit data again: the smaller count on a portrait page.
    EXPECT_DOUBLE_EQ(replay.lens.widthInUnits, 20.0);
    // The page is portrait, yet the orientation stays as the run had it, because unit data is
    // present. Without unit data the same recorded code would be turned to suit the page.
    EXPECT_EQ(replay.lens.orientation, 0);
    // The run's default stands; the 0 set before recording does not travel with the descriptor.
    EXPECT_EQ(replay.crosshair, 1);
    // The recorded centre comes back as the profile centre, without shift.
    EXPECT_EQ(replay.profileCentreX, lens.xc);
    EXPECT_EQ(replay.profileCentreY, lens.yc);
    EXPECT_EQ(replay.shiftLeft, 0.0);
    // Works out the lens centre from the profile centre and the shifts. With the shifts at zero it
    // must give 0.07 and -0.1 again, so running it after a replay does not move the centre.
    updateEffectiveCentre(replay);
    EXPECT_EQ(replay.lens.xc, lens.xc);
    EXPECT_EQ(replay.lens.yc, lens.yc);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(AutomationDescriptorTest, TheDocumentsOwnSizeLimitIsNotRecorded)
{
    // Recorded on a 1280 x 960 photograph with its default limit of 4000.
    AutomationParameters parameters = runStart(1280, 960);
    parameters.sizeLimit = 4000;
    ASSERT_EQ(writeAutomationDescriptor(suites, &actionParameters, parameters), mxNoError);
    EXPECT_EQ(editor::findItem(recorded(), MX_KEY_SIZE_LIMIT), nullptr);
    // One key fewer than the full list shows that the limit alone was left out and that the other
    // keys were still put.
    EXPECT_EQ(recorded().items.size(), std::size(recordedKeys) - 1);

    // Replayed on a 6000 x 4000 photograph, the run's own default stands.
    AutomationParameters replay = runStart(6000, 4000);
    // Chosen to differ from the 4000 of the recording, so a limit that was recorded after all
    // would overwrite it and be seen.
    replay.sizeLimit = 9000;
    ASSERT_EQ(readAutomationDescriptor(suites, &actionParameters, replay), mxNoError);
    EXPECT_EQ(replay.sizeLimit, 9000);

    // A limit of the user's own is recorded.
    parameters.sizeLimit = 5000;
    // The same action parameters are written again, so this replaces the descriptor of the first
    // write.
    ASSERT_EQ(writeAutomationDescriptor(suites, &actionParameters, parameters), mxNoError);
    ASSERT_NE(editor::findItem(recorded(), MX_KEY_SIZE_LIMIT), nullptr);
    EXPECT_EQ(editor::findItem(recorded(), MX_KEY_SIZE_LIMIT)->integer, 5000);
}

TEST_F(AutomationDescriptorTest, ARecordedHalfTurnOfTheCameraReplaysOnEitherShape)
{
    // Recording keeps the orientation as the run had it, and reading fits it to the page's shape
    // while keeping whether the camera was turned over. In the second row, bottom normal from 600
    // x 400 stays bottom normal on landscape and becomes right normal on 400 x 600.
    const struct {
        std::int32_t recordedWidth;
        std::int32_t recordedHeight;
        std::int32_t orientation;   // as the run recorded it
        std::int32_t onLandscape;   // as a replay on 600 x 400 reads it
        std::int32_t onPortrait;    // and on 400 x 600
    } table[] = {
        {600, 400, orientationTopNormal, orientationTopNormal, orientationLeftNormal},
        {600, 400, orientationBottomNormal, orientationBottomNormal, orientationRightNormal},
        {400, 600, orientationLeftNormal, orientationTopNormal, orientationLeftNormal},
        {400, 600, orientationRightNormal, orientationBottomNormal, orientationRightNormal},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.orientation);
        AutomationParameters parameters = runStart(row.recordedWidth, row.recordedHeight);
        parameters.lens.orientation = row.orientation;
        ASSERT_EQ(writeAutomationDescriptor(suites, &actionParameters, parameters), mxNoError);
        EXPECT_EQ(editor::findItem(recorded(), MX_KEY_ORIENTATION)->enumValue, orientationCode(row.orientation));

        // Each replay starts from a fresh block, so an orientation left by one reading cannot pass
        // for the result of the next.
        AutomationParameters landscape = runStart(600, 400);
        ASSERT_EQ(readAutomationDescriptor(suites, &actionParameters, landscape), mxNoError);
        EXPECT_EQ(landscape.lens.orientation, row.onLandscape);
        AutomationParameters portrait = runStart(400, 600);
        ASSERT_EQ(readAutomationDescriptor(suites, &actionParameters, portrait), mxNoError);
        EXPECT_EQ(portrait.lens.orientation, row.onPortrait);
    }

    // Without the key, and in millimetre units, the document's own orientation stands.
    editor::freeActionDescriptor(services.actionDescriptors, actionParameters.descriptor);
    actionParameters.descriptor = store({editor::floatItem(MX_KEY_K1, 0.1)});
    AutomationParameters portrait = runStart(400, 600);
    ASSERT_EQ(readAutomationDescriptor(suites, &actionParameters, portrait), mxNoError);
    EXPECT_EQ(portrait.lens.orientation, orientationLeftNormal);
    editor::freeActionDescriptor(services.actionDescriptors, actionParameters.descriptor);
    // The code for bottom normal would be taken over on a 600 x 400 page in pixel units, as the
    // table's second row shows. The three unit keys alone make the difference, and the result
    // stays top normal.
    actionParameters.descriptor = store({
        editor::integerItem(MX_KEY_UNIT_RESOLUTION_X, 600),
        editor::integerItem(MX_KEY_UNIT_RESOLUTION_Y, 400),
        editor::floatItem(MX_KEY_UNIT_PIXEL_SIZE, 0.05),
        editor::enumeratedItem(MX_KEY_ORIENTATION, MX_ENUM_ORIENTATION, MX_ORIENTATION_BOTTOM_NORMAL),
    });
    AutomationParameters millimetres = runStart(600, 400);
    ASSERT_EQ(readAutomationDescriptor(suites, &actionParameters, millimetres), mxNoError);
    EXPECT_EQ(millimetres.lens.orientation, orientationTopNormal);
}

TEST_F(AutomationDescriptorTest, KeysThatAreMissingKeepTheDefaults)
{
    actionParameters.descriptor = store({editor::floatItem(MX_KEY_K1, -0.05)});
    AutomationParameters parameters = runStart(400, 600);
    parameters.interpolation = 5;  // an absent enumerated key resets it like an unknown code
    parameters.expandMode = expandCustom;
    // Built from untouched defaults, so it expects the interpolation and the expand mode to be
    // reset although the block under test starts with other values.
    AutomationParameters expected = runStart(400, 600);
    expected.lens.k1 = -0.05;
    // Not a default but worked out from the shape: with no recorded key and no unit data, a 400 x
    // 600 page is given left normal.
    expected.lens.orientation = orientationLeftNormal;

    ASSERT_EQ(readAutomationDescriptor(suites, &actionParameters, parameters), mxNoError);
    // Compares the whole block, so a missing key that stored a zero instead of leaving its field
    // alone would be found. The literal checks below also pin what the two reset values are.
    expectSameParameters(parameters, expected);
    EXPECT_EQ(parameters.interpolation, 1);
    EXPECT_EQ(parameters.expandMode, expandFitInner);
    EXPECT_EQ(parameters.lens.k1, -0.05);
}

TEST_F(AutomationDescriptorTest, EnumeratedCodesGoThroughTheTables)
{
    // More than one code may lead to the same id, and a code that the tables do not know falls
    // back to interpolation 1 and the inner fit, with no error.
    const struct {
        MxFourCC interpolation;
        MxFourCC expandMode;
        std::int32_t interpolationId;
        std::int32_t mode;
    } table[] = {
        {MX_INTERPOLATION_LANCZOS8, MX_EXPAND_FIT_OUTER, 4, expandFitOuter},
        {MX_FOURCC('t', 'a', 'A', 'l'), MX_EXPAND_FIT_INNER, 1, expandFitInner},
        {MX_INTERPOLATION_BILINEAR, MX_EXPAND_NONE, 0, expandNone},
        {MX_INTERPOLATION_LANCZOS12, MX_EXPAND_CUSTOM, 5, expandCustom},
        {MX_FOURCC('?', '?', '?', '?'), MX_FOURCC('e', 'x', 'z', 'z'), 1, expandFitInner},
    };
    for (const auto& row : table) {
        MxDescriptor descriptor = store({editor::enumeratedItem(MX_KEY_INTERPOLATION, MX_ENUM_INTERPOLATION, row.interpolation),
                                         editor::enumeratedItem(MX_KEY_EXPAND_MODE, MX_ENUM_EXPAND_MODE, row.expandMode)});
        actionParameters.descriptor = descriptor;
        AutomationParameters parameters = runStart(600, 400);
        // No row expects 3, so an interpolation that the read failed to set is noticed in each of
        // them.
        parameters.interpolation = 3;
        parameters.expandMode = expandNone;
        // A plain expectation, so that a failing row still reaches the free at the end and the
        // remaining rows are run.
        EXPECT_EQ(readAutomationDescriptor(suites, &actionParameters, parameters), mxNoError);
        EXPECT_EQ(parameters.interpolation, row.interpolationId) << row.interpolation;
        EXPECT_EQ(parameters.expandMode, row.mode) << row.expandMode;
        editor::freeActionDescriptor(services.actionDescriptors, descriptor);
    }
}

TEST_F(AutomationDescriptorTest, ValuesAreStoredAsRecordedWithoutRangeChecks)
{
    // None of these makes sense as a setting, and the read still reports success, so code that
    // uses the block after a replay cannot rely on ranges. The last value is the largest 32-bit
    // integer, which any addition on the way in would overflow.
    actionParameters.descriptor = store({
        editor::floatItem(MX_KEY_SCALE, -1.5),
        editor::floatItem(MX_KEY_FISHEYE_RADIUS, -2.0),
        editor::integerItem(MX_KEY_SIZE_LIMIT, -1),
        editor::integerItem(MX_KEY_EXPAND_LEFT, -250),
        editor::integerItem(MX_KEY_EXPAND_TOP, 2147483647),
    });
    AutomationParameters parameters = runStart(600, 400);
    ASSERT_EQ(readAutomationDescriptor(suites, &actionParameters, parameters), mxNoError);
    EXPECT_EQ(parameters.lens.scale, -1.5);
    EXPECT_EQ(parameters.lens.fisheyeRadius, -2.0);
    EXPECT_EQ(parameters.sizeLimit, -1);
    EXPECT_EQ(parameters.expandLeft, -250);
    EXPECT_EQ(parameters.expandTop, 2147483647);
}

TEST_F(AutomationDescriptorTest, RecordedFaultyUnitDataIsReportedAndCleared)
{
    // Both resolutions are usable and the pixel size is zero, which is enough to reject the unit
    // data as a whole.
    actionParameters.descriptor = store({
        editor::integerItem(MX_KEY_UNIT_RESOLUTION_X, 600),
        editor::integerItem(MX_KEY_UNIT_RESOLUTION_Y, 400),
        editor::floatItem(MX_KEY_UNIT_PIXEL_SIZE, 0.0),
    });
    AutomationParameters parameters = runStart(600, 400);
    // Faulty unit data is not a read error: the user gets one message, the units are cleared, and
    // the replay goes on with the default reference width of 2.0.
    ASSERT_EQ(readAutomationDescriptor(suites, &actionParameters, parameters), mxNoError);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Faulty resolution: xres=600 yres=400 psize=0");
    EXPECT_EQ(parameters.unitResolutionX, 0);
    EXPECT_EQ(parameters.lens.widthInUnits, 2.0);
}

TEST_F(AutomationDescriptorTest, TheFirstFailingGetEndsTheRead)
{
    // 'paK2' recorded with the wrong type: 'paK1' is taken, nothing after 'paK2' is.
    actionParameters.descriptor = store({
        editor::floatItem(MX_KEY_K1, 0.125),
        editor::integerItem(MX_KEY_K2, 3),
        editor::floatItem(MX_KEY_K3, 0.5),
        editor::integerItem(MX_KEY_EXPAND_TOP, 9),
        editor::integerItem(MX_KEY_UNIT_RESOLUTION_X, 600),
        editor::integerItem(MX_KEY_UNIT_RESOLUTION_Y, 400),
        editor::floatItem(MX_KEY_UNIT_PIXEL_SIZE, 0.05),
    });
    AutomationParameters parameters = runStart(600, 400);
    // The suite's own code is handed on unchanged. The gets run in the recorded order, so the
    // valid values after the second key are not reached and their fields keep the defaults.
    EXPECT_EQ(readAutomationDescriptor(suites, &actionParameters, parameters), editor::actionDescriptorTypeMismatch);
    EXPECT_EQ(parameters.lens.k1, 0.125);
    EXPECT_EQ(parameters.lens.k2, 0.0);
    EXPECT_EQ(parameters.lens.k3, 0.0);
    EXPECT_EQ(parameters.expandTop, 0);
    EXPECT_EQ(parameters.unitResolutionX, 0);
    EXPECT_EQ(parameters.lens.widthInUnits, 2.0) << "no reference width after a failed read";

    // An enumerated key of another type fails the same way.
    editor::freeActionDescriptor(services.actionDescriptors, actionParameters.descriptor);
    actionParameters.descriptor = store({editor::integerItem(MX_KEY_INTERPOLATION, 4)});
    parameters = runStart(600, 400);
    // A get that fails leaves the 5 in place, unlike an absent key, which resets the interpolation
    // to 1.
    parameters.interpolation = 5;
    EXPECT_EQ(readAutomationDescriptor(suites, &actionParameters, parameters), editor::actionDescriptorTypeMismatch);
    EXPECT_EQ(parameters.interpolation, 5);
}

TEST_F(AutomationDescriptorTest, AFreedDescriptorIsRefusedByTheSuite)
{
    actionParameters.descriptor = store({editor::floatItem(MX_KEY_K1, 0.125)});
    // The handle stays in the action parameters after the free, so it is not null and the read
    // does reach the suite, which refuses the first get.
    editor::freeActionDescriptor(services.actionDescriptors, actionParameters.descriptor);
    AutomationParameters parameters = runStart(600, 400);
    EXPECT_EQ(readAutomationDescriptor(suites, &actionParameters, parameters), mxBadParameters);
    EXPECT_EQ(parameters.lens.k1, 0.0);
}

TEST_F(AutomationDescriptorTest, NothingToReadOrRecordIntoIsNoError)
{
    // This cache was given no basic suite, so an attempt to acquire one throws, as the last step
    // shows. The calls that return normally therefore prove that they left before touching a
    // suite.
    SuiteCache noSuites;  // nothing may be acquired for these
    AutomationParameters parameters = runStart(600, 400);
    parameters.lens.k1 = 0.3;
    // Not the default of 2.0, so an early return that still worked out the reference width again
    // would change it and be caught.
    parameters.lens.widthInUnits = 5.0;
    const AutomationParameters before = parameters;
    EXPECT_EQ(readAutomationDescriptor(noSuites, nullptr, parameters), mxNoError);
    EXPECT_EQ(readAutomationDescriptor(noSuites, &actionParameters, parameters), mxNoError);
    expectSameParameters(parameters, before);
    EXPECT_EQ(writeAutomationDescriptor(noSuites, nullptr, parameters), mxNoError);
    // A write without action parameters has nowhere to put a handle, so it must not make a
    // descriptor either.
    EXPECT_TRUE(services.actionDescriptors.live.empty());

    // A record of another layout is not looked into.
    MxActionParameters foreign = actionParameters;
    foreign.descriptor = store({editor::floatItem(MX_KEY_K1, 0.125)});
    // The version alone is wrong here, and further down the size alone is one byte short. Either
    // is enough for the block to be passed over, although it holds a readable descriptor.
    foreign.header.version = MX_ACTION_PARAMETERS_VERSION + 1;
    EXPECT_EQ(readAutomationDescriptor(noSuites, &foreign, parameters), mxNoError);
    EXPECT_EQ(writeAutomationDescriptor(noSuites, &foreign, parameters), mxNoError);
    foreign.header = {sizeof foreign - 1, MX_ACTION_PARAMETERS_VERSION};
    EXPECT_EQ(readAutomationDescriptor(noSuites, &foreign, parameters), mxNoError);
    expectSameParameters(parameters, before);
    // The write neither freed nor replaced the descriptor in the foreign block; it is freed here
    // because the local copy holds the only handle to it.
    EXPECT_EQ(services.actionDescriptors.live.size(), 1u);
    editor::freeActionDescriptor(services.actionDescriptors, foreign.descriptor);

    // With something to do and no basic suite, the missing suite is thrown.
    try {
        // The header is valid and the descriptor is null. That was nothing to do for a read, but a
        // write makes a new descriptor and needs the suite, and a missing basic suite comes as an
        // exception instead of a returned code.
        writeAutomationDescriptor(noSuites, &actionParameters, parameters);
        ADD_FAILURE() << "no exception";
    } catch (const HostCode& thrown) {
        EXPECT_EQ(thrown.code, MX_CODE_NO_BASIC_SUITE);
    }
}

TEST_F(AutomationDescriptorTest, AFailedRecordKeepsThePreviousDescriptor)
{
    const MxActionDescriptorSuite2 failing = FailingSuite::table();
    // Has to come before the first write, so that the cache acquires the wrapped table and not the
    // editor's own.
    editor::registerSuite(services.suites, MX_ACTION_DESCRIPTOR_SUITE_NAME, MX_ACTION_DESCRIPTOR_SUITE_VERSION,
                          &failing);
    const MxDescriptor previous = store({editor::floatItem(MX_KEY_K1, 0.25)});
    const AutomationParameters parameters = runStart(600, 400);

    // The make, then each of the twenty puts in turn.
    for (int failure = -1; failure < static_cast<int>(std::size(recordedKeys)); ++failure) {
        FailingSuite::failMake = failure < 0;
        FailingSuite::putsLeft = failure;
        // Handle and dialog setting are put back each round, so every failure point is judged from
        // the same start.
        actionParameters.descriptor = previous;
        actionParameters.recordInfo = mxRecordDialogRequired;
        EXPECT_EQ(writeAutomationDescriptor(suites, &actionParameters, parameters), FailingSuite::code) << failure;
        EXPECT_EQ(actionParameters.descriptor, previous);
        EXPECT_EQ(actionParameters.recordInfo, mxRecordDialogRequired);
        // The one live descriptor is the previous one. A second would mean that a half filled
        // descriptor was left behind after the failed put.
        EXPECT_EQ(services.actionDescriptors.live.size(), 1u) << "the new descriptor is freed, " << failure;
    }
    // The switches are static and would reach into later tests. Turning them off also lets the
    // same wrapped suite show that a write succeeds after all those failures and replaces the
    // previous descriptor.
    FailingSuite::failMake = false;
    FailingSuite::putsLeft = -1;
    EXPECT_EQ(writeAutomationDescriptor(suites, &actionParameters, parameters), mxNoError);
    EXPECT_EQ(services.actionDescriptors.live.size(), 1u);
    EXPECT_EQ(recorded().items.size(), 20u);
}

}  // namespace
}  // namespace maridex::automation
