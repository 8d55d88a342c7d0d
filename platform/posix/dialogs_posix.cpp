// Headless dialogs: a template becomes an in-memory control table, the registered dialog driver
// acts as the user, one-shot timers run on a virtual clock, bitmaps are plain pixel arrays and
// child windows paint into a picture of their client area.
//
// All of it runs on the one user-interface thread; only the driver's registration is atomic.
// Windows and bitmaps are checked against the live sets before every use, so a handle that has
// gone reads as nothing instead of pointing at freed memory.

#include "platform/dialog_driver.h"
#include "platform/dialogs.h"
#include "platform/common/dialog_template_check.h"
#include "platform/common/virtual_timers.h"
#include "platform/posix/dialog_font.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>

namespace maridex::platform {

namespace detail {

// One control of a running dialog. runModalDialog builds the vector from the template before the
// procedure sees the dialog and nothing adds to it afterwards, so a pointer from findControl stays
// good until the dialog is destroyed.
struct ControlState {
    std::int32_t id;
    ControlKind kind;
    std::uint32_t styles;
    std::string text;
    bool enabled;
    bool visible;
    bool checked;
    // May hold -1 or an end past the text (replaceText stores {0, -1}), so read it through
    // resolvedSelection.
    EditSelection selection;  // characters
    std::optional<Colour> colour;
    // Not owned. The bitmap can be destroyed while it is still set here, which is why
    // controlBitmap checks it against liveBitmaps.
    Bitmap bitmap;
    Rect place;  // client pixels
};

}  // namespace detail

}  // namespace maridex::platform

// Belongs to liveBitmaps from createBitmap until destroyBitmap. Rows are exactly width * 3 bytes,
// without the padding a caller's rows may have.
struct maridex::platform::OpaqueBitmap {
    std::int32_t width;
    std::int32_t height;
    std::vector<std::uint8_t> pixels;  // packed rows, blue, green, red
};

// One record serves dialogs and child windows, and isDialog tells which group of fields counts. A
// dialog owns its children: destroying it destroys them, and a child destroyed earlier takes
// itself off the parent's list.
struct maridex::platform::OpaqueWindow {
    bool isDialog = false;
    // Dialogs
    std::int32_t templateId = 0;
    std::string caption;
    std::vector<detail::ControlState> controls;
    std::int32_t focus = noControlId;
    // Borrowed from the caller of runModalDialog, which blocks until the dialog is over.
    DialogProcedure* procedure = nullptr;
    // Set by endDialog. The record outlives it until runModalDialog returns, so texts and the
    // result can still be read after the end.
    bool ended = false;
    std::int32_t result = 0;
    std::vector<OpaqueWindow*> children;
    // Child windows
    OpaqueWindow* parent = nullptr;
    // Copied from the class at creation, so registering the class name again affects later windows
    // only.
    PaintProcedure paint = nullptr;
    void* context = nullptr;
    // A repaint is wanted; paintPendingWindows clears it.
    bool dirty = false;
    // The next repaint starts from a grey background instead of the old pixels.
    bool erase = false;
    WindowPicture picture;
};

