// Every text of both dialogs fits its control, measured with the running dialog's own font:
// labels, frames, buttons, check boxes and radios as the template gives them, and the fields
// with what they show once the dialog has opened.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/dialog_templates.h"
#include "ui/main_dialog.h"
#include "ui_test_support.h"

namespace maridex::ui {
namespace {

using platform::ControlKind;
using testing::DialogTest;
using testing::DialogUser;

// Dialog units a control's frame, box or circle takes from its text: a push button's edge on
// each side, the check mark or radio circle and its gap, a frame's corner and the gaps around
// its title, an edit's border.
platform::Rect roomOf(const platform::DialogControl& control)
{
    std::int16_t across = 0;
    std::int16_t down = 0;
    switch (control.kind) {
    case ControlKind::defaultButton:
    case ControlKind::button: across = 4; down = 2; break;
    case ControlKind::checkBox:
    case ControlKind::radioButton: across = 12; break;
    case ControlKind::groupBox: across = 12; break;
    case ControlKind::edit: across = 4; down = 2; break;
    default: break;
    }
    return {0, 0, static_cast<std::int16_t>(control.width - across), static_cast<std::int16_t>(control.height - down)};
}

// The texts of the running dialog that do not fit, each with what it needs and what it has.
std::vector<std::string> textsThatDoNotFit(DialogUser& user, const platform::DialogTemplate& dialogTemplate)
{
    const platform::Window window = user.window();
    std::vector<std::string> problems;
    for (const platform::DialogControl& control : dialogTemplate.controls) {
        if (control.kind == ControlKind::bitmapButton || (control.styles & platform::styleHidden) != 0)
            continue;
        const std::string text =
            control.id != platform::noControlId ? platform::controlText(window, control.id) : control.text;
        if (text.empty())
            continue;
        const platform::Rect room = platform::dialogUnitsToPixels(window, roomOf(control));
        // Static texts wrap at their width; the others keep their lines.
        const bool wraps = control.kind == ControlKind::staticText;
        const platform::TextExtent extent = platform::textExtent(window, text, wraps ? room.width : 0);
        // A frame's title is one line drawn across its top edge.
        const std::int32_t height = control.kind == ControlKind::groupBox ? extent.height : room.height;
        if (extent.width > room.width || extent.height > height)
            problems.push_back('"' + text + "\" needs " + std::to_string(extent.width) + " x " +
                               std::to_string(extent.height) + " pixels, has " + std::to_string(room.width) + " x " +
                               std::to_string(height));
    }
    return problems;
}

using DialogTextsTest = DialogTest;

TEST_F(DialogTextsTest, EveryTextFitsItsControlInTheDialogFont)
{
    std::vector<std::string> mainProblems;
    std::vector<std::string> focalProblems;
    bool measuredFocal = false;
    platform::TextExtent sample{};
    user.focalLengthDialog = [&](DialogUser& dialogUser) {
        dialogUser.replaceText(1030, "35");
        focalProblems = textsThatDoNotFit(dialogUser, focalLengthDialogTemplate());
        measuredFocal = true;
        dialogUser.close();
    };
    runDialog([&](DialogUser& dialogUser) {
        sample = platform::textExtent(dialogUser.window(), "Load Parameters", 0);
        mainProblems = textsThatDoNotFit(dialogUser, mainDialogTemplate());
        dialogUser.click(control::setFocalLength);
        dialogUser.click(control::cancel);
    });
    // The measure itself: one line of the font, a width of several base units.
    EXPECT_GT(sample.width, 40);
    EXPECT_GT(sample.height, 8);
    EXPECT_LT(sample.height, 24);
    EXPECT_TRUE(measuredFocal);
    EXPECT_EQ(mainProblems, std::vector<std::string>{});
    EXPECT_EQ(focalProblems, std::vector<std::string>{});
}

}  // namespace
}  // namespace maridex::ui
