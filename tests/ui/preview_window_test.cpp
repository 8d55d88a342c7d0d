// The preview of the main dialog driven as a user would: where the first picture lands, which
// changes send a request to the filter and which only switch pictures, refreshes asked for while
// one runs, and a request that fails.

#include "ui/preview_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/canvas_fit.h"

#include "ui_test_support.h"

namespace maridex::ui {
namespace {

using testing::DialogTest;
using testing::DialogUser;
using testing::fourCC;
using testing::previewPicture;

using PreviewTest = DialogTest;

// Nothing is clicked here, so the single request checked below is the one that opening the dialog
// causes by itself.
TEST_F(PreviewTest, FirstPictureIsTheOriginalCentredOnGrey)
{
    // Both values are read through the dialog's window, so the script copies them out while it is
    // open and the checks run after it has closed.
    platform::WindowPicture picture;
    platform::Rect placeholder{};
    runDialog([&](DialogUser& dialogUser) {
        picture = previewPicture(dialogUser);
        placeholder = platform::controlRect(dialogUser.window(), control::previewPlaceholder);
    });

    // This must be an ASSERT: the next line takes element 0, which would be out of range if no
    // request had been sent.
    ASSERT_EQ(filter.requests.size(), 1u);
    const testing::ServedRequest& first = filter.requests[0];
    EXPECT_TRUE(first.uncorrected);
    EXPECT_FALSE(first.corrected);
    EXPECT_TRUE(first.cameraFacts);

    ASSERT_EQ(picture.width, placeholder.width);
    ASSERT_EQ(picture.height, placeholder.height);
    const platform::Rect drawn = picture.drawn;
    EXPECT_EQ(drawn.width, first.width);
    EXPECT_EQ(drawn.height, first.height);
    EXPECT_GE(drawn.x, 8);
    EXPECT_GE(drawn.y, 8);
    EXPECT_GE(picture.width - drawn.x - drawn.width, 8);
    EXPECT_GE(picture.height - drawn.y - drawn.height, 8);
    // Centred: the two margins of an axis differ by at most one pixel.
    EXPECT_LE(std::abs((picture.width - drawn.x - drawn.width) - drawn.x), 1);
    EXPECT_LE(std::abs((picture.height - drawn.y - drawn.height) - drawn.y), 1);
    // The two opposite corner pixels, the far one at x + width - 1, must have the filter's colour.
    // Together with the grey check below, this ties the painted area to the drawn rectangle on all
    // four sides.
    EXPECT_TRUE(testing::pixelIs(picture, drawn.x, drawn.y, testing::uncorrectedColour));
    EXPECT_TRUE(testing::pixelIs(picture, drawn.x + drawn.width - 1, drawn.y + drawn.height - 1,
                                 testing::uncorrectedColour));
    EXPECT_TRUE(testing::greyOutside(picture, drawn));
}

// The main dialog with its preview placeholder made `width` x `height` pixels.
struct ResizedTemplate {
    // The template is given these controls before they are edited, so it has to refer to this
    // storage for the new size to reach the dialog. Keep the struct in place and alive while the
    // template is in use.
    std::vector<platform::DialogControl> controls;
    platform::DialogTemplate dialogTemplate;
};

// Returns false when no control has the placeholder's id, or when an axis has no match in the
// searched range. In the second case the control may already be changed on the other axis, so the
// template should not be used.
bool resizedTemplate(std::int32_t width, std::int32_t height, ResizedTemplate& resized)
{
    const platform::DialogTemplate& main = mainDialogTemplate();
    resized.controls.assign(main.controls.begin(), main.controls.end());
    resized.dialogTemplate = main;
    resized.dialogTemplate.controls = resized.controls;
    for (platform::DialogControl& control : resized.controls) {
        if (control.id != control::previewPlaceholder)
            continue;
        // Dialog units do not map onto every pixel count: look for a place that gives this size.
        bool across = false;
        bool down = false;
        // The pixel size of a span can depend on where it starts, because both ends are rounded,
        // so several starts are tried for each length. The axes are matched independently, and
        // each keeps its first hit.
        for (std::int16_t start = 7; start < 12; ++start) {
            for (std::int16_t units = 1; units < 400; ++units) {
                // The same start and length go to both axes, so one conversion tests a candidate
                // for the width and for the height.
                const platform::Rect place = platform::dialogUnitsToPixels(nullptr, {start, start, units, units});
                if (!across && place.width == width) {
                    control.x = start;
                    control.width = units;
                    across = true;
                }
                if (!down && place.height == height) {
                    control.y = start;
                    control.height = units;
                    down = true;
                }
            }
        }
        return across && down;
    }
    return false;
}

TEST_F(PreviewTest, SmallDocumentIsEnlargedIntoTheArea)
{
    ResizedTemplate resized;
#ifdef _WIN32
    // The place is found in the headless dialog units.
    GTEST_SKIP() << "needs the headless dialog units";
#endif
    // The expected numbers follow from this size. Margins of 8 leave 274 x 214, and the 100 x 50
    // document scaled by 2.74 becomes 274 x 137. A row takes 274 * 3 = 822 bytes, rounded up to a
    // multiple of four: 824. The top margin is (230 - 137) / 2 = 46.5, cut to 46.
    ASSERT_TRUE(resizedTemplate(290, 230, resized));
    platform::WindowPicture picture;
    // The script is set by hand because runDialog would open the standard template instead of the
    // resized one.
    user.mainDialog = [&](DialogUser& dialogUser) { picture = previewPicture(dialogUser); };
    runMainDialog(state, resized.dialogTemplate);

    ASSERT_EQ(filter.requests.size(), 1u);
    EXPECT_EQ(filter.requests[0].width, 274);
    EXPECT_EQ(filter.requests[0].height, 137);
    EXPECT_EQ(filter.requests[0].rowBytes, 824);
    EXPECT_EQ(picture.drawn, (platform::Rect{8, 46, 274, 137}));
    EXPECT_TRUE(testing::greyOutside(picture, picture.drawn));
}

TEST_F(PreviewTest, SwitchingBetweenPicturesSendsOneRequest)
{
    std::vector<std::size_t> requestsAfter;
    std::vector<bool> showsCorrected;
    runDialog([&](DialogUser& dialogUser) {
        // Records the request count and samples the centre pixel, which lies inside the picture
        // because the picture is centred. Anything but the corrected colour, grey included, counts
        // as false.
        const auto note = [&] {
            requestsAfter.push_back(filter.requests.size());
            const platform::WindowPicture picture = previewPicture(dialogUser);
            showsCorrected.push_back(testing::pixelIs(picture, picture.width / 2, picture.height / 2,
                                                      testing::correctedColour));
        };
        dialogUser.click(control::corrected);
        note();
        dialogUser.click(control::original);
        note();
        dialogUser.click(control::corrected);
        note();
        dialogUser.click(control::corrected);  // already checked: nothing to do
        note();
    });
    // The count is already 2 after the first click: one request from opening and one for the
    // corrected picture. Later switches must reuse the pictures already rendered.
    EXPECT_EQ(requestsAfter, (std::vector<std::size_t>{2, 2, 2, 2}));
    EXPECT_EQ(showsCorrected, (std::vector<bool>{true, false, true, true}));
    ASSERT_EQ(filter.requests.size(), 2u);
    EXPECT_TRUE(filter.requests[1].corrected);
    EXPECT_FALSE(filter.requests[1].uncorrected);
    // The first request already brought the camera facts, so the second one must not carry their
    // addresses again.
    EXPECT_FALSE(filter.requests[1].cameraFacts);
}

TEST_F(PreviewTest, RefreshesAskedForDuringARefreshGiveExactlyOneMore)
{
    std::size_t requestsAfterBurst = 0;
    std::size_t requestsLater = 0;
    runDialog([&](DialogUser& dialogUser) {
        // Three clicks on the crosshair while the filter renders the corrected picture.
        filter.duringNextRequest = [&] {
            for (int click = 0; click < 3; ++click)
                dialogUser.click(control::crosshair);
        };
        dialogUser.click(control::corrected);
        // Counted before any waiting, so the extra refresh must have finished by the time the
        // click returns. The three are opening, the corrected picture and one refresh for the
        // whole burst.
        requestsAfterBurst = filter.requests.size();
        dialogUser.wait(1000);
        requestsLater = filter.requests.size();
    });
    EXPECT_EQ(requestsAfterBurst, 3u);
    EXPECT_EQ(requestsLater, 3u);
    // The extra refresh saw the crosshair as the last click left it.
    const std::vector<automation::testing::PlayedEvent> plays = host.playsOf(fourCC("MdxF"));
    ASSERT_EQ(plays.size(), 3u);
    // The request under way was built before the clicks and still has the crosshair on. Three
    // toggles then take it 1, 0, 1, 0, so the extra request carries 0.
    EXPECT_EQ(editor::findItem(plays[1].descriptor, fourCC("xHar"))->integer, 1);
    EXPECT_EQ(editor::findItem(plays[2].descriptor, fourCC("xHar"))->integer, 0);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PreviewTest, FailedRequestLeavesGreyAndIsTriedAgainOnTheNextChange)
{
    // The test filter paints and writes camera facts only when the host answers mxUserCancelled,
    // so this answer leaves the picture and the facts unset.
    host.failures["MdxF"] = -30900;
    platform::WindowPicture failed;
    platform::WindowPicture retried;
    std::vector<std::string> shownAfterFailure;
    bool executed = false;
    executed = runDialog([&](DialogUser& dialogUser) {
        failed = previewPicture(dialogUser);
        // Copied before the retry, so that messages from the failure cannot be mixed with later
        // ones.
        shownAfterFailure = shownTexts();
        host.failures.erase("MdxF");
        dialogUser.replaceText(control::k1, "-0.01");
        // A text edit is rendered only after the debounce time, so without this wait the retry
        // would not have run yet.
        dialogUser.wait(editDebounceMilliseconds);
        retried = previewPicture(dialogUser);
        dialogUser.click(control::execute);
    });

    EXPECT_EQ(shownAfterFailure, (std::vector<std::string>{"ERROR: Call to the filter plugin failed!\n",
                                                           "ERROR: Could not generate preview"}));
    EXPECT_EQ(failed.drawn, (platform::Rect{0, 0, 0, 0}));
    // With an empty rectangle no pixel counts as inside, so this checks the whole preview for
    // grey.
    EXPECT_TRUE(testing::greyOutside(failed, failed.drawn));

    ASSERT_EQ(filter.requests.size(), 2u);
    EXPECT_EQ(filter.requests[0].answer, -30900);
    EXPECT_TRUE(filter.requests[1].uncorrected);
    EXPECT_TRUE(filter.requests[1].cameraFacts);  // not fetched yet
    EXPECT_GT(retried.drawn.width, 0);
    EXPECT_TRUE(testing::pixelIs(retried, retried.width / 2, retried.height / 2, testing::uncorrectedColour));
    // The failure was cleared: "Execute" went through.
    EXPECT_TRUE(executed);
    EXPECT_EQ(state.runStatus, 0);
    // Still the two messages of the failure: neither the retry nor "Execute" added another.
    EXPECT_EQ(shownTexts().size(), 2u);
}

TEST_F(PreviewTest, ThreeQuickDigitsGiveOnePictureAThirdOfASecondAfterTheLast)
{
    std::vector<std::size_t> requests;
    std::int64_t typedAt = 0;
    std::int64_t renderedAt = 0;
    runDialog([&](DialogUser& dialogUser) {
        dialogUser.click(control::corrected);
        requests.push_back(filter.requests.size());
        // Replaces the field's text, while the two calls of type below append to it, giving 123.
        dialogUser.replaceText(control::k1, "1");
        dialogUser.wait(100);
        dialogUser.type(control::k1, "2");
        dialogUser.wait(100);
        dialogUser.type(control::k1, "3");
        typedAt = platform::virtualTime();
        requests.push_back(filter.requests.size());
        // Stops one millisecond short. A timer left running from the first digit, typed 200 ms
        // before the last, would have fired within this wait, so an unchanged count shows that
        // typing restarts the delay.
        dialogUser.wait(editDebounceMilliseconds - 1);
        requests.push_back(filter.requests.size());
        // Set just before the last millisecond, so it is run by the expected request. The clock is
        // virtual, which is why the delay can be compared exactly.
        filter.duringNextRequest = [&] { renderedAt = platform::virtualTime(); };
        dialogUser.wait(1);
        requests.push_back(filter.requests.size());
        // A long wait that would reveal a second, late request for the earlier digits.
        dialogUser.wait(2000);
        requests.push_back(filter.requests.size());
    });
    EXPECT_EQ(requests, (std::vector<std::size_t>{2, 2, 2, 3, 3}));
    EXPECT_EQ(renderedAt - typedAt, editDebounceMilliseconds);
    const std::vector<automation::testing::PlayedEvent> plays = host.playsOf(fourCC("MdxF"));
    EXPECT_EQ(editor::findItem(plays.back().descriptor, fourCC("paK1"))->number, 123.0);
}

TEST_F(PreviewTest, InterpolationRadiosDoNotRenewThePicture)
{
    std::size_t before = 0;
    std::size_t after = 0;
    const bool executed = runDialog([&](DialogUser& dialogUser) {
        dialogUser.click(control::corrected);
        before = filter.requests.size();
        dialogUser.click(control::lanczos8);
        dialogUser.click(control::bilinear);
        dialogUser.click(control::lanczos12);
        // Gives a delayed refresh time to appear before the count is taken.
        dialogUser.wait(1000);
        after = filter.requests.size();
        dialogUser.click(control::execute);
    });
    EXPECT_EQ(before, 2u);
    EXPECT_EQ(after, 2u);
    EXPECT_TRUE(executed);
    // The value that belongs to lanczos12, the last radio clicked, which shows that the choice was
    // stored although no picture was renewed.
    EXPECT_EQ(parameters.interpolation, 5);
}

TEST_F(PreviewTest, ASecondDialogOnAnotherDocumentFitsItsOwnCanvas)
{
    // Opens a dialog, reads the four expansion fields as shown and closes it without changing
    // anything. The values are filled in by position: top, bottom, left, right.
    const auto shownExpansion = [&] {
        CanvasExpansion shown{};
        runDialog([&](DialogUser& dialogUser) {
            shown = {std::stoi(dialogUser.text(control::expandTop)), std::stoi(dialogUser.text(control::expandBottom)),
                     std::stoi(dialogUser.text(control::expandLeft)), std::stoi(dialogUser.text(control::expandRight))};
        });
        return shown;
    };
    parameters.lens.k1 = -0.1;
    ASSERT_EQ(parameters.expandMode, expandFitInner);
    // The result is dropped on purpose. This run on the 100 x 50 document is there so that
    // anything kept from one dialog to the next would spoil the second.
    shownExpansion();

    // The same lens, mode and size limit on a wider document: only the document differs.
    host.width = 160;
    host.height = 60;
    // Has to follow the new size, since it reads the document into the run's state. It also puts
    // the defaults back into the parameters, so k1 is set again afterwards.
    prepareRun();
    parameters.lens.k1 = -0.1;
    CanvasExpansion expected{};
    computeCanvasExpansion(parameters.lens, canvasModeFitInner, parameters.sizeLimit, expected);
    // Guards against an empty comparison: with an expected expansion of zero, a dialog that
    // computed nothing could pass.
    ASSERT_NE(expected.left, 0);
    const CanvasExpansion shown = shownExpansion();
    EXPECT_EQ(shown.top, expected.top);
    EXPECT_EQ(shown.bottom, expected.bottom);
    EXPECT_EQ(shown.left, expected.left);
    EXPECT_EQ(shown.right, expected.right);
}

}  // namespace
}  // namespace maridex::ui