namespace maridex::platform {

namespace {

// The horizontal and vertical dialog base units of an 8-point dialog font at 96 dots per inch.
constexpr std::int32_t baseUnitX = 6;
// Eight vertical dialog units make this many pixels; textExtent also takes it as the height of one
// line.
constexpr std::int32_t baseUnitY = 13;

// The stock grey brush.
constexpr std::uint8_t backgroundGrey = 128;

// Largest side of a bitmap.
constexpr std::int32_t bitmapSideLimit = 1 << 15;

struct RegisteredClass {
    Module module;
    PaintProcedure paint;
};

// Not owned. Null means that nobody can act as the user, so dialogs and file choices count as
// cancelled.
std::atomic<DialogDriver*> currentDriver{nullptr};
// Virtual milliseconds. Time stands still except while HeadlessUser::wait moves it on.
std::int64_t clockNow = 0;
// One set for all running dialogs, so a wait in an inner dialog can also bring up timers of an
// outer one.
detail::VirtualTimers<Window> timers;
// Dialogs and child windows alike. A handle is looked up here by its pointer value before anything
// is read through it.
std::set<Window> liveWindows;
std::set<Bitmap> liveBitmaps;
std::vector<Window> runningDialogs;  // innermost last
std::map<std::string, RegisteredClass> windowClasses;

// Compares the pointer without following it, so a handle to a destroyed window can be passed in
// and gives null.
OpaqueWindow* liveWindow(Window window)
{
    return window && liveWindows.count(window) ? window : nullptr;
}

OpaqueWindow* liveDialog(Window window)
{
    OpaqueWindow* found = liveWindow(window);
    return found && found->isDialog ? found : nullptr;
}

// Gives null for a dialog that has gone, for an unknown id and for noControlId; with a repeated id
// the first control in template order wins. It does not look at `ended`, so controls stay readable
// after endDialog.
detail::ControlState* findControl(Window dialog, std::int32_t controlId)
{
    OpaqueWindow* found = liveDialog(dialog);
    if (!found || controlId == noControlId)
        return nullptr;
    for (detail::ControlState& control : found->controls)
        if (control.id == controlId)
            return &control;
    return nullptr;
}

// UTF-8 text as characters: the byte offset where each character starts. A byte that does not
// begin a well-formed sequence counts as one character.
std::vector<std::size_t> characterStarts(std::string_view text)
{
    std::vector<std::size_t> starts;
    std::size_t at = 0;
    while (at < text.size()) {
        starts.push_back(at);
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = 1;
        // Bytes 0x80 to 0xC1 and 0xF5 upward match none of these ranges and keep length 1.
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        if (length > 1) {
            // A sequence cut off by the end of the text falls apart into single bytes: a final E2
            // 82 gives two characters.
            if (text.size() - at < length) {
                length = 1;
            } else {
                // Setting the length to 1 also ends this loop. C3 41 thus becomes the stray byte
                // C3 followed by the letter A.
                for (std::size_t next = 1; next < length; ++next)
                    if ((static_cast<unsigned char>(text[at + next]) & 0xC0) != 0x80)
                        length = 1;
            }
        }
        at += length;
    }
    return starts;
}

// characterStarts gives a byte of 0x80 or above a character of its own only when it fits no
// sequence, so finding one such character settles the question. Empty and pure ASCII text pass.
bool isWellFormedUtf8(std::string_view text)
{
    const std::vector<std::size_t> starts = characterStarts(text);
    for (std::size_t index = 0; index < starts.size(); ++index) {
        const std::size_t end = index + 1 < starts.size() ? starts[index + 1] : text.size();
        if (end - starts[index] == 1 && static_cast<unsigned char>(text[starts[index]]) >= 0x80)
            return false;
    }
    return true;
}

std::int32_t characterCount(std::string_view text)
{
    return static_cast<std::int32_t>(characterStarts(text).size());
}

// Turns a character index into a byte offset; a negative index or one past the last character
// gives the end of the text. In "aéb" the é takes two bytes, so index 2 gives offset 3 and index 3
// gives 4.
std::size_t byteOffset(std::string_view text, std::int32_t character)
{
    const std::vector<std::size_t> starts = characterStarts(text);
    if (character < 0 || static_cast<std::size_t>(character) >= starts.size())
        return text.size();
    return starts[static_cast<std::size_t>(character)];
}

// The selection with -1 and overlong ends resolved, start not after end.
EditSelection resolvedSelection(const detail::ControlState& control)
{
    // With a text of 5 characters, {0, -1} becomes {0, 5} and {4, 2} becomes {2, 4}.
    const std::int32_t length = characterCount(control.text);
    auto clamp = [length](std::int32_t value) {
        return value < 0 || value > length ? length : value;
    };
    std::int32_t start = clamp(control.selection.start);
    std::int32_t end = clamp(control.selection.end);
    if (start > end)
        std::swap(start, end);
    return {start, end};
}

// Four horizontal units make one base unit: 50 units give 75 pixels, and 5 units give 7.5, which
// rounds to 8.
std::int32_t dialogUnitsX(std::int32_t units)
{
    return static_cast<std::int32_t>(std::lround(static_cast<double>(units) * baseUnitX / 4.0));
}

// Eight vertical units make one base unit: 14 units give 22.75, which rounds to 23.
std::int32_t dialogUnitsY(std::int32_t units)
{
    return static_cast<std::int32_t>(std::lround(static_cast<double>(units) * baseUnitY / 8.0));
}

// Rounds the two edges and subtracts, instead of rounding the size, so that controls which touch
// in dialog units also touch in pixels. With x 5 and width 5 the edges fall on 8 and 15, a width
// of 7, although 5 units alone would round to 8.
Rect mapUnits(Rect units)
{
    const std::int32_t left = dialogUnitsX(units.x);
    const std::int32_t top = dialogUnitsY(units.y);
    return {left, top, dialogUnitsX(units.x + units.width) - left,
            dialogUnitsY(units.y + units.height) - top};
}

// Labels and group boxes cannot take the focus, nor can a disabled or hidden control.
bool focusable(const detail::ControlState& control)
{
    return control.enabled && control.visible && control.kind != ControlKind::staticText &&
           control.kind != ControlKind::groupBox;
}

bool clickable(const detail::ControlState& control)
{
    switch (control.kind) {
    case ControlKind::defaultButton:
    case ControlKind::button:
    case ControlKind::bitmapButton:
    case ControlKind::checkBox:
    case ControlKind::radioButton:
        return control.enabled && control.visible;
    default:
        return false;
    }
}

bool typeable(const detail::ControlState& control)
{
    return control.kind == ControlKind::edit && control.enabled && control.visible &&
           !(control.styles & styleReadOnly);
}

// Calls out to the dialog's procedure, which may end the dialog or change any control before it
// returns. Callers must look at the state again afterwards.
void notify(Window dialog, std::int32_t controlId, Notification notification)
{
    OpaqueWindow* found = liveDialog(dialog);
    if (found && found->procedure)
        found->procedure->command(dialog, controlId, notification);
}

// Runs when a dialog ends and once more when its record is destroyed.
void stopTimersOf(Window dialog)
{
    timers.stopAllOf(dialog);
}

// What a paint procedure draws with, writing straight into the window's picture. It holds a
// reference to that picture and is meant to last for one paint call.
class BitmapPainter final : public Painter {
public:
    explicit BitmapPainter(WindowPicture& picture) : picture_(picture) {}

