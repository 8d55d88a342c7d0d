// The dialog templates: every control the dialogs' logic reaches by id, with its kind, text and
// initial state; the frames at their places; a layout in which controls stay inside the dialog
// and do not cover each other; radio groups as the dialogs expect them.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/dialog_driver.h"
#include "ui/dialog_templates.h"

namespace maridex::ui {
namespace {

using platform::ControlKind;
using platform::DialogControl;
using platform::DialogTemplate;

// Short names for the four state bits, so that the table of expected controls stays readable.
// expectControls joins the same four into its mask, so a new state bit has to be added in both
// places.
constexpr std::uint32_t disabled = platform::styleDisabled;
constexpr std::uint32_t readOnly = platform::styleReadOnly;
constexpr std::uint32_t hidden = platform::styleHidden;
constexpr std::uint32_t digits = platform::styleDigitsOnly;

// One row of the expected table. A row describes a control completely as far as state goes: a bit
// missing from states is a demand that the control does not have it.
struct ExpectedControl {
    std::int32_t id;
    ControlKind kind;
    const char* text;       // the control's own text (null: any)
    std::uint32_t states;   // the state bits it must have; the others must be clear
};

// Returns the first control with this id, or null. The pointer leads into the template's own list.
// Duplicate ids would hide the later control here, which is why expectSoundLayout checks
// separately that ids are unique.
const DialogControl* find(const DialogTemplate& dialog, std::int32_t id)
{
    for (const DialogControl& control : dialog.controls)
        if (control.id == id)
            return &control;
    return nullptr;
}

// Finds controls that have no id of their own, such as labels and frames, by kind and text. The
// comparison is by content, since one side is a string_view. The kind is tested first, so only
// controls of that kind need a text that is not null.
const DialogControl* findText(const DialogTemplate& dialog, ControlKind kind, std::string_view text)
{
    for (const DialogControl& control : dialog.controls)
        if (control.kind == kind && control.text == text)
            return &control;
    return nullptr;
}

// Checks both directions: the count catches controls that the table does not know, and the loop
// catches rows that the dialog lacks. This works as long as the table has no id twice.
void expectControls(const DialogTemplate& dialog, const std::vector<ExpectedControl>& expected)
{
    // Only these bits are compared. Other style bits of a control may change without failing the
    // test.
    constexpr std::uint32_t stateBits = disabled | readOnly | hidden | digits;
    std::set<std::int32_t> ids;
    // Controls with noControlId are left out of the count, so labels and frames need no row in the
    // table.
    for (const DialogControl& control : dialog.controls)
        if (control.id != platform::noControlId)
            ids.insert(control.id);
    EXPECT_EQ(ids.size(), expected.size()) << "controls with ids that nothing expects";
    for (const ExpectedControl& want : expected) {
        const DialogControl* control = find(dialog, want.id);
        // A missing control ends the helper at once, because the lines below read through the
        // pointer. The rows after it are then not checked.
        ASSERT_NE(control, nullptr) << want.id;
        EXPECT_EQ(control->kind, want.kind) << want.id;
        // A null text accepts whatever the template holds, while "" demands an empty text.
        if (want.text) {
            EXPECT_STREQ(control->text, want.text) << want.id;
        }
        // Equality after masking checks set and clear bits together: a row with 0 fails if the
        // control is disabled, and a row with disabled fails if it is read-only as well.
        EXPECT_EQ(control->styles & stateBits, want.states) << want.id;
    }
}

// No two ids alike, every control inside the dialog, and no two controls that are not frames
// covering each other.
void expectSoundLayout(const DialogTemplate& dialog)
{
    std::set<std::int32_t> ids;
    for (const DialogControl& control : dialog.controls) {
        if (control.id != platform::noControlId) {
            // insert reports false in second when the id was already in the set, which makes the
            // later of two equal ids the one that is named.
            EXPECT_TRUE(ids.insert(control.id).second) << "duplicate id " << control.id;
        }
        EXPECT_GE(control.x, 0) << control.text;
        EXPECT_GE(control.y, 0) << control.text;
        // A control may touch the right or lower edge: x + width equal to the dialog width still
        // passes.
        EXPECT_LE(control.x + control.width, dialog.width) << control.text;
        EXPECT_LE(control.y + control.height, dialog.height) << control.text;
        EXPECT_GT(control.width, 0) << control.text;
        EXPECT_GT(control.height, 0) << control.text;
    }
    // The comparisons are strict, so neighbours that share an edge do not overlap. A control at x
    // 7 with width 275 ends at 282, and another one may start at 282. Two controls overlap only if
    // they do so in both directions.
    const auto overlap = [](const DialogControl& a, const DialogControl& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
               b.y < a.y + a.height;
    };
    for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
        // Starting at i + 1 takes each pair once and keeps a control from being compared with
        // itself.
        for (std::size_t j = i + 1; j < dialog.controls.size(); ++j) {
            const DialogControl& a = dialog.controls[i];
            const DialogControl& b = dialog.controls[j];
            // Frames surround other controls by design. Hidden controls are not exempt, so the
            // preview placeholder must keep its area free too.
            if (a.kind == ControlKind::groupBox || b.kind == ControlKind::groupBox)
                continue;
            EXPECT_FALSE(overlap(a, b)) << '"' << a.text << "\" (" << a.id << ") and \"" << b.text
                                        << "\" (" << b.id << ")";
        }
    }
}

TEST(MainDialogTemplate, HasEveryControlWithItsKindTextAndState)
{
    const DialogTemplate& dialog = mainDialogTemplate();
    EXPECT_EQ(dialog.id, mainDialogId);
    EXPECT_STREQ(dialog.caption, "Orvik Maridex");
    EXPECT_EQ(dialog.width, 615);
    EXPECT_EQ(dialog.height, 270);
    EXPECT_STREQ(dialog.fontName, "MS Sans Serif");
    EXPECT_EQ(dialog.fontPoints, 8);

    using K = ControlKind;
    // The columns are id, kind, text and state bits. A control with an id that is added to the
    // dialog needs a row here, or the count in expectControls fails.
    expectControls(dialog, {
        {1, K::defaultButton, "Execute", 0},
        {2, K::button, "Cancel", 0},
        {9, K::button, "Help", 0},
        {10, K::button, nullptr, 0},  // its caption is set when the dialog starts
        {1001, K::edit, "", 0},
        {1002, K::edit, "", 0},
        {1027, K::edit, "", 0},
        {1028, K::edit, "", 0},
        {1030, K::edit, "", 0},
        {1005, K::edit, "", 0},
        {1006, K::edit, "", 0},
        {1029, K::checkBox, "Fish eye\nradius", 0},
        {1015, K::edit, "", disabled},
        {1014, K::button, "File...", 0},
        {1021, K::button, "Load Parameters", disabled},
        {1022, K::edit, "", readOnly},
        {1024, K::radioButton, "None", 0},
        {1018, K::radioButton, "Fit outer", 0},
        {1019, K::radioButton, "Fit inner", 0},
        {1020, K::radioButton, "Custom", 0},
        {1023, K::edit, "", digits},
        {1004, K::edit, "", disabled},
        {1003, K::edit, "", disabled},
        {1026, K::edit, "", disabled},
        {1016, K::edit, "", disabled},
        {1040, K::edit, "", readOnly},
        {1041, K::edit, "", readOnly},
        {1036, K::edit, "", 0},
        {1035, K::edit, "", 0},
        {1038, K::edit, "", 0},
        {1037, K::edit, "", 0},
        {1032, K::edit, "", readOnly},
        {1042, K::checkBox, "Crosshair", 0},
        {1017, K::edit, "", 0},
        {1007, K::radioButton, "Bilinear", 0},
        {1008, K::radioButton, "Bicubic", 0},
        {1046, K::radioButton, "Lanczos 6x6", 0},
        {1009, K::radioButton, "Lanczos 8x8", 0},
        {1010, K::radioButton, "LZ 12x12", 0},
        {1011, K::edit, "", readOnly},
        {1012, K::edit, "", readOnly},
        {1013, K::edit, "", readOnly},
        {1031, K::button, "Manually set focal length", 0},
        {1033, K::radioButton, "Original", 0},
        {1034, K::radioButton, "Corrected", 0},
        {1039, K::bitmapButton, nullptr, 0},
        {1025, K::staticText, nullptr, hidden},
    });
    expectSoundLayout(dialog);

    // The preview's placeholder and the buttons of its corner.
    const DialogControl* placeholder = find(dialog, 1025);
    ASSERT_NE(placeholder, nullptr);
    // Comparing the rectangle as one vector makes a failure print all four numbers together.
    EXPECT_EQ((std::vector<int>{placeholder->x, placeholder->y, placeholder->width, placeholder->height}),
              (std::vector<int>{7, 7, 275, 216}));
    EXPECT_EQ((std::vector<int>{find(dialog, 9)->x, find(dialog, 9)->y}), (std::vector<int>{232, 229}));
    EXPECT_EQ((std::vector<int>{find(dialog, 10)->x, find(dialog, 10)->y}), (std::vector<int>{232, 249}));
    // "Execute" must start left of 66, where the Preview frame begins, and at or below 223, the
    // lower edge of the placeholder.
    EXPECT_LT(find(dialog, 1)->x, 66);
    EXPECT_GE(find(dialog, 1)->y, 7 + 216);
}

TEST(MainDialogTemplate, FramesAndLabelsStandWhereTheyBelong)
{
    const DialogTemplate& dialog = mainDialogTemplate();
    // Position is checked for each frame, size only where the table gives one.
    struct Frame {
        const char* text;
        int x, y, width, height;  // width and height 0: not fixed
    };
    const Frame frames[] = {
        {"Preview", 66, 227, 0, 0},
        {"Camera Orientation", 133, 227, 0, 0},
        {"Parameters", 286, 7, 81, 159},
        {"EXIF Information", 286, 207, 254, 57},
        {"Expand canvas", 369, 7, 102, 160},
        {"Shift lens", 474, 7, 134, 118},
        {"Scale", 474, 129, 0, 0},
        {"Interpolation", 543, 130, 65, 133},
    };
    for (const Frame& frame : frames) {
        const DialogControl* box = findText(dialog, ControlKind::groupBox, frame.text);
        ASSERT_NE(box, nullptr) << frame.text;
        EXPECT_EQ(box->x, frame.x) << frame.text;
        EXPECT_EQ(box->y, frame.y) << frame.text;
        // A width of 0 skips the height as well, so a row fixes both or neither.
        if (frame.width) {
            EXPECT_EQ(box->width, frame.width) << frame.text;
            EXPECT_EQ(box->height, frame.height) << frame.text;
        }
    }

    // Each control sits inside its frame.
    const auto inside = [&](std::int32_t id, const char* frameText) {
        const DialogControl* control = find(dialog, id);
        const DialogControl* box = findText(dialog, ControlKind::groupBox, frameText);
        ASSERT_NE(control, nullptr);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(control->x >= box->x && control->y >= box->y &&
                    control->x + control->width <= box->x + box->width &&
                    control->y + control->height <= box->y + box->height)
            << id << " outside " << frameText;
    };
    // These lists name the members of each frame explicitly. Moving a control to another frame
    // means moving its id to another list.
    for (std::int32_t id : {1001, 1002, 1027, 1028, 1030, 1005, 1006, 1029, 1015})
        inside(id, "Parameters");
    for (std::int32_t id : {1024, 1018, 1019, 1020, 1023, 1004, 1003, 1026, 1016, 1040, 1041})
        inside(id, "Expand canvas");
    for (std::int32_t id : {1036, 1035, 1038, 1037, 1032, 1042})
        inside(id, "Shift lens");
    inside(1017, "Scale");
    for (std::int32_t id : {1007, 1008, 1046, 1009, 1010})
        inside(id, "Interpolation");
    for (std::int32_t id : {1011, 1012, 1013, 1031})
        inside(id, "EXIF Information");
    for (std::int32_t id : {1033, 1034})
        inside(id, "Preview");
    inside(1039, "Camera Orientation");

    // The labels beside the fields.
    for (const char* label : {"K1", "K2", "K3", "P1", "P2", "xp", "yp", "Size limit (width/height)",
                              "top", "bottom", "L", "R", "Width", "Height", "rise", "fall", "Units",
                              "(in corrected preview)", "(Low quality)", "(Standard)", "(Good)",
                              "(Very good)", "(Sharp/Ringing)", "Make", "Model", "Focal length",
                              "mm", "Useful if xp, yp, P1, P2 != 0"})
        EXPECT_NE(findText(dialog, ControlKind::staticText, label), nullptr) << label;
}

TEST(FocalLengthDialogTemplate, HasItsControlsAndTexts)
{
    const DialogTemplate& dialog = focalLengthDialogTemplate();
    EXPECT_EQ(dialog.id, 104);
    EXPECT_STREQ(dialog.caption, "Change Focal Length");
    EXPECT_EQ(dialog.width, 186);
    EXPECT_EQ(dialog.height, 90);
    EXPECT_STREQ(dialog.fontName, "MS Sans Serif");
    EXPECT_EQ(dialog.fontPoints, 8);
    // Just three controls may carry an id. The two labels below are found by text, and giving them
    // ids would break the count.
    expectControls(dialog, {
        {1, ControlKind::defaultButton, "OK", 0},
        {2, ControlKind::button, "Cancel", 0},
        {1030, ControlKind::edit, "", 0},
    });
    EXPECT_NE(findText(dialog, ControlKind::staticText, "New focal length"), nullptr);
    EXPECT_NE(findText(dialog, ControlKind::staticText,
                       "NOTE - this is only needed for old zoom lenses where the focal length is "
                       "missing in the EXIF info. Focal length is not needed for fixed focal "
                       "length lenses."),
              nullptr);
    expectSoundLayout(dialog);
}

TEST(DialogTemplates, AllAreListedOnceInIdOrder)
{
    const auto all = dialogTemplates();
    ASSERT_EQ(all.size(), 2u);
    // Addresses are compared, not contents: the list has to refer to the very objects that the two
    // functions return, with the main dialog first.
    EXPECT_EQ(all[0], &mainDialogTemplate());
    EXPECT_EQ(all[1], &focalLengthDialogTemplate());
}

// The radio groups as the headless platform builds them from the template: checking one radio
// clears exactly the others of its group.
class GroupProbe : public platform::DialogDriver {
public:
    // Runs while the dialog is open, since the checked states belong to the live controls and not
    // to the template.
    void drive(platform::DialogUser& user) override
    {
        // The order inside a group matters only for its last id, which is the one that gets
        // checked below: 1034, 1020 and 1010.
        const std::vector<std::vector<std::int32_t>> groups = {
            {1033, 1034}, {1024, 1018, 1019, 1020}, {1007, 1008, 1046, 1009, 1010}};
        // All eleven radios are set at the start, a state a user could not reach. Only then is it
        // visible which ones a later check clears.
        for (const auto& group : groups)
            for (std::int32_t id : group)
                platform::setControlChecked(user.window(), id, true);
        for (const auto& group : groups) {
            platform::checkRadioButton(user.window(), group.back());
            // Comparing the addresses of the two vectors tells whether this is the group just
            // used. For 1020, the ids 1024, 1018 and 1019 must be clear, while the radios of the
            // other two groups must still be set.
            for (const auto& other : groups)
                for (std::int32_t id : other)
                    EXPECT_EQ(user.checked(id), &other != &group || id == group.back()) << id;
            // Sets the cleared radios again, so that the next group also starts with everything
            // checked.
            for (std::int32_t id : group)
                platform::setControlChecked(user.window(), id, true);
        }
        // Without this flag the test would pass even if the dialog never reached the driver, as
        // none of the expectations above would have run.
        probed = true;
    }
    bool probed = false;
};

TEST(MainDialogTemplate, RadiosFormTheirThreeGroups)
{
    // The probe lives on this function's stack, so the previous driver has to be put back before
    // the function returns.
    GroupProbe probe;
    platform::DialogDriver* previous = platform::setDialogDriver(&probe);
    // A default procedure keeps the main dialog's own logic out, and the grouping is judged from
    // the template alone.
    platform::DialogProcedure procedure;
    platform::runModalDialog(mainDialogTemplate(), nullptr, procedure);
    platform::setDialogDriver(previous);
    EXPECT_TRUE(probe.probed);
}

}  // namespace
}  // namespace maridex::ui
