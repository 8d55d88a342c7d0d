// Modal dialogs built from a dialog template, their controls, one-shot timers, the open-file
// dialog, bitmaps and child windows with a painted picture.
//
// A dialog template is a plain record that describes a dialog once for every target: on Windows
// it becomes a dialog resource, headless it becomes an in-memory control table. The dialog's
// logic is a DialogProcedure; it reaches the controls by id through the free functions below,
// which take the dialog window the procedure was given. Everything here runs on the one
// user-interface thread. Texts are UTF-8; positions and sizes in templates are dialog units,
// everything else is pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace maridex::platform {

struct OpaqueWindow;
using Window = OpaqueWindow*;  // a dialog or a child window; null for none
struct OpaqueBitmap;
using Bitmap = OpaqueBitmap*;  // null for none

// The id of controls that are never addressed (labels, group frames).
inline constexpr std::int32_t noControlId = -1;

// Results of a dialog ended by its default button and by cancelling (close box, Escape, or no
// driver headless).
inline constexpr std::int32_t dialogResultOk = 1;
inline constexpr std::int32_t dialogResultCancel = 2;

enum class ControlKind : std::uint8_t {
    defaultButton,
    button,
    bitmapButton,   // a push button that shows a bitmap instead of its text
    checkBox,       // toggles itself when clicked
    radioButton,    // checks itself and clears the others of its group when clicked
    edit,
    staticText,
    groupBox,
};

// Style bits of a control in a template.
enum ControlStyle : std::uint32_t {
    styleNone = 0,
    styleDisabled = 1u << 0,
    styleHidden = 1u << 1,
    styleReadOnly = 1u << 2,    // edit: shows text, takes no typing
    styleDigitsOnly = 1u << 3,  // edit: typing takes only 0 to 9
    styleGroup = 1u << 4,       // starts a group: a radio group runs to the next control with it
    styleChecked = 1u << 5,     // check box or radio: checked at start
    styleMultiline = 1u << 6,   // static text or edit: wraps over several lines
    styleCentred = 1u << 7,     // static text: centred
    styleRight = 1u << 8,       // static text: right-aligned
};

struct DialogControl {
    std::int32_t id;        // noControlId for labels and frames
    ControlKind kind;
    const char* text;       // label, button caption or initial edit text; may contain '\n'
    std::int16_t x;         // dialog units, from the dialog's client origin
    std::int16_t y;
    std::int16_t width;
    std::int16_t height;
    std::uint32_t styles;   // ControlStyle bits
};

struct DialogTemplate {
    std::int32_t id;        // resource id
    const char* caption;
    std::int16_t width;     // dialog units
    std::int16_t height;
    const char* fontName;
    std::int16_t fontPoints;
    std::span<const DialogControl> controls;  // in tab order; also the order of radio groups
};

// Notifications of a control to its dialog.
enum class Notification : std::uint8_t {
    clicked,       // button, check box, radio: after the click has toggled or checked it
    editChanged,   // edit: its text has changed (typing, or setControlText, as on Windows)
};

// The dialog's logic. Every member is called on the user-interface thread while the dialog runs;
// any of them may end the dialog with endDialog.
class DialogProcedure {
public:
    virtual ~DialogProcedure() = default;
    // Once, after the controls exist and before the dialog is shown.
    virtual void init(Window dialog) { (void)dialog; }
    // A control's notification.
    virtual void command(Window dialog, std::int32_t controlId, Notification notification)
    {
        (void)dialog, (void)controlId, (void)notification;
    }
    // A one-shot timer of setTimer has fired; it is already stopped.
    virtual void timer(Window dialog, std::int32_t timerId) { (void)dialog, (void)timerId; }
    // The close box (or Escape). The default ends the dialog with dialogResultCancel.
    virtual void close(Window dialog);
};

// Runs `dialogTemplate` modally over `owner` (may be null) until the procedure ends it, and
// returns the result given to endDialog; -1 when the dialog cannot be made (a bad template).
// Headless: the registered dialog driver acts as the user (platform/dialog_driver.h); a dialog
// that the driver leaves open is closed as by the close box, and without a driver the dialog is
// not shown at all and dialogResultCancel is returned at once.
std::int32_t runModalDialog(const DialogTemplate& dialogTemplate, Window owner,
                            DialogProcedure& procedure);

// Ends a running dialog with `result`; runModalDialog returns once the current call into the
// procedure has returned. Later calls on an ended dialog change nothing.
void endDialog(Window dialog, std::int32_t result);

// The window that owns new modal windows: the innermost running dialog, else the editor's
// window (null headless when no dialog runs).
Window activeWindow();

// The dialog's own caption.
void setWindowCaption(Window window, std::string_view caption);
std::string windowCaption(Window window);

// Controls by id. Calls with an id the dialog does not have do nothing and read as empty, false
// or nothing.
bool hasControl(Window dialog, std::int32_t controlId);
// Setting an edit's text moves the caret to its start and sends editChanged, as on Windows;
// check keyboardFocus to tell the user's typing from the program's changes.
void setControlText(Window dialog, std::int32_t controlId, std::string_view text);
std::string controlText(Window dialog, std::int32_t controlId);
// Text in the platform's 8-bit character set, shown byte for byte (headless: kept when it is
// UTF-8, else read as Latin-1).
void setControlText8Bit(Window dialog, std::int32_t controlId, std::string_view bytes);
void setControlEnabled(Window dialog, std::int32_t controlId, bool enabled);
bool isControlEnabled(Window dialog, std::int32_t controlId);
void setControlVisible(Window dialog, std::int32_t controlId, bool visible);
bool isControlVisible(Window dialog, std::int32_t controlId);
// Check boxes and radios. Setting sends no notification; checking a radio does not clear the
// others of its group (use checkRadioButton).
void setControlChecked(Window dialog, std::int32_t controlId, bool checked);
bool isControlChecked(Window dialog, std::int32_t controlId);
// Checks `controlId` and clears every other radio of its group.
void checkRadioButton(Window dialog, std::int32_t controlId);
// Keyboard focus: the control that typing goes to, or noControlId.
void setKeyboardFocus(Window dialog, std::int32_t controlId);
std::int32_t keyboardFocus(Window dialog);
// An edit's selection in characters, end exclusive; -1 stands for the end of the text. An empty
// selection is the caret.
void setEditSelection(Window dialog, std::int32_t controlId, std::int32_t start, std::int32_t end);
struct EditSelection {
    std::int32_t start;
    std::int32_t end;
};
EditSelection editSelection(Window dialog, std::int32_t controlId);