    std::int32_t width() const override { return picture_.width; }
    std::int32_t height() const override { return picture_.height; }

    // Copies pixels one to one: width and height cut the bitmap off and never stretch it. Null or
    // destroyed bitmaps and empty sizes draw nothing.
    void drawBitmap(Bitmap bitmap, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height) override
    {
        if (!bitmap || !liveBitmaps.count(bitmap) || width <= 0 || height <= 0)
            return;
        // Clip the source to the bitmap, then the destination to the client area, in 64 bits
        // so that no sum of outside values can wrap.
        const std::int64_t copyWidth = std::min<std::int64_t>(width, bitmap->width);
        const std::int64_t copyHeight = std::min<std::int64_t>(height, bitmap->height);
        // For x = -10, width 50, a bitmap 40 wide and a client area of 100, copyWidth is 40, left
        // is 0 and right is 30, so each row starts at source column 10.
        const std::int64_t left = std::max<std::int64_t>(x, 0);
        const std::int64_t top = std::max<std::int64_t>(y, 0);
        const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + copyWidth, picture_.width);
        const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + copyHeight, picture_.height);
        if (left >= right || top >= bottom)
            return;
        for (std::int64_t row = top; row < bottom; ++row) {
            // Neither difference can be negative, as left and top were raised to at least x and y,
            // so the casts to an unsigned type hold.
            const std::size_t source =
                (static_cast<std::size_t>(row - y) * static_cast<std::size_t>(bitmap->width) +
                 static_cast<std::size_t>(left - x)) * 3;
            const std::size_t target =
                (static_cast<std::size_t>(row) * static_cast<std::size_t>(picture_.width) +
                 static_cast<std::size_t>(left)) * 3;
            std::copy_n(bitmap->pixels.begin() + static_cast<std::ptrdiff_t>(source),
                        static_cast<std::ptrdiff_t>((right - left) * 3),
                        picture_.pixels.begin() + static_cast<std::ptrdiff_t>(target));
        }
        // Holds the rectangle of the latest copy, not the union of several. A draw that is clipped
        // away entirely leaves it as it was.
        picture_.drawn = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                          static_cast<std::int32_t>(right - left),
                          static_cast<std::int32_t>(bottom - top)};
    }

private:
    WindowPicture& picture_;
};

// What a message loop does when it runs out of input: paint the windows that asked for it.
void paintPendingWindows()
{
    // Collected first because a paint procedure may create or destroy windows and so change
    // liveWindows during the loop. A window created while painting waits for the next call.
    std::vector<Window> pending;
    for (Window window : liveWindows)
        if (!window->isDialog && window->dirty)
            pending.push_back(window);
    // An earlier window's paint procedure may have destroyed a later one in this list, hence the
    // second check.
    for (Window window : pending) {
        if (!liveWindow(window))
            continue;
        // Both flags are cleared before the procedure runs. A call to invalidateWindow from inside
        // it then stays pending for the next pass instead of being wiped out.
        window->dirty = false;
        WindowPicture& picture = window->picture;
        if (window->erase)
            std::fill(picture.pixels.begin(), picture.pixels.end(), backgroundGrey);
        window->erase = false;
        // Reset so that a window whose procedure draws nothing reports an empty rectangle, not the
        // one from the pass before.
        picture.drawn = {0, 0, 0, 0};
        if (window->paint) {
            BitmapPainter painter(picture);
            window->paint(window->context, window, painter);
        }
    }
}

// Frees a child window, or a dialog with its children and timers. It accepts dialogs, which
// destroyWindow refuses; for a handle already gone it does nothing.
void destroyWindowRecord(Window window)
{
    if (!liveWindow(window))
        return;
    if (window->isDialog) {
        // Walks a copy, because each child removes itself from window->children as it goes. The
        // dialog must still be in liveWindows here for the child to find its parent.
        for (Window child : std::vector<Window>(window->children))
            destroyWindowRecord(child);
        stopTimersOf(window);
    } else if (OpaqueWindow* parent = liveWindow(window->parent)) {
        std::erase(parent->children, window);
    }
    liveWindows.erase(window);
    delete window;
}

