// The main dialog driven as a user would: what it shows at start, how typed numbers are cut and
// read, "Execute" and "Cancel", the profile file, the orientation button, the fisheye box, the
// web buttons, the focal length, and the dialog inside a whole run of the plug-in.

#include "ui/main_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/bitmaps.h"
#include "ui/last_file.h"
#include "ui/web_addresses.h"
#include "ui_test_support.h"

namespace maridex::ui {
namespace {

using testing::DialogTest;
using testing::DialogUser;

// Holds one focal length, 28, while the test camera reports 35. The cancel test still reads back
// -0.0412, so a single set is used as it stands.
constexpr const char* halfSideProfile =
    "# MRD lens profile\n"
    "unit: halflongestside\n"
    "focallength: 28\n"
    "xc: 0.004\n"
    "yc: -0.002\n"
    "k1: -0.0412\n"
    "k2: 0.0067\n"
    "fish_r: 0\n";

// Holds three focal lengths, so the camera's 35 falls between two sets. The k1 the tests expect is
// the straight line between them: -0.07 + (35 - 24) / (50 - 24) * 0.08 = -0.0361538. At 50 the
// set's own 0.01 is used.
constexpr const char* millimetreZoomProfile =
    "# MRD lens profile\n"
    "unit: mm\n"
    "pixelsize: 0.006\n"
    "xresolution: 6000\n"
    "yresolution: 4000\n"
    "focallength: 24\n"
    "k1: -0.07\n"
    "focallength: 50\n"
    "k1: 0.01\n"
    "focallength: 70\n"
    "k1: 0.02\n";

// The array reference accepts only literals of four characters and their terminator. A missing
// item gives -999, which no test expects, so the comparison fails instead of a null pointer being
// read.
double decimalIn(const editor::Descriptor& descriptor, const char (&key)[5])
{
    const editor::DescriptorItem* item = editor::findItem(descriptor, testing::fourCC(key));
    return item != nullptr ? item->number : -999.0;
}

const automation::testing::PlayedEvent& lastPlay(const automation::testing::FakeAutomationHost& host)
{
    // With nothing played yet, the caller gets a lasting empty event and its comparison fails,
    // where back() on an empty list would be undefined. Otherwise the reference points into
    // host.plays, so use it before anything more is played.
    static const automation::testing::PlayedEvent none{};
    return host.plays.empty() ? none : host.plays.back();
}

// Every value of the block, so that a difference names itself.
std::vector<double> valuesOf(const AutomationParameters& p)
{
    const LensParameters& lens = p.lens;
    // A field missing from this list goes unnoticed by the cancel test, so extend it along with
    // the parameter block.
    return {double(p.interpolation), lens.scale, lens.xc, lens.yc, lens.k1, lens.k2, lens.k3, lens.p1, lens.p2,
            lens.fisheyeRadius, lens.widthInUnits, double(lens.orientation), double(lens.width),
            double(lens.height), double(p.expandMode), double(p.sizeLimit), double(p.expandTop),
            double(p.expandBottom), double(p.expandLeft), double(p.expandRight), p.profileCentreX,
            p.profileCentreY, p.shiftRise, p.shiftFall, p.shiftLeft, p.shiftRight, double(p.unitResolutionX),
            double(p.unitResolutionY), p.unitPixelSize, double(p.documentWidth), double(p.documentHeight),
            double(p.crosshair)};
}

using MainDialogTest = DialogTest;

TEST_F(MainDialogTest, OpensWithTheParametersAndTheCameraFacts)
{
    // These values are set before the dialog opens and have to come up in its fields: k1 and the
    // rise as text, the expand mode and interpolation 3 as chosen radio buttons.
    parameters.lens.k1 = -0.025;
    parameters.shiftRise = 0.5;
    parameters.expandMode = expandFitOuter;
    parameters.interpolation = 3;
    std::vector<std::pair<std::int32_t, std::string>> texts;
    // Both flags start as the opposite of what is expected, so a script that did not run would
    // fail the test.
    bool loadEnabled = true;
    bool expansionsEnabled = true;
    std::vector<bool> checks;
    std::string caption;
    std::string fittedWidth;
    std::string fittedHeight;
    runDialog([&](DialogUser& dialogUser) {
        caption = dialogUser.caption();
        // Fit outer of a barrel-corrected image: the canvas grows.
        EXPECT_GT(parameters.expandLeft, 0);
        // The test image is 100 x 50, and the canvas is the image plus the expansion on both
        // sides. The expected texts are built from the parameters because the dialog works the
        // expansions out itself while opening.
        fittedWidth = std::to_string(100 + parameters.expandLeft + parameters.expandRight);
        fittedHeight = std::to_string(50 + parameters.expandTop + parameters.expandBottom);
        for (const std::int32_t id : {control::web, control::k1, control::k2, control::shiftRise, control::scale,
                                      control::sizeLimit, control::units, control::canvasWidth,
                                      control::canvasHeight, control::make, control::model, control::focalLength,
                                      control::fileName, control::fisheyeRadius})
            texts.emplace_back(id, dialogUser.text(id));
        loadEnabled = dialogUser.enabled(control::loadParameters);
        expansionsEnabled = dialogUser.enabled(control::expandTop);
        for (const std::int32_t id : {control::original, control::expandFitOuter, control::lanczos6,
                                      control::crosshair, control::fisheye})
            checks.push_back(dialogUser.checked(id));
    });
    EXPECT_EQ(caption, "Orvik Maridex 1.3.7");
    const std::vector<std::pair<std::int32_t, std::string>> expected = {
        {control::web, "WWW"},          {control::k1, "-0.025"},
        {control::k2, "0"},             {control::shiftRise, "0.5"},
        {control::scale, "1"},          {control::sizeLimit, "3000"},
        {control::units, "width/2  (width=2)"},
        {control::canvasWidth, fittedWidth},
        {control::canvasHeight, fittedHeight},
        {control::make, "Orvik"},       {control::model, "Studio 24"},
        {control::focalLength, "35"},   {control::fileName, ""},
        {control::fisheyeRadius, "0"},
    };
    EXPECT_EQ(texts, expected);
    // No file has been chosen, so there is nothing to load. The expansion fields are locked
    // because this mode calculates them.
    EXPECT_FALSE(loadEnabled);
    EXPECT_FALSE(expansionsEnabled);
    // The order is that of the ids in the script; only the last, the fisheye box, is off, which
    // agrees with the radius of 0.
    EXPECT_EQ(checks, (std::vector<bool>{true, true, true, true, false}));
}

TEST_F(MainDialogTest, TypedTextIsCutAtTwentyCharactersWithTheCaretAtTheEnd)
{
    std::string cut;
    std::string afterMore;
    platform::EditSelection caret{};
    runDialog([&](DialogUser& dialogUser) {
        dialogUser.replaceText(control::k1, "0.0123456789012345678");  // 21 characters
        // The cut happens as the text goes in, with no wait for the edit timer: the final "8" is
        // already gone here.
        cut = dialogUser.text(control::k1);
        caret = dialogUser.selection(control::k1);
        // The caret stands at 20, after the last character kept, so these digits would land past
        // the limit and all four are dropped.
        dialogUser.type(control::k1, "9999");
        afterMore = dialogUser.text(control::k1);
    });
    EXPECT_EQ(cut, "0.012345678901234567");
    EXPECT_EQ(caret.start, 20);
    EXPECT_EQ(caret.end, 20);
    EXPECT_EQ(afterMore, cut);
}

TEST_F(MainDialogTest, ExecuteTakesTheFieldsAsTyped)
{
    const bool executed = runDialog([&](DialogUser& dialogUser) {
        dialogUser.replaceText(control::k2, "not a number");
        dialogUser.replaceText(control::k3, "0.001");
        dialogUser.replaceText(control::scale, "-1.5");
        dialogUser.replaceText(control::centreX, "0.05");
        dialogUser.replaceText(control::shiftLeft, "0.3");
        dialogUser.replaceText(control::shiftRight, "0.1");
        dialogUser.replaceText(control::shiftRise, "0.1");
        dialogUser.replaceText(control::shiftFall, "0.02");
        dialogUser.click(control::execute);  // before the timer: the fields are read anyway
    });
    EXPECT_TRUE(executed);
    // Text that is no number reads as 0, which this field accepts. Scale is treated differently:
    // it loses its minus sign here, and a scale of 0 is refused in a test further down.
    EXPECT_EQ(parameters.lens.k2, 0.0);
    EXPECT_EQ(parameters.lens.k3, 0.001);
    EXPECT_EQ(parameters.lens.scale, 1.5);
    // The typed centre is kept by itself, while the lens centre adds the shifts: 0.05 + 0.3 - 0.1
    // = 0.25 across and 0 + 0.1 - 0.02 = 0.08 down. These sums are not exact in binary, hence the
    // looser comparison.
    EXPECT_EQ(parameters.profileCentreX, 0.05);
    EXPECT_DOUBLE_EQ(parameters.lens.xc, 0.05 + 0.3 - 0.1);
    EXPECT_DOUBLE_EQ(parameters.lens.yc, 0.1 - 0.02);
}

TEST_F(MainDialogTest, ExecuteRefusesAnEmptyCanvasAndTheDialogStaysOpen)
{
    std::optional<platform::Colour> widthColour;
    std::optional<platform::Colour> heightColour;
    std::string width;
    // Starts as true, so the test fails unless the script gets as far as the refusal.
    bool endedAfterRefusal = true;
    std::vector<std::string> shownAfterRefusal;
    const bool executed = runDialog([&](DialogUser& dialogUser) {
        // The expansion fields take typing only in the custom mode. Taking 100 from a width of 100
        // leaves 0, while the height stays at 50.
        dialogUser.click(control::expandCustom);
        // "Execute" right after typing, before the edit timer: the typed value is judged.
        dialogUser.replaceText(control::expandLeft, "-100");
        dialogUser.click(control::execute);
        endedAfterRefusal = dialogUser.ended();
        shownAfterRefusal = shownTexts();
        // The canvas fields and their colours follow the typed text only once the edit timer has
        // run, so the wait comes before they are read.
        dialogUser.wait(editDebounceMilliseconds);
        width = dialogUser.text(control::canvasWidth);
        widthColour = dialogUser.textColour(control::canvasWidth);
        heightColour = dialogUser.textColour(control::canvasHeight);
        // An expansion of 10 makes the canvas 110 wide, so the second click succeeds. It also
        // proves that the refusal left the dialog usable.
        dialogUser.replaceText(control::expandLeft, "10");
        dialogUser.click(control::execute);
    });
    EXPECT_EQ(width, "0");
    EXPECT_EQ(widthColour, overLimitColour);
    EXPECT_EQ(heightColour, std::nullopt);
    EXPECT_FALSE(endedAfterRefusal);
    EXPECT_EQ(shownAfterRefusal, std::vector<std::string>{"Negative or zero canvas size w=0 h=50"});
    EXPECT_TRUE(executed);
    EXPECT_EQ(parameters.expandMode, expandCustom);
    EXPECT_EQ(parameters.expandLeft, 10);
}

TEST_F(MainDialogTest, ExecuteRefusesAFieldThatIsNotFiniteAndNamesIt)
{
    // Each message names the field by its label and quotes the text exactly as typed, capitals
    // included. "1e999" looks like a plain number but is too large for a double and becomes
    // infinite.
    const struct {
        std::int32_t controlId;
        const char* text;
        const char* message;
    } cases[] = {
        {control::k1, "nan", "The field K1 holds \"nan\", which is not a finite number"},
        {control::shiftRise, "1e999", "The field rise holds \"1e999\", which is not a finite number"},
        {control::scale, "-inf", "The field Scale holds \"-inf\", which is not a finite number"},
        {control::fisheyeRadius, "INF", "The field Fish eye radius holds \"INF\", which is not a finite number"},
    };
    for (const auto& c : cases) {
        bool endedAfterRefusal = true;
        std::vector<std::string> shownAfterRefusal;
        const bool executed = runDialog([&](DialogUser& dialogUser) {
            // The list of shown messages keeps growing through the loop, so each case looks only
            // at those added since it began.
            const std::size_t earlier = shownTexts().size();
            // The radius field is disabled until the fisheye box is ticked, so it could not be
            // typed into before.
            if (c.controlId == control::fisheyeRadius)
                dialogUser.click(control::fisheye);
            dialogUser.replaceText(c.controlId, c.text);
            dialogUser.click(control::execute);
            endedAfterRefusal = dialogUser.ended();
            const std::vector<std::string> shown = shownTexts();
            shownAfterRefusal.assign(shown.begin() + static_cast<std::ptrdiff_t>(earlier), shown.end());
            // Only the refused field is mended, so the success that follows shows that nothing
            // else stood in the way. 0.5 suits each of the four fields, Scale included, which must
            // not be 0.
            dialogUser.replaceText(c.controlId, "0.5");
            dialogUser.click(control::execute);
        });
        EXPECT_FALSE(endedAfterRefusal) << c.message;
        EXPECT_EQ(shownAfterRefusal, std::vector<std::string>{c.message});
        EXPECT_TRUE(executed) << c.message;
    }
}

TEST_F(MainDialogTest, ExecuteRefusesAnEmptyOrZeroScale)
{
    std::vector<bool> ended;
    std::vector<std::string> shown;
    const bool executed = runDialog([&](DialogUser& dialogUser) {
        // Four ways to arrive at zero: an empty field and plain words both read as 0, and -0
        // compares equal to it. The dialog has to survive each refusal for the next text to be
        // typed.
        for (const char* text : {"", "0", "-0", "abc"}) {
            dialogUser.replaceText(control::scale, text);
            dialogUser.click(control::execute);
            ended.push_back(dialogUser.ended());
        }
        // The messages are taken before the last click, so the count covers just the four
        // refusals, one message for each.
        shown = shownTexts();
        dialogUser.replaceText(control::scale, "0.5");
        dialogUser.click(control::execute);
    });
    EXPECT_EQ(ended, (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(shown, std::vector<std::string>(4, "Scale must not be 0"));
    EXPECT_TRUE(executed);
    EXPECT_EQ(parameters.lens.scale, 0.5);
}

TEST_F(MainDialogTest, CanvasFieldsTurnRedWhileTheFitIsOverTheLimit)
{
    std::vector<std::optional<platform::Colour>> colours;
    std::string limitedWidth;
    runDialog([&](DialogUser& dialogUser) {
        dialogUser.replaceText(control::sizeLimit, "60");
        // Without this wait the colours read next would still belong to the old limit.
        dialogUser.wait(editDebounceMilliseconds);
        colours.push_back(dialogUser.textColour(control::canvasWidth));
        colours.push_back(dialogUser.textColour(control::canvasHeight));
        // The field shows the width after the limit was applied, 60, and not the 100 that the fit
        // asked for. The red colour is what tells the user that it was held back.
        limitedWidth = dialogUser.text(control::canvasWidth);
        // Raising the limit again checks that the colour is taken away as well as set.
        dialogUser.replaceText(control::sizeLimit, "3000");
        dialogUser.wait(editDebounceMilliseconds);
        colours.push_back(dialogUser.textColour(control::canvasWidth));
        colours.push_back(dialogUser.textColour(control::canvasHeight));
    });
    // Fit inner of an uncorrected 100 x 50 image asks for 100 x 50: only the width is over 60.
    EXPECT_EQ(colours, (std::vector<std::optional<platform::Colour>>{overLimitColour, std::nullopt, std::nullopt,
                                                                      std::nullopt}));
    EXPECT_EQ(limitedWidth, "60");
}

TEST_F(MainDialogTest, CancelRestoresEveryParameterButKeepsTheChosenFile)
{
    const std::string profile = writeFile("wide angle.mrd", halfSideProfile);
    user.chosenFile = profile;
    parameters.lens.k1 = 0.02;
    parameters.sizeLimit = 4000;
    // The copy is taken after the two changes above, so Cancel has to return to what the dialog
    // opened with and not to the defaults.
    const AutomationParameters before = parameters;
    std::string nameShown;
    bool loadEnabled = false;
    std::string k1Loaded;
    bool changedWhileOpen = false;
    const bool executed = runDialog([&](DialogUser& dialogUser) {
        dialogUser.replaceText(control::k2, "0.3");
        dialogUser.replaceText(control::sizeLimit, "500");
        dialogUser.wait(editDebounceMilliseconds);
        dialogUser.click(control::chooseFile);
        // The field shows only the file's name, although the whole path is what gets remembered.
        nameShown = dialogUser.text(control::fileName);
        loadEnabled = dialogUser.enabled(control::loadParameters);
        dialogUser.click(control::loadParameters);
        k1Loaded = dialogUser.text(control::k1);
        dialogUser.click(control::orientation);
        dialogUser.click(control::expandCustom);
        dialogUser.click(control::bilinear);
        dialogUser.click(control::crosshair);
        // Without this check the final comparison would also pass if none of the clicks had any
        // effect.
        changedWhileOpen = valuesOf(parameters) != valuesOf(before);
        dialogUser.click(control::cancel);
    });
    EXPECT_TRUE(changedWhileOpen);
    EXPECT_FALSE(executed);
    EXPECT_EQ(nameShown, "wide angle.mrd");
    EXPECT_TRUE(loadEnabled);
    EXPECT_EQ(k1Loaded, "-0.0412");
    EXPECT_EQ(valuesOf(parameters), valuesOf(before));

    ASSERT_EQ(user.fileRequests.size(), 1u);
    const platform::OpenFileRequest& request = user.fileRequests[0];
    EXPECT_EQ(request.title, "Open");
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].label, "Maridex files (*.mrd)");
    EXPECT_EQ(request.filters[0].pattern, "*.mrd");
    EXPECT_EQ(request.filters[1].label, "All files (*.*)");
    EXPECT_EQ(request.filters[1].pattern, "*.*");
    EXPECT_EQ(request.selectedFilter, 0);
    // Nothing was remembered before this run, so the file dialog is given no starting path.
    EXPECT_EQ(request.initialPath, "");
    EXPECT_EQ(request.options, platform::openFilePathMustExist | platform::openFileHideReadOnly);

    // The next run starts with an empty path and finds the file in the store.
    EXPECT_EQ(platform::readSetting(lastFileKey), profile);
    // A new run empties the path held in memory, which the next line confirms, so the name shown
    // afterwards can only have come from the settings store.
    prepareRun();
    ASSERT_EQ(state.lastFilePath[0], '\0');
    // With no chosen file the user double cancels the file dialog, and the remembered path has to
    // survive that.
    user.chosenFile.reset();
    runDialog([&](DialogUser& dialogUser) {
        nameShown = dialogUser.text(control::fileName);
        loadEnabled = dialogUser.enabled(control::loadParameters);
        dialogUser.click(control::chooseFile);  // cancelled: nothing changes
    });
    EXPECT_EQ(nameShown, "wide angle.mrd");
    EXPECT_TRUE(loadEnabled);
    // The remembered path is now offered as the starting point of the file dialog.
    EXPECT_EQ(user.fileRequests.back().initialPath, profile);
    EXPECT_EQ(std::string(state.lastFilePath), profile);
}

TEST_F(MainDialogTest, OrientationButtonTurnsTheCameraForHalfSideProfilesOnly)
{
    const std::string profile = writeFile("zoom.mrd", millimetreZoomProfile);
    user.chosenFile = profile;
    const auto pictureOf = [](const DialogUser& dialogUser) {
        return platform::bitmapPixels(dialogUser.bitmap(control::orientation)).pixels;
    };
    std::vector<std::vector<std::uint8_t>> pictures;
    std::vector<bool> enabled;
    std::vector<std::int32_t> orientations;
    std::string units;
    const bool executed = runDialog([&](DialogUser& dialogUser) {
        dialogUser.click(control::corrected);
        // Takes the picture, the button's state and the stored orientation together, at three
        // moments: after opening, after one turn, and after loading a profile in millimetres.
        const auto note = [&] {
            pictures.push_back(pictureOf(dialogUser));
            enabled.push_back(dialogUser.enabled(control::orientation));
            orientations.push_back(parameters.lens.orientation);
        };
        note();
        dialogUser.click(control::orientation);
        note();
        dialogUser.click(control::chooseFile);
        dialogUser.click(control::loadParameters);
        note();
        units = dialogUser.text(control::units);
        // A click on a disabled button reports false, so this confirms that the button is really
        // out of use and does not just look it.
        EXPECT_FALSE(dialogUser.click(control::orientation));
        dialogUser.click(control::execute);
    });
    EXPECT_TRUE(executed);
    // In a landscape document one click goes from 0 to 2, the camera upside down. Loading the
    // millimetre profile brings it back to 0, with the upright picture.
    EXPECT_EQ(orientations, (std::vector<std::int32_t>{0, 2, 0}));
    EXPECT_EQ(units, "mm  (width=36)");  // 6000 sensor pixels of 0.006 mm across
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, false}));
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(pictures[0], cameraBitmapPixels(cameraTopNormalBitmap));
    EXPECT_EQ(pictures[1], cameraBitmapPixels(cameraBottomNormalBitmap));
    EXPECT_EQ(pictures[2], cameraBitmapPixels(cameraTopNormalBitmap));
    EXPECT_FALSE(pictures[0].empty());
    // The turned camera reached the filter.
    const std::vector<automation::testing::PlayedEvent> plays = host.playsOf(testing::fourCC("MdxF"));
    // The count is asserted before the third play is read, so a missing play stops the test here
    // instead of reading past the end.
    ASSERT_EQ(plays.size(), 4u);
    EXPECT_EQ(editor::findItem(plays[2].descriptor, testing::fourCC("orIM"))->enumValue, testing::fourCC("orBN"));
    EXPECT_EQ(parameters.unitResolutionX, 6000);
    // The 35 mm set lies between those of 24 and 50 mm; the field shows it to six digits, and that
    // is what is read back.
    EXPECT_EQ(parameters.lens.k1, -0.0361538);
}

