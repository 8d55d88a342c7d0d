// The dialog templates. Controls are listed in tab order; each run of radio buttons is one
// group, so the control after a run starts a group of its own again (every control that is not
// a radio starts one). Labels and frames have no id.

#include "ui/dialog_templates.h"

namespace maridex::ui {

namespace {

using platform::DialogControl;
using Kind = platform::ControlKind;

// Stands in the id column of labels and frames, so this table gives them no number by which one
// could be told from another. A text that has to change at run time needs an id of its own.
constexpr std::int32_t none = platform::noControlId;
// On a control of any kind this becomes WS_GROUP; on a radio button it also brings WS_TABSTOP, so
// a run whose first radio lacked it could not be reached with Tab.
constexpr std::uint32_t group = platform::styleGroup;
constexpr std::uint32_t disabled = platform::styleDisabled;
// Takes effect on edit fields only, as ES_READONLY. Unlike a disabled field, a read-only one can
// still take the focus and have its text selected and copied.
constexpr std::uint32_t readOnly = platform::styleReadOnly;
// The meaning depends on the kind: a check box may break its label, an edit field takes several
// lines, and a left-aligned label wraps at its width instead of running on in one line.
constexpr std::uint32_t multiline = platform::styleMultiline;

// Dialog units are measured from the font, so another face or size rescales every position and
// width in the tables below.
constexpr const char* dialogFont = "MS Sans Serif";
constexpr std::int16_t dialogFontPoints = 8;

// Columns are id, kind, text, x, y, width, height and styles, in dialog units from the top left of
// the dialog. A frame does not contain its controls; they only lie within its rectangle: "Preview"
// spans x 66 to 128, and its radios 72 to 124. Moving a frame therefore means moving its contents
// too. Ids follow no order of place (top is 1004, bottom 1003), so rows may be moved for tab
// order, but an id must stay with its field. Ids 1 and 2 are the standard IDOK and IDCANCEL, which
// Enter and Escape trigger.
constexpr DialogControl mainControls[] = {
    // The preview and the buttons under it
    {1025, Kind::staticText, "", 7, 7, 275, 216, group | platform::styleHidden},
    {1, Kind::defaultButton, "Execute", 7, 229, 52, 14, group},
    {2, Kind::button, "Cancel", 7, 249, 52, 14, group},
    {none, Kind::groupBox, "Preview", 66, 227, 62, 38, group},
    {1033, Kind::radioButton, "Original", 72, 238, 52, 10, group},
    {1034, Kind::radioButton, "Corrected", 72, 250, 52, 10, 0},
    {none, Kind::groupBox, "Camera Orientation", 133, 227, 94, 38, group},
    {1039, Kind::bitmapButton, "", 138, 237, 24, 22, group},
    {none, Kind::staticText, "Useful if xp, yp, P1, P2 != 0", 166, 238, 58, 20, group | multiline},
    {9, Kind::button, "Help", 232, 229, 50, 14, group},
    {10, Kind::button, "Web", 232, 249, 50, 14, group},

    // Lens parameters and the profile file
    {none, Kind::groupBox, "Parameters", 286, 7, 81, 159, group},
    {none, Kind::staticText, "K1", 292, 21, 20, 8, group},
    {1001, Kind::edit, "", 316, 19, 45, 12, group},
    {none, Kind::staticText, "K2", 292, 35, 20, 8, group},
    {1002, Kind::edit, "", 316, 33, 45, 12, group},
    {none, Kind::staticText, "K3", 292, 49, 20, 8, group},
    {1027, Kind::edit, "", 316, 47, 45, 12, group},
    {none, Kind::staticText, "P1", 292, 63, 20, 8, group},
    {1028, Kind::edit, "", 316, 61, 45, 12, group},
    {none, Kind::staticText, "P2", 292, 77, 20, 8, group},
    {1030, Kind::edit, "", 316, 75, 45, 12, group},
    {none, Kind::staticText, "xp", 292, 91, 20, 8, group},
    {1005, Kind::edit, "", 316, 89, 45, 12, group},
    {none, Kind::staticText, "yp", 292, 105, 20, 8, group},
    {1006, Kind::edit, "", 316, 103, 45, 12, group},
    {1029, Kind::checkBox, "Fish eye\nradius", 292, 119, 40, 18, group | multiline},
    {1015, Kind::edit, "", 334, 122, 27, 12, group | disabled},
    {1014, Kind::button, "File...", 286, 170, 28, 14, group},
    {1021, Kind::button, "Load Parameters", 316, 170, 62, 14, group | disabled},
    {1022, Kind::edit, "", 286, 188, 92, 12, group | readOnly},

    // Canvas expansion
    {none, Kind::groupBox, "Expand canvas", 369, 7, 102, 160, group},
    {1024, Kind::radioButton, "None", 375, 19, 60, 10, group},
    {1018, Kind::radioButton, "Fit outer", 375, 31, 60, 10, 0},
    {1019, Kind::radioButton, "Fit inner", 375, 43, 60, 10, 0},
    {1020, Kind::radioButton, "Custom", 375, 55, 60, 10, 0},
    {none, Kind::staticText, "Size limit (width/height)", 375, 70, 90, 8, group},
    {1023, Kind::edit, "", 375, 80, 50, 12, group | platform::styleDigitsOnly},
    {none, Kind::staticText, "top", 375, 100, 25, 8, group},
    {1004, Kind::edit, "", 401, 98, 22, 12, group | disabled},
    {none, Kind::staticText, "bottom", 375, 114, 25, 8, group},
    {1003, Kind::edit, "", 401, 112, 22, 12, group | disabled},
    {none, Kind::staticText, "L", 426, 100, 8, 8, group},
    {1026, Kind::edit, "", 435, 98, 29, 12, group | disabled},
    {none, Kind::staticText, "R", 426, 114, 8, 8, group},
    {1016, Kind::edit, "", 435, 112, 29, 12, group | disabled},
    {none, Kind::staticText, "Width", 375, 134, 22, 8, group},
    {1040, Kind::edit, "", 398, 132, 40, 12, group | readOnly},
    {none, Kind::staticText, "Height", 375, 148, 22, 8, group},
    {1041, Kind::edit, "", 398, 146, 40, 12, group | readOnly},

    // Shift lens, units and crosshair
    {none, Kind::groupBox, "Shift lens", 474, 7, 134, 118, group},
    {none, Kind::staticText, "rise", 480, 21, 16, 8, group},
    {1036, Kind::edit, "", 498, 19, 40, 12, group},
    {none, Kind::staticText, "fall", 480, 35, 16, 8, group},
    {1035, Kind::edit, "", 498, 33, 40, 12, group},
    {none, Kind::staticText, "L", 545, 21, 8, 8, group},
    {1038, Kind::edit, "", 555, 19, 45, 12, group},
    {none, Kind::staticText, "R", 545, 35, 8, 8, group},
    {1037, Kind::edit, "", 555, 33, 45, 12, group},
    {none, Kind::staticText, "Units", 480, 53, 22, 8, group},
    {1032, Kind::edit, "", 504, 51, 98, 12, group | readOnly},
    {1042, Kind::checkBox, "Crosshair", 480, 72, 80, 10, group},
    {none, Kind::staticText, "(in corrected preview)", 492, 84, 100, 8, group},

    // Scale
    {none, Kind::groupBox, "Scale", 474, 129, 65, 30, group},
    {1017, Kind::edit, "", 480, 141, 50, 12, group},

    // Interpolation: the radios first, so that they form one group, then their notes
    {none, Kind::groupBox, "Interpolation", 543, 130, 65, 133, group},
    {1007, Kind::radioButton, "Bilinear", 549, 142, 55, 10, group},
    {1008, Kind::radioButton, "Bicubic", 549, 166, 55, 10, 0},
    {1046, Kind::radioButton, "Lanczos 6x6", 549, 190, 55, 10, 0},
    {1009, Kind::radioButton, "Lanczos 8x8", 549, 214, 55, 10, 0},
    {1010, Kind::radioButton, "LZ 12x12", 549, 238, 55, 10, 0},
    {none, Kind::staticText, "(Low quality)", 556, 152, 51, 8, group},
    {none, Kind::staticText, "(Standard)", 556, 176, 51, 8, group},
    {none, Kind::staticText, "(Good)", 556, 200, 51, 8, group},
    {none, Kind::staticText, "(Very good)", 556, 224, 51, 8, group},
    {none, Kind::staticText, "(Sharp/Ringing)", 556, 248, 51, 8, group},

    // What the image's EXIF data say
    {none, Kind::groupBox, "EXIF Information", 286, 207, 254, 57, group},
    {none, Kind::staticText, "Make", 292, 222, 22, 8, group},
    {1011, Kind::edit, "", 316, 220, 100, 12, group | readOnly},
    {none, Kind::staticText, "Model", 292, 238, 22, 8, group},
    {1012, Kind::edit, "", 316, 236, 100, 12, group | readOnly},
    {none, Kind::staticText, "Focal length", 424, 222, 44, 8, group},
    {1013, Kind::edit, "", 470, 220, 40, 12, group | readOnly},
    {none, Kind::staticText, "mm", 514, 222, 14, 8, group},
    {1031, Kind::button, "Manually set focal length", 424, 238, 110, 14, group},
};

// Ids need to be unique only within one dialog: 1030 is the new focal length here and P2 in the
// main dialog. The edit field precedes the buttons, so it comes first in tab order. The note needs
// the multiline style to wrap within its 172 units.
constexpr DialogControl focalLengthControls[] = {
    {none, Kind::staticText, "New focal length", 7, 9, 80, 8, group},
    {1030, Kind::edit, "", 7, 20, 60, 12, group},
    {1, Kind::defaultButton, "OK", 129, 7, 50, 14, group},
    {2, Kind::button, "Cancel", 129, 24, 50, 14, group},
    {none, Kind::staticText,
     "NOTE - this is only needed for old zoom lenses where the focal length is missing in the "
     "EXIF info. Focal length is not needed for fixed focal length lenses.",
     7, 42, 172, 40, group | multiline},
};

// The size must enclose the outermost controls: the right-hand frames end at x = 474 + 134 = 608
// of 615, and the lowest frames at y = 227 + 38 = 265 of 270.
constexpr platform::DialogTemplate mainDialog = {
    mainDialogId, "Orvik Maridex", 615, 270, dialogFont, dialogFontPoints, mainControls};

// Controls end at x = 129 + 50 = 179 of 186, which matches the left margin of 7.
constexpr platform::DialogTemplate focalLengthDialog = {
    focalLengthDialogId, "Change Focal Length", 186, 90, dialogFont, dialogFontPoints,
    focalLengthControls};

// The resource script is written from this list in this order, so a dialog left out of it gets no
// DIALOGEX resource, even if it has an accessor of its own.
constexpr const platform::DialogTemplate* allDialogs[] = {&mainDialog, &focalLengthDialog};

}  // namespace

// The reference is to a constant with static storage: it stays valid for the whole run, and
// callers own nothing.
const platform::DialogTemplate& mainDialogTemplate()
{
    return mainDialog;
}

const platform::DialogTemplate& focalLengthDialogTemplate()
{
    return focalLengthDialog;
}

// The span takes its length from the array, so a further entry there needs no change here. It
// views static data and may be kept.
std::span<const platform::DialogTemplate* const> dialogTemplates()
{
    return allDialogs;
}

}  // namespace maridex::ui