// The user's side of one dialog, handed to the driver. Each action is refused where a real user
// could not act, changes the record, tells the procedure and then paints, as a message loop would.
// Reading goes through the same functions that the procedure uses, so both see the same state.
class HeadlessUser final : public DialogUser {
public:
    explicit HeadlessUser(Window dialog) : dialog_(dialog) {}

    std::int32_t templateId() const override { return live() ? dialog_->templateId : 0; }
    Window window() const override { return dialog_; }
    // A dialog that has gone counts as ended too, so a driver's loop on this stops in either case.
    bool ended() const override { return !live() || dialog_->ended; }
    std::int32_t result() const override { return live() ? dialog_->result : 0; }

    // Moves the focus without telling the procedure.
    bool focus(std::int32_t controlId) override
    {
        detail::ControlState* control = actionable(controlId);
        if (!control || !focusable(*control))
            return false;
        dialog_->focus = controlId;
        return true;
    }

    // Enters one character at a time and notifies after each, so the procedure sees every
    // intermediate text: "abc" gives three editChanged. Returns true once the control has accepted
    // typing, even if characters were skipped or the dialog ended halfway.
    bool type(std::int32_t controlId, std::string_view text) override
    {
        detail::ControlState* control = actionable(controlId);
        if (!control || !typeable(*control))
            return false;
        dialog_->focus = controlId;
        const std::vector<std::size_t> starts = characterStarts(text);
        for (std::size_t index = 0; index < starts.size(); ++index) {
            const std::size_t end = index + 1 < starts.size() ? starts[index + 1] : text.size();
            const std::string_view character = text.substr(starts[index], end - starts[index]);
            // The control may have gone or changed while the dialog handled the last one.
            control = actionable(controlId);
            if (!control || !typeable(*control))
                break;
            // Other characters are skipped without a notification: typing "1a2" enters 12 with two
            // editChanged.
            if ((control->styles & styleDigitsOnly) && !(character.size() == 1 &&
                                                         character[0] >= '0' && character[0] <= '9'))
                continue;
            insertAtCaret(*control, character);
            notify(dialog_, controlId, Notification::editChanged);
            paintPendingWindows();
        }
        return true;
    }

    // Selects the whole text and types over it, so changing "old" to "new" passes through "n" and
    // "ne". If the control accepts none of the characters, the old text stays, still selected.
    bool replaceText(std::int32_t controlId, std::string_view text) override
    {
        detail::ControlState* control = actionable(controlId);
        if (!control || !typeable(*control))
            return false;
        dialog_->focus = controlId;
        control->selection = {0, -1};
        if (!text.empty())
            return type(controlId, text);
        // An empty text has no character that could overwrite the selection, so it is cleared
        // here, with one notification, or none if it was empty already.
        if (!control->text.empty()) {
            control->text.clear();
            control->selection = {0, 0};
            notify(dialog_, controlId, Notification::editChanged);
            paintPendingWindows();
        }
        return true;
    }

    bool click(std::int32_t controlId) override
    {
        detail::ControlState* control = actionable(controlId);
        if (!control || !clickable(*control))
            return false;
        dialog_->focus = controlId;
        // The check changes before the notification, so a procedure that asks isControlChecked in
        // its command handler gets the new state.
        if (control->kind == ControlKind::checkBox)
            control->checked = !control->checked;
        else if (control->kind == ControlKind::radioButton)
            checkRadioButton(dialog_, controlId);
        notify(dialog_, controlId, Notification::clicked);
        paintPendingWindows();
        return true;
    }

    // Asks the procedure to close and returns true once asked. The dialog may still be open
    // afterwards, so a driver that needs to know reads ended().
    bool close() override
    {
        if (ended())
            return false;
        dialog_->procedure->close(dialog_);
        paintPendingWindows();
        return true;
    }

    // Lets virtual time pass without sleeping. The timer set reads and moves clockNow through the
    // two small functions and hands each due timer to the third.
    void wait(std::int32_t milliseconds) override
    {
        timers.advance(
            milliseconds, [] { return clockNow; }, [](std::int64_t now) { clockNow = now; },
            [](const auto& due) {
                // An earlier timer's handler may have ended the dialog that this one belongs to,
                // so that is checked per timer.
                OpaqueWindow* owner = liveDialog(due.dialog);
                if (owner && !owner->ended && owner->procedure)
                    owner->procedure->timer(due.dialog, due.id);
                paintPendingWindows();
            });
        paintPendingWindows();
    }