struct Colour {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    friend bool operator==(const Colour&, const Colour&) = default;
};
// The text colour of a control; nothing for the normal colour.
void setControlTextColour(Window dialog, std::int32_t controlId, std::optional<Colour> colour);
std::optional<Colour> controlTextColour(Window dialog, std::int32_t controlId);

// The bitmap a bitmap button shows (null for none). The button does not own it.
void setControlBitmap(Window dialog, std::int32_t controlId, Bitmap bitmap);
Bitmap controlBitmap(Window dialog, std::int32_t controlId);

struct Rect {
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
    friend bool operator==(const Rect&, const Rect&) = default;
};
// A control's place in the dialog's client area, pixels; all zero for an unknown id.
Rect controlRect(Window dialog, std::int32_t controlId);
// Dialog units of `dialog` to pixels.
Rect dialogUnitsToPixels(Window dialog, Rect units);

// The pixels that `text` takes in the dialog's font. Lines end at '\n' and, when `wrapWidth` is
// above 0, also before a word that would cross that width, as static texts wrap; a word wider
// than `wrapWidth` stands on a line of its own, so the width can come out larger. Headless the
// font is a table of the advance widths that the Windows build's dialog font has under Wine,
// scaled to the headless dialog base units. All zero for a dialog that does not run.
struct TextExtent {
    std::int32_t width;
    std::int32_t height;
    friend bool operator==(const TextExtent&, const TextExtent&) = default;
};
TextExtent textExtent(Window dialog, std::string_view text, std::int32_t wrapWidth);

// One-shot timers of a dialog: `timerId` fires once, `milliseconds` after it was set, as a call
// of the procedure's timer. Setting a running timer again restarts it; killing one that does
// not run does nothing. A dialog's timers stop when it ends. Headless the time is the virtual
// clock that the dialog driver advances.
bool setTimer(Window dialog, std::int32_t timerId, std::int32_t milliseconds);
void killTimer(Window dialog, std::int32_t timerId);

// The open-file dialog.
enum OpenFileOption : std::uint32_t {
    openFileNone = 0,
    openFilePathMustExist = 1u << 0,  // the folder of the chosen path must exist
    openFileFileMustExist = 1u << 1,  // the chosen file itself must exist
    openFileHideReadOnly = 1u << 2,   // no "open read-only" box
};
struct FileFilter {
    std::string label;    // "Maridex files (*.mrd)"
    std::string pattern;  // "*.mrd"; several patterns separated by ';'
};
struct OpenFileRequest {
    Window owner = nullptr;
    std::string title;
    std::vector<FileFilter> filters;
    std::int32_t selectedFilter = 0;   // index into filters
    std::string initialPath;           // initial file name, may be empty
    std::int32_t maxPathUnits = 1024;  // longest path the caller takes, in UTF-16 units
    std::uint32_t options = openFileNone;  // OpenFileOption bits
};
// The chosen path, or nothing when the user cancelled (or the answer broke the options).
std::optional<std::string> chooseOpenFile(const OpenFileRequest& request);

// Bitmaps: 24-bit pictures, `pixels` rows from top to bottom, `rowBytes` apart, 3 bytes per
// pixel in blue, green, red order. Null when the size or the row length is impossible.
Bitmap createBitmap(std::int32_t width, std::int32_t height, const std::uint8_t* pixels,
                    std::size_t rowBytes);
void destroyBitmap(Bitmap bitmap);
struct BitmapPixels {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;  // rows top down, 3 * width bytes each, blue, green, red
};
BitmapPixels bitmapPixels(Bitmap bitmap);

// Child windows of a class of the caller's: the platform fills the background with the class's
// grey and then calls paint, which draws bitmaps with the painter.
class Painter {
public:
    virtual ~Painter() = default;
    virtual std::int32_t width() const = 0;   // the client area, pixels
    virtual std::int32_t height() const = 0;
    // Copies the `width` x `height` pixels at the bitmap's top-left corner to (x, y) of the
    // client area, clipped to both.
    virtual void drawBitmap(Bitmap bitmap, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height) = 0;
};
using PaintProcedure = void (*)(void* context, Window window, Painter& painter);
struct WindowClass {
    const char* name;
    Module module;          // the instance the class belongs to
    PaintProcedure paint;   // every other message gets the platform's default handling
};
// Registers (or registers again) a class; returns whether it can be used.
bool registerWindowClass(const WindowClass& windowClass);
// A visible child of `parent` whose client area is `place` (client pixels of the parent), with a
// thin border round it when `bordered`; `context` goes to every paint. Null when the class is unknown. Child windows go
// with their dialog.
Window createChildWindow(Window parent, const char* className, Rect place, bool bordered,
                         void* context);
void destroyWindow(Window window);
// Asks for a repaint, with the background erased first when `eraseBackground`.
void invalidateWindow(Window window, bool eraseBackground);

}  // namespace maridex::platform
