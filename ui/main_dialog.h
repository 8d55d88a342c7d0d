// The main dialog: where the user sets up a correction before it is applied, with a live preview
// of the original or the corrected picture. It edits the automation plug-in's parameter block in
// place; "Execute" keeps what was set, "Cancel" puts back the block from before the dialog but
// keeps the profile file chosen for the next run.
//
// Edits that take numbers are watched while the user types in them (while they have the focus):
// text beyond 20 characters is cut, and every change restarts a 333 ms one-shot timer whose end
// refreshes the preview, so a burst of keystrokes gives one new picture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "automation/automation_state.h"
#include "platform/dialogs.h"
#include "ui/preview_window.h"

namespace maridex::ui {

inline constexpr const char* mainDialogCaption = "Orvik Maridex 1.3.7";

// The controls of the dialog template by id.
namespace control {
inline constexpr std::int32_t execute = 1;
inline constexpr std::int32_t cancel = 2;
inline constexpr std::int32_t help = 9;
inline constexpr std::int32_t web = 10;
inline constexpr std::int32_t k1 = 1001;
inline constexpr std::int32_t k2 = 1002;
inline constexpr std::int32_t k3 = 1027;
inline constexpr std::int32_t p1 = 1028;
inline constexpr std::int32_t p2 = 1030;
inline constexpr std::int32_t centreX = 1005;
inline constexpr std::int32_t centreY = 1006;
inline constexpr std::int32_t fisheye = 1029;
inline constexpr std::int32_t fisheyeRadius = 1015;
inline constexpr std::int32_t chooseFile = 1014;
inline constexpr std::int32_t loadParameters = 1021;
inline constexpr std::int32_t fileName = 1022;
inline constexpr std::int32_t expandNone = 1024;
inline constexpr std::int32_t expandFitOuter = 1018;
inline constexpr std::int32_t expandFitInner = 1019;
inline constexpr std::int32_t expandCustom = 1020;
inline constexpr std::int32_t sizeLimit = 1023;
inline constexpr std::int32_t expandTop = 1004;
inline constexpr std::int32_t expandBottom = 1003;
inline constexpr std::int32_t expandLeft = 1026;
inline constexpr std::int32_t expandRight = 1016;
inline constexpr std::int32_t canvasWidth = 1040;
inline constexpr std::int32_t canvasHeight = 1041;
inline constexpr std::int32_t shiftRise = 1036;
inline constexpr std::int32_t shiftFall = 1035;
inline constexpr std::int32_t shiftLeft = 1038;
inline constexpr std::int32_t shiftRight = 1037;
inline constexpr std::int32_t units = 1032;
inline constexpr std::int32_t crosshair = 1042;
inline constexpr std::int32_t scale = 1017;
inline constexpr std::int32_t bilinear = 1007;
inline constexpr std::int32_t bicubic = 1008;
inline constexpr std::int32_t lanczos6 = 1046;
inline constexpr std::int32_t lanczos8 = 1009;
inline constexpr std::int32_t lanczos12 = 1010;
inline constexpr std::int32_t make = 1011;
inline constexpr std::int32_t model = 1012;
inline constexpr std::int32_t focalLength = 1013;
inline constexpr std::int32_t setFocalLength = 1031;
inline constexpr std::int32_t original = 1033;
inline constexpr std::int32_t corrected = 1034;
inline constexpr std::int32_t orientation = 1039;
inline constexpr std::int32_t previewPlaceholder = 1025;
}  // namespace control

inline constexpr std::int32_t editDebounceTimer = 17;
inline constexpr std::int32_t editDebounceMilliseconds = 333;
inline constexpr std::size_t editTextLimit = 20;  // characters

// Decimal fields are read from at most this many characters.
inline constexpr std::size_t numberTextLimit = 99;

// The text colour of "Width" and "Height" while the fitted canvas is over the size limit or empty.
inline constexpr platform::Colour overLimitColour = {200, 0, 0};

// The dialog while it runs.
struct MainDialog {
    explicit MainDialog(automation::AutomationState& automation) : state(automation) {}

    automation::AutomationState& state;
    platform::Window window = nullptr;
    std::string helpAddress;      // what "Help" opens
    std::string firmWebAddress;   // what "WWW" opens
    bool closing = false;         // "Execute" or "Cancel" is ending the dialog
    bool widthOverLimit = false;  // set by the preview refresh
    bool heightOverLimit = false;
    PreviewWindow preview;
    platform::Bitmap orientationBitmaps[4] = {};  // by orientation 0 to 3
};

// Runs the dialog modally over the editor's active window. Returns true when the user pressed
// "Execute"; otherwise the parameter block is as it was before and the result is false. The
// remembered profile path is read before and stored after, whatever the outcome.
bool runMainDialog(automation::AutomationState& state);

// The same with another template of the same controls, for instance a preview placeholder of
// another size.
bool runMainDialog(automation::AutomationState& state, const platform::DialogTemplate& dialogTemplate);

// Show the parameter block in the fields: coefficients, centre, shift, fisheye, crosshair,
// scale and units; the expansions (unless "Custom" is checked) and the resulting canvas size in
// the colours of the limit flags.
void showLensFields(MainDialog& dialog);
void showCanvasFields(MainDialog& dialog);

// Takes every field into the parameter block; text that is not a number reads as 0.
void readDialogFields(MainDialog& dialog);

// Replaces the text of a field only when it differs, so a field that already shows the value
// keeps its text and caret.
void setFieldIfChanged(platform::Window window, std::int32_t controlId, std::string_view text);

// The camera picture of the orientation button; the button is enabled only for profiles in
// half-longest-side units.
void showOrientation(MainDialog& dialog);

}  // namespace maridex::ui