    std::string caption() const override { return live() ? dialog_->caption : std::string(); }
    bool hasControl(std::int32_t controlId) const override
    {
        return findControl(dialog_, controlId) != nullptr;
    }
    std::string text(std::int32_t controlId) const override
    {
        return controlText(dialog_, controlId);
    }
    bool enabled(std::int32_t controlId) const override
    {
        return isControlEnabled(dialog_, controlId);
    }
    bool visible(std::int32_t controlId) const override
    {
        return isControlVisible(dialog_, controlId);
    }
    bool checked(std::int32_t controlId) const override
    {
        return isControlChecked(dialog_, controlId);
    }
    std::int32_t focusedControl() const override { return keyboardFocus(dialog_); }
    EditSelection selection(std::int32_t controlId) const override
    {
        return editSelection(dialog_, controlId);
    }
    std::optional<Colour> textColour(std::int32_t controlId) const override
    {
        return controlTextColour(dialog_, controlId);
    }
    Bitmap bitmap(std::int32_t controlId) const override
    {
        return controlBitmap(dialog_, controlId);
    }
    std::vector<Window> childWindows() const override
    {
        return live() ? dialog_->children : std::vector<Window>();
    }
    // A snapshot in template order; later changes to the dialog do not show in it.
    std::vector<ControlView> controls() const override
    {
        std::vector<ControlView> views;
        if (live())
            for (const detail::ControlState& control : dialog_->controls)
                views.push_back({control.id, control.kind, control.text});
        return views;
    }

private:
    bool live() const { return liveDialog(dialog_) != nullptr; }

    // Finds a control for an action. It gives null once the dialog has ended, which is what makes
    // every action fail from then on while the reading methods go on working.
    detail::ControlState* actionable(std::int32_t controlId)
    {
        if (ended())
            return nullptr;
        return findControl(dialog_, controlId);
    }

    // Replaces the selection, or inserts at the caret when the selection is empty. Typing X into
    // "abcd" with {1, 3} selected gives "aXd" and the caret at 2. Positions count characters, so
    // the caret moves by 1 however many bytes the character has.
    static void insertAtCaret(detail::ControlState& control, std::string_view character)
    {
        const EditSelection selection = resolvedSelection(control);
        const std::size_t from = byteOffset(control.text, selection.start);
        const std::size_t to = byteOffset(control.text, selection.end);
        control.text.replace(from, to - from, character);
        control.selection.start = control.selection.end = selection.start + 1;
    }

    Window dialog_;
};

}  // namespace

// Cancels the dialog, with the result runModalDialog also uses when nothing else ended it.
void DialogProcedure::close(Window dialog)
{
    endDialog(dialog, dialogResultCancel);
}

// Carries a dialog through its whole life before it returns: build, init, first focus, paint,
// driver, forced close. Gives -1 for an invalid template and the cancel result when no driver is
// set; in both cases the procedure is not called. A procedure may run a further dialog from its
// handlers.
std::int32_t runModalDialog(const DialogTemplate& dialogTemplate, Window owner,
                            DialogProcedure& procedure)
{
    (void)owner;
    if (!detail::validTemplate(dialogTemplate))
        return -1;
    // Read once, so replacing the driver while this dialog runs affects later dialogs only.
    DialogDriver* driver = currentDriver.load();
    if (!driver)
        return dialogResultCancel;

    auto* dialog = new OpaqueWindow;
    dialog->isDialog = true;
    dialog->templateId = dialogTemplate.id;
    dialog->caption = dialogTemplate.caption ? dialogTemplate.caption : "";
    dialog->procedure = &procedure;
    for (const DialogControl& control : dialogTemplate.controls) {
        dialog->controls.push_back({control.id, control.kind, control.styles,
                                    control.text ? control.text : "",
                                    !(control.styles & styleDisabled),
                                    !(control.styles & styleHidden),
                                    (control.styles & styleChecked) != 0,
                                    {0, 0},
                                    std::nullopt,
                                    nullptr,
                                    mapUnits({control.x, control.y, control.width, control.height})});
    }
    // Must come before init: the functions that the procedure calls there look the handle up in
    // liveWindows and would otherwise do nothing.
    liveWindows.insert(dialog);
    runningDialogs.push_back(dialog);

    // The window goes whatever the procedure or the driver throws.
    struct Cleanup {
        Window dialog;
        ~Cleanup()
        {
            // Makes the dialog underneath the active one again. The return value is taken from the
            // record before this destructor frees it.
            std::erase(runningDialogs, dialog);
            destroyWindowRecord(dialog);
        }
    } cleanup{dialog};

    procedure.init(dialog);
    // A focus chosen by init is kept; otherwise the first focusable control in template order gets
    // it.
    if (!dialog->ended && dialog->focus == noControlId) {
        for (const detail::ControlState& control : dialog->controls) {
            if (focusable(control)) {
                dialog->focus = control.id;
                break;
            }
        }
    }
    paintPendingWindows();

    HeadlessUser user(dialog);
    // init may have ended the dialog already, and then the driver never sees it.
    if (!dialog->ended)
        driver->drive(user);
    // A driver may return with the dialog still open. It is then closed the way a user would,
    // which gives the procedure its say.
    if (!dialog->ended)
        user.close();
    // A procedure may decline to close; the dialog is cancelled regardless, so that the call
    // cannot return with it open.
    if (!dialog->ended)
        endDialog(dialog, dialogResultCancel);
    return dialog->result;
}