TEST_F(MainDialogTest, PortraitDocumentShowsTheCameraOnItsSide)
{
    host.width = 50;
    host.height = 100;
    // The fixture was prepared with the landscape size, so the run is prepared again once the
    // host's document has changed.
    prepareRun();
    std::vector<std::uint8_t> picture;
    runDialog([&](DialogUser& dialogUser) {
        picture = platform::bitmapPixels(dialogUser.bitmap(control::orientation)).pixels;
        // The script ends without "Execute", so the dialog counts as cancelled and this turn has
        // to be undone.
        dialogUser.click(control::orientation);
    });
    EXPECT_EQ(picture, cameraBitmapPixels(cameraLeftNormalBitmap));
    EXPECT_EQ(parameters.lens.orientation, 1);  // cancelled: turned back
}

TEST_F(MainDialogTest, FisheyeBoxSwitchesTheRadiusField)
{
    std::vector<bool> radiusEnabled;
    std::string radiusShown;
    std::vector<double> radiusPlayed;
    const bool executed = runDialog([&](DialogUser& dialogUser) {
        dialogUser.click(control::corrected);
        radiusEnabled.push_back(dialogUser.enabled(control::fisheyeRadius));
        dialogUser.click(control::fisheye);
        radiusEnabled.push_back(dialogUser.enabled(control::fisheyeRadius));
        dialogUser.replaceText(control::fisheyeRadius, "1.5");
        // A typed radius reaches the filter only after the edit timer. The click on the box below
        // needs no such wait: its effect is read straight away.
        dialogUser.wait(editDebounceMilliseconds);
        radiusPlayed.push_back(decimalIn(lastPlay(host).descriptor, "paFR"));
        dialogUser.click(control::fisheye);
        radiusEnabled.push_back(dialogUser.enabled(control::fisheyeRadius));
        // Unticking the box plays a radius of 0 but leaves the typed "1.5" in the disabled field.
        radiusShown = dialogUser.text(control::fisheyeRadius);
        radiusPlayed.push_back(decimalIn(lastPlay(host).descriptor, "paFR"));
        dialogUser.click(control::execute);
    });
    EXPECT_TRUE(executed);
    EXPECT_EQ(radiusEnabled, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(radiusPlayed, (std::vector<double>{1.5, 0.0}));
    EXPECT_EQ(radiusShown, "1.5");
    // "Execute" follows the box and not the text: the field still shows 1.5, yet the radius taken
    // is 0.
    EXPECT_EQ(parameters.lens.fisheyeRadius, 0.0);
}

TEST_F(MainDialogTest, FocalLengthTypedByHandIsUsedByTheNextLoad)
{
    const std::string profile = writeFile("zoom.mrd", millimetreZoomProfile);
    user.chosenFile = profile;
    std::vector<std::string> focal;
    std::vector<std::string> k1;
    // Runs inside the click on the focal length button further down: 1030 is that dialog's only
    // field used here, and 1 is its OK button.
    user.focalLengthDialog = [](DialogUser& dialogUser) {
        dialogUser.replaceText(1030, "50");
        dialogUser.click(1);
    };
    runDialog([&](DialogUser& dialogUser) {
        dialogUser.click(control::chooseFile);
        dialogUser.click(control::loadParameters);
        focal.push_back(dialogUser.text(control::focalLength));
        k1.push_back(dialogUser.text(control::k1));
        // The new focal length shows at once, but k1 stays as loaded until the profile is loaded
        // again.
        dialogUser.click(control::setFocalLength);
        focal.push_back(dialogUser.text(control::focalLength));
        k1.push_back(dialogUser.text(control::k1));
        dialogUser.click(control::loadParameters);
        k1.push_back(dialogUser.text(control::k1));
    });
    EXPECT_EQ(focal, (std::vector<std::string>{"35", "50"}));
    // The first two values are equal because setting the focal length leaves the loaded ones
    // alone. The third is the profile's own set for 50, with nothing to work out between sets.
    EXPECT_EQ(k1, (std::vector<std::string>{"-0.0361538", "-0.0361538", "0.01"}));
}

TEST_F(MainDialogTest, WebButtonsOpenTheirAddressesOrSaySoWhenTheyCannot)
{
    // Only the firm's address is put in the store, so the help button falls back to its default
    // while the web button uses the stored one.
    ASSERT_TRUE(platform::writeSetting(firmWebAddressKey, "https://firm.example/maridex"));
    runDialog([&](DialogUser& dialogUser) {
        dialogUser.click(control::help);
        dialogUser.click(control::web);
        // From here on opening fails. The addresses are still noted, which makes four in all, but
        // only these last two clicks bring up a message.
        shellSucceeds = false;
        dialogUser.click(control::help);
        dialogUser.click(control::web);
    });
    EXPECT_EQ(openedAddresses, (std::vector<std::string>{defaultHelpAddress, "https://firm.example/maridex",
                                                         defaultHelpAddress, "https://firm.example/maridex"}));
    EXPECT_EQ(shownTexts(),
              (std::vector<std::string>{std::string("Help File Error\nCould not find help file:\n") + defaultHelpAddress,
                                        "Could not open web page"}));
}

// The dialog inside a whole run of the plug-in, as the editor starts it with the dialog wanted.
class DialogRunTest : public DialogTest {
protected:
    DialogRunTest()
    {
        // The run reaches the dialog through this pointer, and the play info below asks for it to
        // be shown. Both have to be set before doIt().
        state.runDialog = &runMainDialog;
        host.actionParameters.playInfo = mxDialogDisplay;
    }

    // Goes through the plug-in's entry point, so the result is the code the editor would get back
    // and not just the dialog's answer.
    std::int32_t doIt() { return automation::autoPluginMain(state, "PS Photoshop", "Do It", &host.message); }
};

TEST_F(DialogRunTest, ExecuteCorrectsWithTheTypedValuesAndRecordsThem)
{
    user.mainDialog = [](DialogUser& dialogUser) {
        dialogUser.replaceText(control::k1, "-0.05");
        dialogUser.click(control::lanczos8);
        dialogUser.click(control::execute);
    };
    EXPECT_EQ(doIt(), mxNoError);
    // Previews are played while the dialog is open, so the correction itself is the last event.
    const automation::testing::PlayedEvent& correction = lastPlay(host);
    EXPECT_EQ(correction.event, testing::fourCC("MdxF"));
    EXPECT_EQ(decimalIn(correction.descriptor, "paK1"), -0.05);
    EXPECT_EQ(editor::findItem(correction.descriptor, testing::fourCC("intM"))->enumValue, testing::fourCC("la08"));
    // C libraries print a null pointer differently, so the expected text is made with the same
    // format at run time instead of being written out.
    char nullText[32];
    std::snprintf(nullText, sizeof nullText, "%p", static_cast<void*>(nullptr));
    EXPECT_EQ(editor::findItem(correction.descriptor, testing::fourCC("prUn"))->text, nullText);
    // The recorded descriptor may be absent, so it is checked before it is read.
    ASSERT_NE(host.recorded(), nullptr);
    EXPECT_EQ(decimalIn(*host.recorded(), "paK1"), -0.05);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(DialogRunTest, ARecordedStepShowsAndKeepsItsCentreAndOrientation)
{
    // Stands for a step recorded earlier. The script only reads the fields and clicks "Execute",
    // so whatever is played and recorded afterwards must come from these items.
    host.giveDescriptor({
        editor::floatItem(testing::fourCC("paK1"), -0.05),
        editor::floatItem(testing::fourCC("paXC"), 0.07),
        editor::floatItem(testing::fourCC("paYC"), -0.03),
        editor::enumeratedItem(testing::fourCC("orIM"), testing::fourCC("orIT"), testing::fourCC("orBN")),
    });
    std::string xp;
    std::string yp;
    user.mainDialog = [&](DialogUser& dialogUser) {
        xp = dialogUser.text(control::centreX);
        yp = dialogUser.text(control::centreY);
        dialogUser.click(control::execute);
    };
    EXPECT_EQ(doIt(), mxNoError);
    EXPECT_EQ(xp, "0.07");
    EXPECT_EQ(yp, "-0.03");
    // The values have to survive the way through the text fields and back, both in the correction
    // played and in the step recorded again.
    const automation::testing::PlayedEvent& correction = lastPlay(host);
    EXPECT_EQ(decimalIn(correction.descriptor, "paXC"), 0.07);
    EXPECT_EQ(decimalIn(correction.descriptor, "paYC"), -0.03);
    EXPECT_EQ(editor::findItem(correction.descriptor, testing::fourCC("orIM"))->enumValue, testing::fourCC("orBN"));
    ASSERT_NE(host.recorded(), nullptr);
    EXPECT_EQ(decimalIn(*host.recorded(), "paXC"), 0.07);
    EXPECT_EQ(decimalIn(*host.recorded(), "paYC"), -0.03);
    const editor::DescriptorItem* orientation = editor::findItem(*host.recorded(), testing::fourCC("orIM"));
    // A lost orientation would make this null, and the test stops before reading through it.
    ASSERT_NE(orientation, nullptr);
    EXPECT_EQ(orientation->enumValue, testing::fourCC("orBN"));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(DialogRunTest, CancelEndsTheRunAsCancelledWithNothingCorrected)
{
    user.mainDialog = [](DialogUser& dialogUser) {
        dialogUser.replaceText(control::k1, "-0.05");
        dialogUser.click(control::cancel);
    };
    EXPECT_EQ(doIt(), mxUserCancelled);
    // Each request to the filter is matched by a played event, and the dialog accounts for them
    // all.
    EXPECT_EQ(filter.requests.size(), host.playsOf(testing::fourCC("MdxF")).size());  // previews only
    EXPECT_TRUE(host.playsOf(testing::fourCC("CnvS")).empty());
    // A cancelled run leaves no step behind for the editor to record.
    EXPECT_EQ(host.recorded(), nullptr);
    // The typed -0.05 is gone again: the parameter is back at its value from before the dialog.
    EXPECT_EQ(parameters.lens.k1, 0.0);
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace maridex::ui