// Only marks the dialog as ended, so a procedure may call it from any handler and go on using the
// handle until it returns. The first call decides the result and later ones are ignored.
void endDialog(Window dialog, std::int32_t result)
{
    OpaqueWindow* found = liveDialog(dialog);
    if (!found || found->ended)
        return;
    found->ended = true;
    found->result = result;
    stopTimersOf(dialog);
}

// The innermost dialog, including one that has ended but whose runModalDialog has not yet
// returned.
Window activeWindow()
{
    return runningDialogs.empty() ? nullptr : runningDialogs.back();
}

void setWindowCaption(Window window, std::string_view caption)
{
    if (OpaqueWindow* found = liveWindow(window))
        found->caption = std::string(caption);
}

std::string windowCaption(Window window)
{
    OpaqueWindow* found = liveWindow(window);
    return found ? found->caption : std::string();
}

bool hasControl(Window dialog, std::int32_t controlId)
{
    return findControl(dialog, controlId) != nullptr;
}

// Puts the caret at the start and, for an edit control, notifies even when the text is the same. A
// handler of editChanged that sets its own control must guard against calling itself without end.
void setControlText(Window dialog, std::int32_t controlId, std::string_view text)
{
    detail::ControlState* control = findControl(dialog, controlId);
    if (!control)
        return;
    control->text = std::string(text);
    control->selection = {0, 0};
    if (control->kind == ControlKind::edit)
        notify(dialog, controlId, Notification::editChanged);
}

std::string controlText(Window dialog, std::int32_t controlId)
{
    const detail::ControlState* control = findControl(dialog, controlId);
    return control ? control->text : std::string();
}

// Bytes that form valid UTF-8 are taken as such; otherwise every byte is read as one Latin-1
// character.
void setControlText8Bit(Window dialog, std::int32_t controlId, std::string_view bytes)
{
    if (isWellFormedUtf8(bytes)) {
        setControlText(dialog, controlId, bytes);
        return;
    }
    std::string text;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80) {
            text += byte;
        } else {
            // 0x80 to 0xFF become two bytes: E9 gives C3 (its top two bits) and A9 (its low six
            // bits).
            text += static_cast<char>(0xC0 | (value >> 6));
            text += static_cast<char>(0x80 | (value & 0x3F));
        }
    }
    setControlText(dialog, controlId, text);
}

void setControlEnabled(Window dialog, std::int32_t controlId, bool enabled)
{
    if (detail::ControlState* control = findControl(dialog, controlId))
        control->enabled = enabled;
}

bool isControlEnabled(Window dialog, std::int32_t controlId)
{
    const detail::ControlState* control = findControl(dialog, controlId);
    return control && control->enabled;
}

void setControlVisible(Window dialog, std::int32_t controlId, bool visible)
{
    if (detail::ControlState* control = findControl(dialog, controlId))
        control->visible = visible;
}

bool isControlVisible(Window dialog, std::int32_t controlId)
{
    const detail::ControlState* control = findControl(dialog, controlId);
    return control && control->visible;
}

void setControlChecked(Window dialog, std::int32_t controlId, bool checked)
{
    if (detail::ControlState* control = findControl(dialog, controlId))
        control->checked = checked;
}

bool isControlChecked(Window dialog, std::int32_t controlId)
{
    const detail::ControlState* control = findControl(dialog, controlId);
    return control && control->checked;
}

// Checks one control and clears the other radio buttons of its group, without notifying. A click
// adds its own notification afterwards.
void checkRadioButton(Window dialog, std::int32_t controlId)
{
    OpaqueWindow* found = liveDialog(dialog);
    if (!found || !findControl(dialog, controlId))
        return;
    std::vector<detail::ControlState>& controls = found->controls;
    std::size_t index = 0;
    // Ends because findControl has just found this id in the same vector.
    while (controls[index].id != controlId)
        ++index;
    // The group runs from the last control with styleGroup at or before this one up to the
    // next control with styleGroup.
    std::size_t first = index;
    // With styleGroup on controls 1 and 4, checking control 2 gives first = 1 and last = 4, so
    // controls 1 to 3 form the group. Without any flag before it the group starts at control 0.
    while (first > 0 && !(controls[first].styles & styleGroup))
        --first;
    // Starts one further on, so that a group flag on the control itself does not end its own
    // group.
    std::size_t last = index + 1;
    while (last < controls.size() && !(controls[last].styles & styleGroup))
        ++last;
    for (std::size_t member = first; member < last; ++member)
        if (controls[member].kind == ControlKind::radioButton)
            controls[member].checked = false;
    controls[index].checked = true;
}

// A control that cannot take the focus leaves it where it was. Clearing it with noControlId during
// init makes runModalDialog choose the first focusable control.
void setKeyboardFocus(Window dialog, std::int32_t controlId)
{
    OpaqueWindow* found = liveDialog(dialog);
    if (!found)
        return;
    if (controlId == noControlId)
        found->focus = noControlId;
    else if (const detail::ControlState* control = findControl(dialog, controlId);
             control && focusable(*control))
        found->focus = controlId;
}

std::int32_t keyboardFocus(Window dialog)
{
    OpaqueWindow* found = liveDialog(dialog);
    return found ? found->focus : noControlId;
}

void setEditSelection(Window dialog, std::int32_t controlId, std::int32_t start, std::int32_t end)
{
    if (detail::ControlState* control = findControl(dialog, controlId)) {
        // Stored first because resolvedSelection works on the control. What remains is already
        // clamped to the present text and put in order.
        control->selection = {start, end};
        control->selection = resolvedSelection(*control);
    }
}

EditSelection editSelection(Window dialog, std::int32_t controlId)
{
    const detail::ControlState* control = findControl(dialog, controlId);
    return control ? resolvedSelection(*control) : EditSelection{0, 0};
}

void setControlTextColour(Window dialog, std::int32_t controlId, std::optional<Colour> colour)
{
    if (detail::ControlState* control = findControl(dialog, controlId))
        control->colour = colour;
}

std::optional<Colour> controlTextColour(Window dialog, std::int32_t controlId)
{
    const detail::ControlState* control = findControl(dialog, controlId);
    return control ? control->colour : std::nullopt;
}

// Keeps the handle only; the caller remains responsible for destroying the bitmap, and a control
// whose bitmap has been destroyed reads as having none.
void setControlBitmap(Window dialog, std::int32_t controlId, Bitmap bitmap)
{
    if (detail::ControlState* control = findControl(dialog, controlId))
        control->bitmap = bitmap;
}

Bitmap controlBitmap(Window dialog, std::int32_t controlId)
{
    const detail::ControlState* control = findControl(dialog, controlId);
    return control && control->bitmap && liveBitmaps.count(control->bitmap) ? control->bitmap
                                                                            : nullptr;
}

Rect controlRect(Window dialog, std::int32_t controlId)
{
    const detail::ControlState* control = findControl(dialog, controlId);
    return control ? control->place : Rect{0, 0, 0, 0};
}

// The same mapping that placed the template's controls, so a window placed by it lines up with
// them.
Rect dialogUnitsToPixels(Window dialog, Rect units)
{
    (void)dialog;
    return mapUnits(units);
}

TextExtent textExtent(Window dialog, std::string_view text, std::int32_t wrapWidth)
{
    if (!liveDialog(dialog))
        return {0, 0};
    // For "ab" the font gives 7 + 7 = 14 pixels at its own base unit of 7, which makes 12 at the
    // base unit of 6 here, and one line makes a height of 13.
    const DialogFontExtent extent = dialogFontExtent(text, wrapWidth, baseUnitX);
    return {extent.width, extent.lines * baseUnitY};
}

// Starts a timer or restarts the one with the same id. A negative delay counts as 0. An ended
// dialog is refused, so that endDialog's stopping of its timers is final.
bool setTimer(Window dialog, std::int32_t timerId, std::int32_t milliseconds)
{
    OpaqueWindow* found = liveDialog(dialog);
    if (!found || found->ended)
        return false;
    killTimer(dialog, timerId);
    timers.start(dialog, timerId, clockNow + std::max<std::int32_t>(milliseconds, 0));
    return true;
}

void killTimer(Window dialog, std::int32_t timerId)
{
    timers.stop(dialog, timerId);
}

// The driver picks the path and the checks of a real open dialog follow. A path that fails any of
// them gives the same answer as cancelling, and so does having no driver.
std::optional<std::string> chooseOpenFile(const OpenFileRequest& request)
{
    DialogDriver* driver = currentDriver.load();
    if (!driver)
        return std::nullopt;
    std::optional<std::string> chosen = driver->chooseFile(request);
    // stat takes a zero-terminated string, so a path with a zero inside would be checked only up
    // to that point.
    if (!chosen || chosen->empty() || chosen->find('\0') != std::string::npos)
        return std::nullopt;
    // The caller's buffer holds maxPathUnits UTF-16 units with the terminating zero.
    std::int64_t units = 0;
    const std::vector<std::size_t> starts = characterStarts(*chosen);
    for (std::size_t index = 0; index < starts.size(); ++index) {
        const std::size_t end = index + 1 < starts.size() ? starts[index + 1] : chosen->size();
        // A four-byte sequence lies beyond U+FFFF and needs two UTF-16 units; anything shorter
        // needs one.
        units += end - starts[index] == 4 ? 2 : 1;
    }
    // Equality is refused too, to leave room for the terminating zero: with a limit of 100, a path
    // of 99 units passes and one of 100 does not.
    if (units >= request.maxPathUnits)
        return std::nullopt;
    struct stat info {};
    if (request.options & openFilePathMustExist) {
        // "a.txt" gives ".", "/a.txt" gives "/" and "/docs/a.txt" gives "/docs".
        const std::size_t slash = chosen->rfind('/');
        const std::string folder = slash == std::string::npos ? std::string(".")
                                   : slash == 0               ? std::string("/")
                                                              : chosen->substr(0, slash);
        if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return std::nullopt;
    }
    if ((request.options & openFileFileMustExist) && stat(chosen->c_str(), &info) != 0)
        return std::nullopt;
    return chosen;
}

// Copies the pixels, so the caller may free its buffer at once. Gives null for null pixels, for a
// side outside 1 to bitmapSideLimit and for rows shorter than width * 3 bytes.
Bitmap createBitmap(std::int32_t width, std::int32_t height, const std::uint8_t* pixels,
                    std::size_t rowBytes)
{
    if (!pixels || width <= 0 || height <= 0 || width > bitmapSideLimit ||
        height > bitmapSideLimit || rowBytes < static_cast<std::size_t>(width) * 3)
        return nullptr;
    auto* bitmap = new OpaqueBitmap{width, height, {}};
    const std::size_t packed = static_cast<std::size_t>(width) * 3;
    bitmap->pixels.resize(packed * static_cast<std::size_t>(height));
    // Drops the row padding: at width 3 with rowBytes 12, 9 bytes of each row are kept.
    for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row)
        std::copy_n(pixels + row * rowBytes, packed, bitmap->pixels.begin() +
                                                         static_cast<std::ptrdiff_t>(row * packed));
    liveBitmaps.insert(bitmap);
    return bitmap;
}

// The erase succeeds once per bitmap, so destroying the same handle twice in a row frees it once.
void destroyBitmap(Bitmap bitmap)
{
    if (bitmap && liveBitmaps.erase(bitmap))
        delete bitmap;
}

BitmapPixels bitmapPixels(Bitmap bitmap)
{
    if (!bitmap || !liveBitmaps.count(bitmap))
        return {};
    return {bitmap->width, bitmap->height, bitmap->pixels};
}

// Registering a name again replaces its entry. A null or empty name is refused.
bool registerWindowClass(const WindowClass& windowClass)
{
    if (!windowClass.name || !*windowClass.name)
        return false;
    windowClasses[windowClass.name] = {windowClass.module, windowClass.paint};
    return true;
}

// The window starts out grey and dirty; its paint procedure runs at the next paintPendingWindows,
// not here. A width or height of 0 is allowed. Gives null for an unknown class or a parent that is
// not a live dialog.
Window createChildWindow(Window parent, const char* className, Rect place, bool bordered,
                         void* context)
{
    (void)bordered;
    OpaqueWindow* owner = liveDialog(parent);
    if (!owner || !className)
        return nullptr;
    const auto found = windowClasses.find(className);
    if (found == windowClasses.end() || place.width < 0 || place.height < 0 ||
        place.width > bitmapSideLimit || place.height > bitmapSideLimit)
        return nullptr;
    auto* window = new OpaqueWindow;
    window->parent = parent;
    window->paint = found->second.paint;
    window->context = context;
    window->dirty = true;
    window->erase = true;
    window->picture.width = place.width;
    window->picture.height = place.height;
    window->picture.pixels.assign(
        static_cast<std::size_t>(place.width) * static_cast<std::size_t>(place.height) * 3,
        backgroundGrey);
    liveWindows.insert(window);
    owner->children.push_back(window);
    return window;
}

// Ignores dialogs, whose records belong to runModalDialog and must last until it returns.
void destroyWindow(Window window)
{
    OpaqueWindow* found = liveWindow(window);
    if (found && !found->isDialog)
        destroyWindowRecord(window);
}

void invalidateWindow(Window window, bool eraseBackground)
{
    OpaqueWindow* found = liveWindow(window);
    if (!found || found->isDialog)
        return;
    found->dirty = true;
    // Once asked for, erasing stays asked for until the next paint, even if a later call does not
    // want it.
    found->erase = found->erase || eraseBackground;
}

// A copy of the picture as last painted; an invalidation still pending does not show in it.
WindowPicture windowPicture(Window window)
{
    OpaqueWindow* found = liveWindow(window);
    return found && !found->isDialog ? found->picture : WindowPicture{};
}

// Hands back the former driver, so that a caller can restore it when done.
DialogDriver* setDialogDriver(DialogDriver* driver)
{
    return currentDriver.exchange(driver);
}

std::int64_t virtualTime()
{
    return clockNow;
}

}  // namespace maridex::platform
