// Win32 dialogs: a template is run from the dialog resource of the module that holds it (or, when
// that module has none, from a dialog template built in memory with the same controls), controls
// are reached with the dialog item calls, bitmaps are 24-bit top-down DIB sections and child
// windows paint into a DIB of their client area that is then copied to the screen.
//
// A registered dialog driver acts as the user with real messages: focus moves with SetFocus,
// typing is WM_CHAR into the focused edit, clicks are BM_CLICK, and timers run on a virtual clock
// whose ticks are posted as WM_TIMER. Everything runs on the one user-interface thread; windows
// are checked against the live sets before every use, bitmaps with the system, so that bitmaps
// and child windows' pictures can be read from every module's copy of the platform.

#include "platform/dialog_driver.h"
#include "platform/dialogs.h"
#include "platform/common/dialog_template_check.h"
#include "platform/common/virtual_timers.h"
#include "platform/platform_connection.h"
#include "platform/win32/dialogs_internal.h"
#include "platform/win32/win32_text.h"

#include <commdlg.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <map>
#include <set>

namespace maridex::platform {

namespace {

// Private message that hands a dialog to the driver once its init has run.
constexpr UINT driveMessage = WM_APP + 0x4D;

// Largest side of a bitmap or child window.
constexpr std::int32_t bitmapSideLimit = 1 << 15;

// One run of a dialog. It lives on runModalDialog's stack and liveDialogs points at it from
// WM_INITDIALOG until that function's cleanup erases the entry, so a pointer got from liveDialog
// must not be kept past the run.
struct DialogState {
    const DialogTemplate* dialogTemplate = nullptr;
    DialogProcedure* procedure = nullptr;
    HWND window = nullptr;
    // Set before EndDialog is called, because EndDialog only marks the window: messages already
    // queued still arrive, and the timer and close branches test this flag before they call the
    // procedure.
    bool ended = false;
    std::int32_t result = 0;
    std::map<std::int32_t, Colour> colours;
    // Handles noted for controlBitmap. The dialog does not own them: nothing here deletes them
    // when the dialog goes.
    std::map<std::int32_t, Bitmap> bitmaps;
    // The first exception thrown by the procedure or the driver, held until the system's loop has
    // returned and runModalDialog can throw it again.
    std::exception_ptr failure;
};

// One child window and the picture it paints into. createChildWindow allocates it, liveChildren
// holds it, and childProcedure frees it on WM_NCDESTROY, so it lives exactly as long as the window
// does. When the client area is empty, memory, buffer and bits stay null and the painting code
// does nothing.
struct ChildState {
    HWND window = nullptr;
    HWND parent = nullptr;
    PaintProcedure paint = nullptr;
    void* context = nullptr;
    HDC memory = nullptr;
    HBITMAP buffer = nullptr;
    // The bitmap the memory context came with. It has to be selected back before the context and
    // the buffer are deleted.
    HGDIOBJ previous = nullptr;
    std::uint8_t* bits = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Where the last drawBitmap landed, as x, y, width and height in client pixels after clipping.
    // It is reset at each erase and paint, so an all-zero rectangle means nothing was drawn since.
    Rect drawn = {0, 0, 0, 0};
};

struct RegisteredClass {
    HINSTANCE module;
    PaintProcedure paint;
};

std::atomic<DialogDriver*> currentDriver{nullptr};
// It starts at 0 and moves only through setClockTime, never with real time.
std::int64_t ownClock = 0;  // the virtual clock, unless the host's is used
detail::VirtualTimers<HWND> timers;  // the virtual clock's timers, and the real ones the dialogs own
std::map<HWND, DialogState*> liveDialogs;
std::map<HWND, ChildState*> liveChildren;
// The last entry gets the keyboard handling in pumpMessages and is what activeWindow returns.
// Entries go by handle, not by position.
std::vector<HWND> runningDialogs;  // innermost last
// What createChildWindow needs to make a window of a class: the module it was registered for and
// its paint procedure. Registering a name again replaces the entry; windows already made keep the
// paint procedure they were created with.
std::map<std::wstring, RegisteredClass> windowClasses;

HWND handle(Window window) { return reinterpret_cast<HWND>(window); }
Window wrap(HWND window) { return reinterpret_cast<Window>(window); }

// A bitmap is the handle of a 24-bit DIB section: the system knows it, whichever module's copy
// of the platform made it.
HBITMAP bitmapHandle(Bitmap bitmap) { return reinterpret_cast<HBITMAP>(bitmap); }

// Asks GDI about the handle instead of a table of our own, which is why a handle from another
// module's copy passes too. Null, a deleted handle, another kind of object and a bitmap of another
// depth all give false, and facts is then left untouched.
bool liveBitmap(Bitmap bitmap, BITMAP* facts = nullptr)
{
    BITMAP read{};
    if (!bitmap || GetObjectType(bitmapHandle(bitmap)) != OBJ_BITMAP ||
        GetObjectW(bitmapHandle(bitmap), sizeof read, &read) != sizeof read || read.bmBitsPixel != 24 ||
        read.bmWidth <= 0 || read.bmHeight <= 0)
        return false;
    if (facts)
        *facts = read;
    return true;
}

// The driver in effect: this copy's own, else the connected host's.
DialogDriver* activeDriver()
{
    if (DialogDriver* driver = currentDriver.load())
        return driver;
    return win32::connectedDriver();
}

// A connected copy keeps time on the host's clock, so that every copy sees one clock.
std::int64_t clockTime()
{
    const PlatformConnection* host = hostPlatform();
    return host ? host->virtualTime() : ownClock;
}

void setClockTime(std::int64_t milliseconds)
{
    // Reads and writes have to pick the same clock as clockTime does, or a timer's due time would
    // be compared with a different clock from the one it was computed on.
    if (const PlatformConnection* host = hostPlatform())
        host->setVirtualTime(milliseconds);
    else
        ownClock = milliseconds;
}

// The header of a 24-bit picture whose rows run top down.
BITMAPINFO topDownInfo(LONG width, LONG height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // The negative height is what tells GDI that the first row in memory is the top one. Rows are
    // still padded to four bytes.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Asks a child window of another copy for its picture; answered by that copy's childProcedure.
UINT pictureMessage()
{
    // The system gives the same number to everyone who registers the same string, so separately
    // built copies agree on it without sharing a header constant. Changing the string in one
    // module cuts it off from the others.
    static const UINT message = RegisterWindowMessageW(L"MaridexWindowPicture");
    return message;
}

// Null for a window that is gone, and for a dialog run by another copy of the platform, since the
// map is this copy's own. Most of the public functions below rely on this to turn a stale handle
// into a no-op.
DialogState* liveDialog(Window window)
{
    const auto found = liveDialogs.find(handle(window));
    return found != liveDialogs.end() ? found->second : nullptr;
}

ChildState* liveChild(Window window)
{
    const auto found = liveChildren.find(handle(window));
    return found != liveChildren.end() ? found->second : nullptr;
}

// Null when the dialog is not live or has no such control. noControlId is refused because several
// controls can lack an id, and GetDlgItem would return whichever came first.
HWND findControl(Window dialog, std::int32_t controlId)
{
    if (!liveDialog(dialog) || controlId == noControlId)
        return nullptr;
    return GetDlgItem(handle(dialog), controlId);
}

// Lower-cased because the system's own names come back as "Button" or "Edit", while kindOf
// compares with lower-case literals.
std::wstring classOf(HWND window)
{
    wchar_t name[32] = {};
    const int length = GetClassNameW(window, name, 32);
    std::wstring text(name, length > 0 ? static_cast<std::size_t>(length) : 0);
    for (wchar_t& unit : text)
        unit = static_cast<wchar_t>(towlower(unit));
    return text;
}

LONG styleOf(HWND window) { return GetWindowLongW(window, GWL_STYLE); }

// Reads the kind back from the window itself, so it works for dialogs from a resource as well as
// for built ones. A class other than edit and button counts as static text, which keeps it out of
// focusing, clicking and typing.
ControlKind kindOf(HWND control)
{
    const std::wstring name = classOf(control);
    if (name == L"edit")
        return ControlKind::edit;
    if (name != L"button")
        return ControlKind::staticText;
    const LONG style = styleOf(control);
    // The mask drops flags such as BS_MULTILINE, so a multi-line check box still compares equal to
    // BS_AUTOCHECKBOX. BS_BITMAP lies outside the mask and is looked at only for plain push
    // buttons.
    switch (style & BS_TYPEMASK) {
    case BS_DEFPUSHBUTTON:
        return ControlKind::defaultButton;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
        return ControlKind::checkBox;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return ControlKind::radioButton;
    case BS_GROUPBOX:
        return ControlKind::groupBox;
    default:
        return (style & BS_BITMAP) ? ControlKind::bitmapButton : ControlKind::button;
    }
}

// Reads the control's own style bit rather than calling IsWindowVisible, which also needs the
// parents to be shown. While init runs the dialog is still hidden, and by that measure every
// control would look invisible.
bool visibleStyle(HWND control) { return (styleOf(control) & WS_VISIBLE) != 0; }

// Accepts null, so callers can pass findControl's result straight in. Group boxes are excluded by
// kind because the system makes them from the button class.
bool focusable(HWND control)
{
    if (!control || !IsWindowEnabled(control) || !visibleStyle(control))
        return false;
    const ControlKind kind = kindOf(control);
    return kind != ControlKind::staticText && kind != ControlKind::groupBox;
}

bool clickable(HWND control)
{
    if (!control || !IsWindowEnabled(control) || !visibleStyle(control))
        return false;
    const ControlKind kind = kindOf(control);
    return kind != ControlKind::staticText && kind != ControlKind::groupBox &&
           kind != ControlKind::edit;
}

bool typeable(HWND control)
{
    return control && kindOf(control) == ControlKind::edit && IsWindowEnabled(control) &&
           visibleStyle(control) && !(styleOf(control) & ES_READONLY);
}

std::int32_t controlIdOf(HWND control)
{
    const int id = GetDlgCtrlID(control);
    // A control without an id reads back as 0xFFFF when its template holds ids in 16 bits and as
    // -1 when it holds them in 32. Both become noControlId.
    return id == 0xFFFF || id == -1 ? noControlId : id;
}

std::wstring windowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    if (length <= 0)
        return std::wstring();
    // One unit more than the length, for the terminating zero that GetWindowTextW writes. The
    // string is then cut to what was really copied, as the reported length may be larger than the
    // text.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(window, text.data(), length + 1);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

std::string narrowText(const std::wstring& text)
{
    // Text that cannot be converted becomes an empty string here, so callers cannot tell it from a
    // control with no text.
    return win32::narrow(text).value_or(std::string());
}

// The records are read first to learn which system timers to kill, and dropped after that; the
// other way round the ids would be lost. For a timer that exists only on the virtual clock,
// KillTimer finds nothing and has no effect.
void stopTimersOf(HWND dialog)
{
    for (const auto& timer : timers.pending())
        if (timer.dialog == dialog)
            KillTimer(dialog, static_cast<UINT_PTR>(timer.id));
    timers.stopAllOf(dialog);
}

// The template's control count is a 16-bit field.
bool validTemplate(const DialogTemplate& dialogTemplate)
{
    return dialogTemplate.controls.size() <= 0xFFFF && detail::validTemplate(dialogTemplate);
}

// The in-memory dialog template, DLGTEMPLATEEX layout.
class TemplateWriter {
public:
    void word(std::uint16_t value) { bytes_.push_back(value); }
    // Low half first, as the system reads it from memory: the style 0x50010000 goes out as 0x0000
    // and then 0x5001.
    void dword(std::uint32_t value)
    {
        word(static_cast<std::uint16_t>(value & 0xFFFF));
        word(static_cast<std::uint16_t>(value >> 16));
    }
    // Writes a zero-terminated string in place. Null is written like an empty string, as a lone
    // zero word.
    void text(const char* utf8)
    {
        const std::wstring wide = win32::widenForDisplay(utf8 ? utf8 : "");
        for (wchar_t unit : wide)
            word(static_cast<std::uint16_t>(unit));
        word(0);
    }
    void alignToDword()
    {
        // The count is in 16-bit units, so an odd count is two bytes short of a DWORD boundary:
        // after 13 units (26 bytes) one zero brings it to 28 bytes. Each control record must start
        // on such a boundary, or the system reads its fields shifted.
        if (bytes_.size() % 2 != 0)
            word(0);
    }
    const std::vector<std::uint16_t>& words() const { return bytes_; }

private:
    std::vector<std::uint16_t> bytes_;  // 16-bit units; the base is DWORD-aligned
};

// Translates the portable kind and style flags into window style bits, and returns the window
// class through classAtom. styleChecked has no style bit, so dialogProcedure applies it by message
// once the control exists.
DWORD controlStyle(const DialogControl& control, std::uint16_t& classAtom)
{
    DWORD style = WS_CHILD;
    if (!(control.styles & styleHidden))
        style |= WS_VISIBLE;
    if (control.styles & styleDisabled)
        style |= WS_DISABLED;
    if (control.styles & styleGroup)
        style |= WS_GROUP;
    // A line break in the caption is enough to make a button, check box or radio button
    // multi-line: "Save\nall" gets BS_MULTILINE without the flag. Edits and static texts go by the
    // flag alone.
    const bool multiline = (control.styles & styleMultiline) ||
                           (control.text && std::strchr(control.text, '\n'));
    classAtom = 0x0080;  // button
    switch (control.kind) {
    case ControlKind::defaultButton:
        return style | WS_TABSTOP | BS_DEFPUSHBUTTON;
    case ControlKind::button:
        return style | WS_TABSTOP | BS_PUSHBUTTON | (multiline ? BS_MULTILINE : 0);
    case ControlKind::bitmapButton:
        return style | WS_TABSTOP | BS_PUSHBUTTON | BS_BITMAP;
    case ControlKind::checkBox:
        // The auto kind flips its own check mark before it reports the click, so the procedure's
        // command can read the new state with isControlChecked.
        return style | WS_TABSTOP | BS_AUTOCHECKBOX | (multiline ? BS_MULTILINE : 0);
    case ControlKind::radioButton:
        // One tab stop per radio group, on its first member.
        return style | ((control.styles & styleGroup) ? WS_TABSTOP : 0) | BS_AUTORADIOBUTTON |
               (multiline ? BS_MULTILINE : 0);
    case ControlKind::groupBox:
        return style | BS_GROUPBOX;
    case ControlKind::edit:
        classAtom = 0x0081;
        style |= WS_TABSTOP | WS_BORDER;
        if (control.styles & styleReadOnly)
            style |= ES_READONLY;
        if (control.styles & styleDigitsOnly)
            style |= ES_NUMBER;
        // A single-line field scrolls sideways; without ES_AUTOHSCROLL it would stop taking
        // characters once its width was full.
        style |= (control.styles & styleMultiline) ? ES_MULTILINE | ES_AUTOVSCROLL : ES_AUTOHSCROLL;
        return style;
    case ControlKind::staticText:
        classAtom = 0x0082;
        if (control.styles & styleCentred)
            return style | SS_CENTER;
        if (control.styles & styleRight)
            return style | SS_RIGHT;
        return style | ((control.styles & styleMultiline) ? SS_LEFT : SS_LEFTNOWORDWRAP);
    }
    return style;
}

// The system reads this by position, so the order and the size of each field are fixed, and one
// word too many or too few shifts everything after it. Expects a template that validTemplate
// accepted, so that the control count fits its 16-bit field.
std::vector<std::uint16_t> buildTemplate(const DialogTemplate& dialogTemplate)
{
    TemplateWriter out;
    out.word(1);       // version
    out.word(0xFFFF);  // extended template
    out.dword(0);      // help id
    out.dword(0);      // extended style
    // DS_SETFONT promises the four font fields written after the caption, so the flag and those
    // fields must stay together. DS_CENTER places the dialog, which is why its x and y are written
    // as zero. WS_VISIBLE is left out so that init can finish before the dialog shows.
    out.dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER);
    out.word(static_cast<std::uint16_t>(dialogTemplate.controls.size()));
    out.word(0);
    out.word(0);
    out.word(static_cast<std::uint16_t>(dialogTemplate.width));
    out.word(static_cast<std::uint16_t>(dialogTemplate.height));
    out.word(0);  // no menu
    out.word(0);  // the dialog class
    out.text(dialogTemplate.caption);
    out.word(static_cast<std::uint16_t>(dialogTemplate.fontPoints > 0 ? dialogTemplate.fontPoints : 8));
    out.word(FW_NORMAL);
    out.word(0);  // not italic, default character set
    out.text(dialogTemplate.fontName && *dialogTemplate.fontName ? dialogTemplate.fontName
                                                                 : "MS Sans Serif");
    for (const DialogControl& control : dialogTemplate.controls) {
        out.alignToDword();
        std::uint16_t classAtom = 0;
        const DWORD style = controlStyle(control, classAtom);
        out.dword(0);  // help id
        out.dword(0);  // extended style
        out.dword(style);
        // Going through an unsigned word keeps negative positions intact: -4 is written as 0xFFFC,
        // which the system reads as a signed 16-bit value.
        out.word(static_cast<std::uint16_t>(control.x));
        out.word(static_cast<std::uint16_t>(control.y));
        out.word(static_cast<std::uint16_t>(control.width));
        out.word(static_cast<std::uint16_t>(control.height));
        out.dword(static_cast<std::uint32_t>(control.id));
        // Marks the next word as a class atom; without it the system would read a class name
        // string here.
        out.word(0xFFFF);
        out.word(classAtom);
        out.text(control.kind == ControlKind::bitmapButton ? "" : control.text);
        out.word(0);  // no creation data
    }
    return out.words();
}

// Lets the dialogs handle what the last action queued, painting included.
void pumpMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // PeekMessageW has already taken the quit message off the queue. It is posted again so
        // that the loops further out see it and end as well, and pumping stops here so that this
        // loop does not swallow it a second time.
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        // Looked up for each message, because handling the previous one may have changed which
        // dialog is innermost. IsDialogMessageW carries out Tab, Enter and Escape; when it returns
        // true it has dispatched the message itself, and doing so again would handle it twice.
        HWND dialog = runningDialogs.empty() ? nullptr : runningDialogs.back();
        if (!dialog || !IsDialogMessageW(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Walks a copy because painting runs procedures that may create or destroy child windows and
    // so change the map. The count test skips windows destroyed since the copy was made.
    for (const auto& [window, child] : std::map<HWND, ChildState*>(liveChildren))
        if (liveChildren.count(window))
            UpdateWindow(window);
}

// Holds only the window handle and looks the dialog up again on every call, since any action may
// have ended it. Actions return false when the dialog has ended or the control cannot take them;
// the reading methods pass through to the public functions, so tests see what the program itself
// would see.
class ScreenUser final : public DialogUser {
public:
    explicit ScreenUser(HWND dialog) : dialog_(dialog) {}

    std::int32_t templateId() const override
    {
        const DialogState* state = liveDialog(wrap(dialog_));
        return state ? state->dialogTemplate->id : 0;
    }
    Window window() const override { return wrap(dialog_); }
    bool ended() const override
    {
        const DialogState* state = liveDialog(wrap(dialog_));
        return !state || state->ended;
    }
    std::int32_t result() const override
    {
        const DialogState* state = liveDialog(wrap(dialog_));
        return state ? state->result : 0;
    }

    bool focus(std::int32_t controlId) override
    {
        HWND control = actionable(controlId);
        if (!focusable(control))
            return false;
        SetFocus(control);
        pumpMessages();
        return true;
    }

    bool type(std::int32_t controlId, std::string_view text) override
    {
        HWND control = actionable(controlId);
        if (!typeable(control))
            return false;
        SetFocus(control);
        const std::wstring wide = win32::widenForDisplay(text);
        for (std::size_t index = 0; index < wide.size(); ++index) {
            // Looked up again for each character, because the one before may have led the
            // procedure to disable the field or end the dialog. The rest of the text is then
            // dropped, and the call still returns true since typing had begun.
            control = actionable(controlId);
            if (!typeable(control))
                break;
            const wchar_t unit = wide[index];
            // Skips what a digits-only field would refuse: typing "1a2" sends only 1 and 2.
            if ((styleOf(control) & ES_NUMBER) && !(unit >= L'0' && unit <= L'9'))
                continue;
            // The change notification for the last character may have moved the focus elsewhere.
            if (GetFocus() != control)
                SetFocus(control);
            if (unit >= 0xD800 && unit <= 0xDBFF && index + 1 < wide.size()) {
                // A character outside the basic plane goes in as one replacement.
                const wchar_t pair[3] = {unit, wide[index + 1], 0};
                // Steps over the second half of the pair, which has just been put in the string.
                // Sent as two WM_CHARs, the field would hold half a character for a moment and the
                // procedure would see it: U+1F600 is D83D followed by DE00.
                ++index;
                SendMessageW(control, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(pair));
            } else {
                SendMessageW(control, WM_CHAR, unit, 1);
            }
            pumpMessages();
        }
        return true;
    }

    bool replaceText(std::int32_t controlId, std::string_view text) override
    {
        HWND control = actionable(controlId);
        if (!typeable(control))
            return false;
        SetFocus(control);
        // Selects everything, so the first character that type sends replaces the old text.
        // Clearing needs its own path below, because with no characters to type the selection
        // would just stay.
        SendMessageW(control, EM_SETSEL, 0, -1);
        if (!text.empty())
            return type(controlId, text);
        // An already empty field is left alone, so the procedure gets no change notification for
        // nothing.
        if (GetWindowTextLengthW(control) > 0) {
            SendMessageW(control, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
            pumpMessages();
        }
        return true;
    }

    bool click(std::int32_t controlId) override
    {
        HWND control = actionable(controlId);
        if (!clickable(control))
            return false;
        // The focus moves first, as it does when a person clicks. BM_CLICK then runs the
        // procedure's command before SendMessageW returns; if that opens another modal dialog, the
        // inner one is driven and closed by its own driveMessage before control comes back here.
        SetFocus(control);
        SendMessageW(control, BM_CLICK, 0, 0);
        pumpMessages();
        return true;
    }

    bool close() override
    {
        if (ended())
            return false;
        // This only asks: it ends up in DialogProcedure::close, which an implementation may
        // override to keep the dialog open. True means the request was delivered, and ended()
        // tells whether it worked.
        SendMessageW(dialog_, WM_CLOSE, 0, 0);
        pumpMessages();
        return true;
    }

    void wait(std::int32_t milliseconds) override
    {
        // For a timer that falls due, WM_TIMER is posted and pumped at once, so the procedure has
        // run before the callback returns and may already have set or killed timers. The window is
        // tested first because an earlier timer may have closed its dialog.
        timers.advance(milliseconds, clockTime, setClockTime, [](const auto& due) {
            if (IsWindow(due.dialog)) {
                PostMessageW(due.dialog, WM_TIMER, static_cast<WPARAM>(due.id), 0);
                pumpMessages();
            }
        });
        pumpMessages();
    }

    std::string caption() const override { return windowCaption(wrap(dialog_)); }
    bool hasControl(std::int32_t controlId) const override
    {
        // Qualified because the member of the same name hides the free function; without it the
        // call would not reach the one that takes a dialog.
        return platform::hasControl(wrap(dialog_), controlId);
    }
    std::string text(std::int32_t controlId) const override
    {
        return controlText(wrap(dialog_), controlId);
    }
    bool enabled(std::int32_t controlId) const override
    {
        return isControlEnabled(wrap(dialog_), controlId);
    }
    bool visible(std::int32_t controlId) const override
    {
        return isControlVisible(wrap(dialog_), controlId);
    }
    bool checked(std::int32_t controlId) const override
    {
        return isControlChecked(wrap(dialog_), controlId);
    }
    std::int32_t focusedControl() const override { return keyboardFocus(wrap(dialog_)); }
    EditSelection selection(std::int32_t controlId) const override
    {
        return editSelection(wrap(dialog_), controlId);
    }
    std::optional<Colour> textColour(std::int32_t controlId) const override
    {
        return controlTextColour(wrap(dialog_), controlId);
    }
    Bitmap bitmap(std::int32_t controlId) const override
    {
        return controlBitmap(wrap(dialog_), controlId);
    }
    // Lists only windows made by this copy through createChildWindow, in the order of their
    // handles rather than the order of creation.
    std::vector<Window> childWindows() const override
    {
        std::vector<Window> children;
        for (const auto& [window, child] : liveChildren)
            if (child->parent == dialog_)
                children.push_back(wrap(window));
        return children;
    }
    std::vector<ControlView> controls() const override
    {
        std::vector<ControlView> views;
        if (!liveDialog(wrap(dialog_)))
            return views;
        // Sibling order is the order in which the template lists the controls. Windows from
        // createChildWindow are siblings too but are not controls, so they are skipped.
        for (HWND control = GetWindow(dialog_, GW_CHILD); control;
             control = GetWindow(control, GW_HWNDNEXT)) {
            if (liveChildren.count(control))
                continue;
            views.push_back({controlIdOf(control), kindOf(control), narrowText(windowText(control))});
        }
        return views;
    }

private:
    // Null once the dialog has ended, although its windows can still exist until the system's loop
    // removes them. Actions go through here; the reading methods do not, so a driver can still
    // read controls in that interval.
    HWND actionable(std::int32_t controlId) const
    {
        if (ended())
            return nullptr;
        return findControl(wrap(dialog_), controlId);
    }

    HWND dialog_;
};

// Nothing may be thrown through the system's dialog loop: an exception ends the dialog and is
// thrown again once the loop has returned.
template <typename Action>
void guarded(DialogState& state, Action action)
{
    // After the first failure nothing else of the dialog's code runs, so a later exception cannot
    // replace the one that will be reported.
    if (state.failure)
        return;
    try {
        action();
    } catch (...) {
        state.failure = std::current_exception();
        // Marked ended by hand because endDialog would record an ordinary result. The -1 is not
        // what the caller sees: runModalDialog throws the exception before it looks at the result.
        state.ended = true;
        state.result = -1;
        stopTimersOf(state.window);
        EndDialog(state.window, -1);
    }
}

// Runs the driver against a shown dialog and guarantees that the dialog ends afterwards. If the
// driver leaves it open, it is first asked to close, and if the procedure refuses it is ended with
// the cancel result. Without that last step a test would hang in the modal loop.
void driveDialog(HWND dialog)
{
    DialogDriver* driver = activeDriver();
    DialogState* state = liveDialog(wrap(dialog));
    if (!state)
        return;
    ScreenUser user(dialog);
    // The dialog loop shows the dialog once its queue is empty; the driver acts on it shown.
    if (!state->ended && !IsWindowVisible(dialog)) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        UpdateWindow(dialog);
        pumpMessages();
    }
    // Tested again because showing the dialog pumped messages, and one of them may have ended it.
    if (!state->ended && driver)
        driver->drive(user);
    if (!user.ended())
        user.close();
    if (!user.ended())
        endDialog(wrap(dialog), dialogResultCancel);
}

// Turns window messages into calls on the DialogProcedure. TRUE means handled and FALSE leaves the
// message to the dialog manager, except that the colour messages return a brush. Calls into the
// procedure go through guarded, so an exception cannot cross the system's code.
INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // DialogBoxParamW hands over the address of runModalDialog's state here. The entry in
        // liveDialogs must be made before anything else in this branch, as findControl and
        // whatever init calls look the dialog up there. Messages that come before this one find no
        // entry and return FALSE.
        auto* state = reinterpret_cast<DialogState*>(lParam);
        state->window = dialog;
        liveDialogs[dialog] = state;
        SetPropW(dialog, L"MaridexDialog", reinterpret_cast<HANDLE>(state));
        runningDialogs.push_back(dialog);
        // The initial check marks go in before init, so init can read and override them.
        for (const DialogControl& control : state->dialogTemplate->controls) {
            HWND item = findControl(wrap(dialog), control.id);
            if (item && (control.styles & styleChecked))
                SendMessageW(item, BM_SETCHECK, BST_CHECKED, 0);
        }
        guarded(*state, [&] { state->procedure->init(wrap(dialog)); });
        // Posted rather than called, so that the driver starts only after this message is
        // finished. The test of ended keeps a dialog that init has already ended from being
        // driven.
        if (activeDriver() && !state->ended)
            PostMessageW(dialog, driveMessage, 0, 0);
        // Init chose no focus: the first control that can take it gets it, caret where it is.
        if (!state->ended && keyboardFocus(wrap(dialog)) == noControlId) {
            for (HWND child = GetWindow(dialog, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                if (!liveChildren.count(child) && focusable(child)) {
                    SetFocus(child);
                    break;
                }
            }
        }
        // FALSE tells the dialog manager to leave the focus as it is. TRUE would have it move the
        // focus to its own choice of control, undoing what init or the loop above set.
        return FALSE;
    }
    DialogState* state = liveDialog(wrap(dialog));
    if (!state)
        return FALSE;
    switch (message) {
    case driveMessage:
        guarded(*state, [&] { driveDialog(dialog); });
        return TRUE;
    case WM_COMMAND: {
        const auto id = static_cast<std::int32_t>(LOWORD(wParam));
        const UINT code = HIWORD(wParam);
        HWND control = reinterpret_cast<HWND>(lParam);
        guarded(*state, [&] {
            // Without a control handle only the cancel id means anything; any other id, IDOK
            // included, is dropped.
            if (!control) {
                // Escape when the dialog has no button of that id.
                if (id == IDCANCEL && !state->ended)
                    state->procedure->close(wrap(dialog));
            } else if (kindOf(control) == ControlKind::edit) {
                // Edits also notify about focus, scrolling and the like, and their codes must not
                // be mistaken for clicks, so edits are sorted out by kind before BN_CLICKED is
                // compared.
                if (code == EN_CHANGE)
                    state->procedure->command(wrap(dialog), id, Notification::editChanged);
            } else if (code == BN_CLICKED) {
                state->procedure->command(wrap(dialog), id, Notification::clicked);
            }
        });
        return TRUE;
    }
    case WM_TIMER: {
        const auto id = static_cast<std::int32_t>(wParam);
        // Timers fire once. The system timer and the record are both removed before the procedure
        // is called, so the procedure can set the same id again; removing them afterwards would
        // kill the new timer.
        KillTimer(dialog, wParam);
        timers.stop(dialog, id);
        if (!state->ended)
            guarded(*state, [&] { state->procedure->timer(wrap(dialog), id); });
        return TRUE;
    }
    case WM_CLOSE:
        if (!state->ended)
            guarded(*state, [&] { state->procedure->close(wrap(dialog)); });
        return TRUE;
    case WM_NCDESTROY:
        RemovePropW(dialog, L"MaridexDialog");
        return FALSE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT: {
        // Read-only and disabled edits ask through WM_CTLCOLORSTATIC, which is why they get the
        // button face background and not the window one. A control without an id or without a
        // colour of its own keeps the system's colours.
        const std::int32_t id = controlIdOf(reinterpret_cast<HWND>(lParam));
        const auto colour = state->colours.find(id);
        if (id == noControlId || colour == state->colours.end())
            return FALSE;
        HDC context = reinterpret_cast<HDC>(wParam);
        SetTextColor(context, RGB(colour->second.red, colour->second.green, colour->second.blue));
        const bool face = message == WM_CTLCOLORSTATIC;
        // The text background has to match the returned brush, or the letters would stand in boxes
        // of another colour. The brush belongs to the system and must not be deleted.
        SetBkColor(context, GetSysColor(face ? COLOR_BTNFACE : COLOR_WINDOW));
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(face ? COLOR_BTNFACE : COLOR_WINDOW));
    }
    default:
        return FALSE;
    }
}

// Painting goes into the window's own DIB, then onto the screen.
class BufferPainter final : public Painter {
public:
    explicit BufferPainter(ChildState& child) : child_(child) {}

    std::int32_t width() const override { return child_.width; }
    std::int32_t height() const override { return child_.height; }

    // Crops and never scales. A 100 by 80 bitmap drawn at (-10, 5) with size 200 by 50 into a 64
    // by 64 window gives left 0, top 5, right 64 and bottom 55, so 64 by 50 pixels are copied,
    // starting at (10, 0) in the bitmap.
    void drawBitmap(Bitmap bitmap, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height) override
    {
        BITMAP facts{};
        if (!liveBitmap(bitmap, &facts) || width <= 0 || height <= 0 || !child_.memory)
            return;
        // The sums are done in 64 bits, so a position near the end of the 32-bit range plus a
        // width cannot wrap round and pass the clipping.
        const std::int64_t copyWidth = std::min<std::int64_t>(width, facts.bmWidth);
        const std::int64_t copyHeight = std::min<std::int64_t>(height, facts.bmHeight);
        const std::int64_t left = std::max<std::int64_t>(x, 0);
        const std::int64_t top = std::max<std::int64_t>(y, 0);
        const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + copyWidth, child_.width);
        const std::int64_t bottom =
            std::min<std::int64_t>(std::int64_t{y} + copyHeight, child_.height);
        if (left >= right || top >= bottom)
            return;
        HDC source = CreateCompatibleDC(child_.memory);
        if (!source)
            return;
        const HGDIOBJ previous = SelectObject(source, bitmapHandle(bitmap));
        BitBlt(child_.memory, static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
               static_cast<int>(bottom - top), source, static_cast<int>(left - x), static_cast<int>(top - y),
               SRCCOPY);
        SelectObject(source, previous);
        DeleteDC(source);
        // GDI may hold drawing back in a batch. windowPicture reads the buffer's bytes directly,
        // so the drawing has to be finished before anyone looks.
        GdiFlush();
        child_.drawn = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                        static_cast<std::int32_t>(right - left),
                        static_cast<std::int32_t>(bottom - top)};
    }

private:
    ChildState& child_;
};

void fillBuffer(ChildState& child, HBRUSH brush)
{
    if (!child.memory)
        return;
    RECT all = {0, 0, child.width, child.height};
    FillRect(child.memory, &all, brush);
    GdiFlush();
}

// GDI will not delete a bitmap that is still selected into a context, so the original one goes
// back first, then the context is deleted, then the buffer. The caller must already have taken the
// entry out of liveChildren.
void releaseChild(ChildState* child)
{
    if (child->memory) {
        SelectObject(child->memory, child->previous);
        DeleteDC(child->memory);
    }
    if (child->buffer)
        DeleteObject(child->buffer);
    delete child;
}

// Window procedure of the classes registered below. Messages sent while CreateWindowExW is still
// running find no ChildState yet and fall through to DefWindowProcW, as does each message that is
// not answered here.
LRESULT CALLBACK childProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto found = liveChildren.find(window);
    ChildState* child = found != liveChildren.end() ? found->second : nullptr;
    switch (message) {
    case WM_ERASEBKGND:
        if (!child)
            break;
        // Erases the buffer, not the screen; WM_PAINT copies the result over later, which avoids
        // flicker. The 1 says the background is done.
        fillBuffer(*child, reinterpret_cast<HBRUSH>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND)));
        child->drawn = {0, 0, 0, 0};
        return 1;
    case WM_PAINT: {
        if (!child)
            break;
        PAINTSTRUCT paint;
        // BeginPaint sends WM_ERASEBKGND first when an erase is due, so the buffer is filled
        // before the paint procedure draws. It also marks the area as painted, without which the
        // system would go on asking for WM_PAINT.
        HDC screen = BeginPaint(window, &paint);
        child->drawn = {0, 0, 0, 0};
        if (child->paint) {
            BufferPainter painter(*child);
            child->paint(child->context, wrap(window), painter);
        }
        if (child->memory)
            BitBlt(screen, 0, 0, child->width, child->height, child->memory, 0, 0, SRCCOPY);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (!child || !child->memory)
            break;
        BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, child->width, child->height, child->memory, 0,
               0, SRCCOPY);
        return 0;
    case WM_NCDESTROY:
        // The last message a window gets, whether destroyWindow removed it or its dialog went
        // away. The entry is erased before the state is freed, so no lookup can return a dangling
        // pointer, and the default procedure still runs afterwards for its own cleanup.
        if (child) {
            liveChildren.erase(window);
            releaseChild(child);
        }
        break;
    default:
        // Another copy's windowPicture; nothing is thrown back into it.
        if (message == pictureMessage() && child && lParam) {
            // lParam is the address of the asker's WindowPicture. It is usable as it stands
            // because windowPicture only sends this message to windows of its own thread.
            try {
                *reinterpret_cast<WindowPicture*>(lParam) = windowPicture(wrap(window));
                return 1;
            } catch (...) {
                return 0;
            }
        }
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Builds the list the system dialog expects: label and pattern in turn, each closed by a zero,
// with one more zero at the end. "Images" with "*.png" becomes Images\0*.png\0\0.
std::wstring filterText(const std::vector<FileFilter>& filters)
{
    std::wstring text;
    for (const FileFilter& filter : filters) {
        text += win32::widenForDisplay(filter.label);
        text += L'\0';
        text += win32::widenForDisplay(filter.pattern);
        text += L'\0';
    }
    text += L'\0';
    return text;
}

// Whether `path` meets the options, as the system dialog would have checked them.
bool meetsOptions(const std::wstring& path, std::uint32_t options)
{
    if (options & openFilePathMustExist) {
        const std::size_t slash = path.find_last_of(L"\\/");
        if (slash != std::wstring::npos) {
            std::wstring folder = path.substr(0, slash);
            // Cutting at the slash turns "C:\a.txt" into "C:", which means the current folder of
            // that drive and not its root, and "\a.txt" into an empty string. Adding the backslash
            // names the root in both cases. A path without any slash skips the folder test.
            if (folder.empty() || folder.back() == L':')
                folder += L'\\';
            const DWORD attributes = GetFileAttributesW(folder.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                return false;
        }
    }
    if ((options & openFileFileMustExist) &&
        GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    return true;
}

}  // namespace

namespace win32 {

bool dialogDriverRegistered()
{
    return activeDriver() != nullptr;
}

DialogDriver* activeDialogDriver()
{
    return activeDriver();
}

}  // namespace win32

// The default answer to the close button and to Escape. An implementation that overrides it
// decides for itself whether to call endDialog.
void DialogProcedure::close(Window dialog)
{
    endDialog(dialog, dialogResultCancel);
}

// Blocks until the dialog ends and returns the result given to endDialog. It returns -1 when the
// template is refused or the dialog could not be created, and throws again what the procedure or
// the driver threw. The template and the procedure are held by pointer, so both must stay alive
// for the whole call.
std::int32_t runModalDialog(const DialogTemplate& dialogTemplate, Window owner,
                            DialogProcedure& procedure)
{
    if (!validTemplate(dialogTemplate))
        return -1;
    // The template lives in the module whose resources hold its dialog.
    HINSTANCE module = reinterpret_cast<HINSTANCE>(moduleContaining(&dialogTemplate));
    if (!module)
        module = GetModuleHandleW(nullptr);
    HWND ownerWindow = handle(owner);
    // A handle that is no longer a window is dropped, so the dialog opens without an owner instead
    // of failing.
    if (ownerWindow && !IsWindow(ownerWindow))
        ownerWindow = nullptr;

    DialogState state;
    state.dialogTemplate = &dialogTemplate;
    state.procedure = &procedure;
    // The dialog's records go whatever the procedure or the driver throws.
    struct Cleanup {
        DialogState& state;
        ~Cleanup()
        {
            // The window is still null if the system never got as far as WM_INITDIALOG, and then
            // nothing was recorded that needs removing.
            if (!state.window)
                return;
            std::erase(runningDialogs, state.window);
            stopTimersOf(state.window);
            // The entry goes before DestroyWindow, so messages sent during the destruction find no
            // dialog and cannot reach the procedure.
            liveDialogs.erase(state.window);
            if (IsWindow(state.window)) {
                RemovePropW(state.window, L"MaridexDialog");
                DestroyWindow(state.window);
            }
        }
    } cleanup{state};

    INT_PTR result = -1;
    const LPARAM parameter = reinterpret_cast<LPARAM>(&state);
    if (FindResourceW(module, MAKEINTRESOURCEW(dialogTemplate.id), MAKEINTRESOURCEW(5))) {
        result = DialogBoxParamW(module, MAKEINTRESOURCEW(dialogTemplate.id), ownerWindow,
                                 dialogProcedure, parameter);
    } else {
        const std::vector<std::uint16_t> words = buildTemplate(dialogTemplate);
        // DialogBoxIndirectParamW wants the template DWORD-aligned.
        std::vector<DWORD> aligned((words.size() + 1) / 2, 0);
        // The vector was rounded up to whole DWORDs: 7 words take 4 of them, and the unused half
        // of the last stays zero.
        std::memcpy(aligned.data(), words.data(), words.size() * sizeof(std::uint16_t));
        result = DialogBoxIndirectParamW(module, reinterpret_cast<LPCDLGTEMPLATEW>(aligned.data()),
                                         ownerWindow, dialogProcedure, parameter);
    }
    if (state.failure)
        std::rethrow_exception(state.failure);
    if (result == -1 || !state.window)
        return -1;
    return state.ended ? state.result : static_cast<std::int32_t>(result);
}

// Only the first call counts; later ones change neither the result nor anything else. The window
// is not gone on return: the system's loop removes it once the current message has been handled,
// so its controls can still be read until then.
void endDialog(Window dialog, std::int32_t result)
{
    DialogState* state = liveDialog(dialog);
    if (!state || state->ended)
        return;
    state->ended = true;
    state->result = result;
    stopTimersOf(handle(dialog));
    EndDialog(handle(dialog), result);
}

// While a dialog of this copy runs, the innermost one is returned even if another window is active
// at the moment.
Window activeWindow()
{
    if (!runningDialogs.empty())
        return wrap(runningDialogs.back());
    return wrap(GetActiveWindow());
}

void setWindowCaption(Window window, std::string_view caption)
{
    if (IsWindow(handle(window)) && window)
        SetWindowTextW(handle(window), win32::widenForDisplay(caption).c_str());
}

std::string windowCaption(Window window)
{
    if (!window || !IsWindow(handle(window)))
        return std::string();
    return narrowText(windowText(handle(window)));
}

bool hasControl(Window dialog, std::int32_t controlId)
{
    return findControl(dialog, controlId) != nullptr;
}

void setControlText(Window dialog, std::int32_t controlId, std::string_view text)
{
    if (HWND control = findControl(dialog, controlId))
        SetWindowTextW(control, win32::widenForDisplay(text).c_str());
}

std::string controlText(Window dialog, std::int32_t controlId)
{
    HWND control = findControl(dialog, controlId);
    return control ? narrowText(windowText(control)) : std::string();
}

// For bytes in the system's own 8-bit code page rather than UTF-8. The first conversion only
// counts the units and the second fills the string. Empty input, input too long for the call's int
// length and a failed conversion all leave the control with empty text.
void setControlText8Bit(Window dialog, std::int32_t controlId, std::string_view bytes)
{
    HWND control = findControl(dialog, controlId);
    if (!control)
        return;
    std::wstring wide;
    if (!bytes.empty() && bytes.size() < static_cast<std::size_t>(INT_MAX / 2)) {
        const int length = static_cast<int>(bytes.size());
        const int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
        if (units > 0) {
            wide.resize(static_cast<std::size_t>(units));
            MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, wide.data(), units);
        }
    }
    SetWindowTextW(control, wide.c_str());
}

void setControlEnabled(Window dialog, std::int32_t controlId, bool enabled)
{
    if (HWND control = findControl(dialog, controlId))
        EnableWindow(control, enabled ? TRUE : FALSE);
}

bool isControlEnabled(Window dialog, std::int32_t controlId)
{
    HWND control = findControl(dialog, controlId);
    return control && IsWindowEnabled(control);
}

// SW_SHOWNA shows the control without activating it, so making a control visible does not disturb
// the focus.
void setControlVisible(Window dialog, std::int32_t controlId, bool visible)
{
    if (HWND control = findControl(dialog, controlId))
        ShowWindow(control, visible ? SW_SHOWNA : SW_HIDE);
}

bool isControlVisible(Window dialog, std::int32_t controlId)
{
    HWND control = findControl(dialog, controlId);
    return control && visibleStyle(control);
}

// Setting the mark by message sends no click notification, so the procedure's command is not
// called. Other radio buttons of the group keep their marks; checkRadioButton is the call that
// clears them.
void setControlChecked(Window dialog, std::int32_t controlId, bool checked)
{
    if (HWND control = findControl(dialog, controlId))
        SendMessageW(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool isControlChecked(Window dialog, std::int32_t controlId)
{
    HWND control = findControl(dialog, controlId);
    return control && SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Checks one radio button and clears the others in its group. With A, B and C where only A has
// WS_GROUP, followed by D with WS_GROUP, checking C walks back to A and forward to D, and so
// clears A and B.
void checkRadioButton(Window dialog, std::int32_t controlId)
{
    HWND target = findControl(dialog, controlId);
    if (!target)
        return;
    // The group runs from the last control with WS_GROUP at or before this one up to the next
    // control with WS_GROUP, in the dialog's child order.
    std::vector<HWND> children;
    for (HWND child = GetWindow(handle(dialog), GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT))
        if (!liveChildren.count(child))
            children.push_back(child);
    const auto at = std::find(children.begin(), children.end(), target);
    if (at == children.end())
        return;
    auto first = at;
    // If no earlier control starts a group, the walk stops at the dialog's first control.
    while (first != children.begin() && !(styleOf(*first) & WS_GROUP))
        --first;
    auto last = at + 1;
    while (last != children.end() && !(styleOf(*last) & WS_GROUP))
        ++last;
    for (auto member = first; member != last; ++member)
        if (*member != target && kindOf(*member) == ControlKind::radioButton)
            SendMessageW(*member, BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageW(target, BM_SETCHECK, BST_CHECKED, 0);
}

void setKeyboardFocus(Window dialog, std::int32_t controlId)
{
    if (!liveDialog(dialog))
        return;
    if (controlId == noControlId) {
        // noControlId takes the focus away from the controls by giving it to the dialog itself. If
        // the focus is outside this dialog, it stays where it is.
        if (IsChild(handle(dialog), GetFocus()))
            SetFocus(handle(dialog));
        return;
    }
    HWND control = findControl(dialog, controlId);
    if (focusable(control))
        SetFocus(control);
}

std::int32_t keyboardFocus(Window dialog)
{
    if (!liveDialog(dialog))
        return noControlId;
    HWND focus = GetFocus();
    if (!focus || !IsChild(handle(dialog), focus))
        return noControlId;
    // The focus may sit in a window inside a control, so this climbs to the dialog's direct child,
    // which carries the id. It stops for certain because IsChild has shown that the dialog is
    // among the ancestors.
    while (GetParent(focus) != handle(dialog))
        focus = GetParent(focus);
    return liveChildren.count(focus) ? noControlId : controlIdOf(focus);
}

void setEditSelection(Window dialog, std::int32_t controlId, std::int32_t start, std::int32_t end)
{
    HWND control = findControl(dialog, controlId);
    if (!control)
        return;
    const int length = GetWindowTextLengthW(control);
    // A negative position or one past the text means the end. In a field of 10 units, 3 and -1
    // select from 3 to 10, while -1 and -1 put the caret at the end. Passed on unchanged, a start
    // of -1 would mean "no selection" to the control.
    auto clamp = [length](std::int32_t value) { return value < 0 || value > length ? length : value; };
    SendMessageW(control, EM_SETSEL, static_cast<WPARAM>(clamp(start)), clamp(end));
}

EditSelection editSelection(Window dialog, std::int32_t controlId)
{
    HWND control = findControl(dialog, controlId);
    if (!control)
        return {0, 0};
    DWORD start = 0;
    DWORD end = 0;
    // The positions are taken through the two pointers because the message's return value has room
    // for only 16 bits of each.
    SendMessageW(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    return {static_cast<std::int32_t>(std::min(start, end)),
            static_cast<std::int32_t>(std::max(start, end))};
}

void setControlTextColour(Window dialog, std::int32_t controlId, std::optional<Colour> colour)
{
    DialogState* state = liveDialog(dialog);
    HWND control = findControl(dialog, controlId);
    if (!state || !control)
        return;
    if (colour)
        state->colours[controlId] = *colour;
    else
        state->colours.erase(controlId);
    // The map alone changes nothing on screen. The redraw makes the control ask for its colours
    // again, and dialogProcedure then finds the new entry, or none.
    InvalidateRect(control, nullptr, TRUE);
}

std::optional<Colour> controlTextColour(Window dialog, std::int32_t controlId)
{
    DialogState* state = liveDialog(dialog);
    if (!state || !findControl(dialog, controlId))
        return std::nullopt;
    const auto found = state->colours.find(controlId);
    return found != state->colours.end() ? std::optional<Colour>(found->second) : std::nullopt;
}

// Shows a bitmap on a control without taking ownership: the caller must keep it alive while it is
// shown and destroy it afterwards. A handle that is not a live 24-bit bitmap is treated as null,
// which removes the picture.
void setControlBitmap(Window dialog, std::int32_t controlId, Bitmap bitmap)
{
    DialogState* state = liveDialog(dialog);
    HWND control = findControl(dialog, controlId);
    if (!state || !control)
        return;
    if (bitmap && !liveBitmap(bitmap))
        bitmap = nullptr;
    // The button shows a bitmap only with BS_BITMAP, whatever its template said.
    if (bitmap && !(styleOf(control) & BS_BITMAP))
        SetWindowLongW(control, GWL_STYLE, styleOf(control) | BS_BITMAP);
    state->bitmaps[controlId] = bitmap;
    SendMessageW(control, BM_SETIMAGE, IMAGE_BITMAP,
                 reinterpret_cast<LPARAM>(bitmapHandle(bitmap)));
}

Bitmap controlBitmap(Window dialog, std::int32_t controlId)
{
    DialogState* state = liveDialog(dialog);
    if (!state || !findControl(dialog, controlId))
        return nullptr;
    const auto found = state->bitmaps.find(controlId);
    // Tested again on reading, since the caller may have destroyed the bitmap after setting it.
    return found != state->bitmaps.end() && liveBitmap(found->second) ? found->second
                                                                              : nullptr;
}

Rect controlRect(Window dialog, std::int32_t controlId)
{
    HWND control = findControl(dialog, controlId);
    RECT place{};
    if (!control || !GetWindowRect(control, &place))
        return {0, 0, 0, 0};
    // Converts both corners from screen to dialog coordinates in one call. With the dialog's
    // client area at (100, 200), a control from (110, 230) to (185, 253) gives {10, 30, 75, 23}.
    MapWindowPoints(nullptr, handle(dialog), reinterpret_cast<POINT*>(&place), 2);
    return {place.left, place.top, place.right - place.left, place.bottom - place.top};
}

Rect dialogUnitsToPixels(Window dialog, Rect units)
{
    // Position and size each mapped on their own, as the dialog manager places controls.
    RECT place = {units.x, units.y, units.width, units.height};
    if (!liveDialog(dialog) || !MapDialogRect(handle(dialog), &place))
        return {0, 0, 0, 0};
    // right and bottom hold the scaled width and height, not edges. With base units of 6 by 13
    // pixels, {8, 16, 40, 16} becomes {12, 26, 60, 26}.
    return {place.left, place.top, place.right, place.bottom};
}

TextExtent textExtent(Window dialog, std::string_view text, std::int32_t wrapWidth)
{
    if (!liveDialog(dialog))
        return {0, 0};
    HWND window = handle(dialog);
    HDC context = GetDC(window);
    if (!context)
        return {0, 0};
    const auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    // A fresh context carries the system's default font, so the dialog's own font has to be
    // selected or the size would not match what the controls show. It is put back before the
    // context is released.
    HGDIOBJ previous = font ? SelectObject(context, font) : nullptr;
    const std::wstring wide = win32::widenForDisplay(text);
    RECT area = {0, 0, std::max<std::int32_t>(wrapWidth, 0), 0};
    // DT_CALCRECT measures without drawing, and DT_NOPREFIX counts an ampersand as a character of
    // its own. Without a positive wrapWidth only the line breaks in the text start new lines.
    UINT format = DT_CALCRECT | DT_LEFT | DT_TOP | DT_NOPREFIX;
    if (wrapWidth > 0)
        format |= DT_WORDBREAK;
    TextExtent extent{0, 0};
    if (!wide.empty() && DrawTextW(context, wide.c_str(), static_cast<int>(wide.size()), &area, format) != 0)
        extent = {area.right - area.left, area.bottom - area.top};
    if (previous)
        SelectObject(context, previous);
    ReleaseDC(window, context);
    return extent;
}

bool setTimer(Window dialog, std::int32_t timerId, std::int32_t milliseconds)
{
    DialogState* state = liveDialog(dialog);
    if (!state || state->ended)
        return false;
    // Starting a timer under an id that is running replaces it, so the old one must be removed
    // from both the system and the records first.
    killTimer(dialog, timerId);
    const std::int32_t delay = std::max<std::int32_t>(milliseconds, 0);
    // With a driver the time is the driver's; otherwise the system's timer ticks.
    if (!activeDriver() &&
        !SetTimer(handle(dialog), static_cast<UINT_PTR>(timerId), static_cast<UINT>(delay), nullptr))
        return false;
    // Recorded for system timers too, as stopTimersOf finds what to kill through these records. At
    // clock 500 a delay of 250 falls due at 750.
    timers.start(handle(dialog), timerId, clockTime() + delay);
    return true;
}

void killTimer(Window dialog, std::int32_t timerId)
{
    HWND window = handle(dialog);
    // A null or destroyed window must not reach KillTimer, which takes a null handle to mean a
    // timer that belongs to no window. The record is dropped either way.
    if (IsWindow(window))
        KillTimer(window, static_cast<UINT_PTR>(timerId));
    timers.stop(window, timerId);
}

// Returns the chosen path, or nothing for a cancel, an error or an unusable answer, without
// telling them apart. With a driver no dialog is shown; its answer is held to the same length
// limit and options, so a test cannot choose what a person could not.
std::optional<std::string> chooseOpenFile(const OpenFileRequest& request)
{
    // Less than two units leaves no room for one character and its terminating zero. By the same
    // count a limit of 260 admits paths of up to 259 units.
    if (request.maxPathUnits < 2)
        return std::nullopt;
    const auto capacity = static_cast<std::size_t>(request.maxPathUnits);
    std::wstring chosen;
    if (DialogDriver* driver = activeDriver()) {
        std::optional<std::string> answer = driver->chooseFile(request);
        if (!answer || answer->empty() || answer->find('\0') != std::string::npos)
            return std::nullopt;
        std::optional<std::wstring> wide = win32::widen(*answer);
        // The buffer holds maxPathUnits units with the terminating zero.
        if (!wide || wide->size() >= capacity)
            return std::nullopt;
        chosen = std::move(*wide);
        if (!meetsOptions(chosen, request.options))
            return std::nullopt;
    } else {
        std::vector<wchar_t> buffer(capacity, L'\0');
        const std::optional<std::wstring> initial = win32::widen(request.initialPath);
        // An initial path that does not fit or contains a zero is left out as a whole, and the
        // dialog opens with an empty name.
        if (initial && initial->size() < capacity && initial->find(L'\0') == std::wstring::npos)
            std::copy(initial->begin(), initial->end(), buffer.begin());
        const std::wstring filters = filterText(request.filters);
        const std::wstring title = win32::widenForDisplay(request.title);
        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        HWND owner = handle(request.owner);
        dialog.hwndOwner = owner && IsWindow(owner) ? owner : nullptr;
        // The structure only points at filters, title and buffer, so these locals must outlive the
        // call to GetOpenFileNameW.
        dialog.lpstrFilter = request.filters.empty() ? nullptr : filters.c_str();
        // The system counts filters from 1 and the request from 0.
        dialog.nFilterIndex = static_cast<DWORD>(request.selectedFilter) + 1;
        dialog.lpstrFile = buffer.data();
        dialog.nMaxFile = static_cast<DWORD>(capacity);
        dialog.lpstrTitle = title.c_str();
        dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
        if (request.options & openFilePathMustExist)
            dialog.Flags |= OFN_PATHMUSTEXIST;
        if (request.options & openFileFileMustExist)
            dialog.Flags |= OFN_FILEMUSTEXIST;
        if (request.options & openFileHideReadOnly)
            dialog.Flags |= OFN_HIDEREADONLY;
        if (!GetOpenFileNameW(&dialog))
            return std::nullopt;
        buffer.back() = L'\0';
        chosen.assign(buffer.data());
        if (chosen.empty())
            return std::nullopt;
    }
    return win32::narrow(chosen);
}

// Copies the caller's rows, top row first, into a new bitmap and returns a handle that the caller
// releases with destroyBitmap. rowBytes is the distance between source rows and may include
// padding, but must cover three bytes per pixel. Null means that the arguments were out of range
// or that the system refused.
Bitmap createBitmap(std::int32_t width, std::int32_t height, const std::uint8_t* pixels,
                    std::size_t rowBytes)
{
    if (!pixels || width <= 0 || height <= 0 || width > bitmapSideLimit ||
        height > bitmapSideLimit || rowBytes < static_cast<std::size_t>(width) * 3)
        return nullptr;
    BITMAPINFO info = topDownInfo(width, height);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section || !bits) {
        if (section)
            DeleteObject(section);
        return nullptr;
    }
    const std::size_t packed = static_cast<std::size_t>(width) * 3;
    // Rounds up to the four-byte rows a DIB uses: a width of 5 gives 15 bytes of pixels and a
    // stride of 16. Source and target can differ in stride, hence the copy row by row.
    const std::size_t stride = (packed + 3) & ~std::size_t{3};
    auto* target = static_cast<std::uint8_t*>(bits);
    for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row)
        std::memcpy(target + row * stride, pixels + row * rowBytes, packed);
    GdiFlush();
    return reinterpret_cast<Bitmap>(section);
}

void destroyBitmap(Bitmap bitmap)
{
    if (liveBitmap(bitmap))
        DeleteObject(bitmapHandle(bitmap));
}

BitmapPixels bitmapPixels(Bitmap bitmap)
{
    BITMAP facts{};
    if (!liveBitmap(bitmap, &facts))
        return {};
    GdiFlush();
    // The system copies the rows out top down, each padded to four bytes.
    BITMAPINFO info = topDownInfo(facts.bmWidth, facts.bmHeight);
    const std::size_t packed = static_cast<std::size_t>(facts.bmWidth) * 3;
    const std::size_t stride = (packed + 3) & ~std::size_t{3};
    const auto rows = static_cast<std::size_t>(facts.bmHeight);
    std::vector<std::uint8_t> padded(stride * rows);
    HDC screen = GetDC(nullptr);
    const int got = screen ? GetDIBits(screen, bitmapHandle(bitmap), 0, static_cast<UINT>(facts.bmHeight),
                                       padded.data(), &info, DIB_RGB_COLORS)
                           : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    // Fewer rows than asked for counts as a failure, so a caller gets the whole picture or an
    // empty one.
    if (got != facts.bmHeight)
        return {};
    BitmapPixels result{facts.bmWidth, facts.bmHeight, {}};
    result.pixels.resize(packed * rows);
    // Drops the padding, so rows in the result follow one another directly: width 5 with 3 rows
    // shrinks from 48 bytes to 45.
    for (std::size_t row = 0; row < rows; ++row)
        std::memcpy(result.pixels.data() + row * packed, padded.data() + row * stride, packed);
    return result;
}

// Makes a class known under a name that createChildWindow can use later. Null or empty names, and
// names that cannot be converted, are refused.
bool registerWindowClass(const WindowClass& windowClass)
{
    if (!windowClass.name || !*windowClass.name)
        return false;
    const std::optional<std::wstring> name = win32::widen(windowClass.name);
    if (!name)
        return false;
    auto module = reinterpret_cast<HINSTANCE>(windowClass.module);
    if (!module)
        module = GetModuleHandleW(nullptr);
    WNDCLASSEXW description{};
    description.cbSize = sizeof description;
    description.lpfnWndProc = childProcedure;
    description.hInstance = module;
    description.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    description.lpszClassName = name->c_str();
    // A class that already exists is accepted, so registering twice succeeds and the entry below
    // takes over the new paint procedure.
    if (!RegisterClassExW(&description) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    windowClasses[*name] = {module, windowClass.paint};
    return true;
}

// Creates a painted child window inside a running dialog of this copy. Null means a parent that is
// not live, an unregistered class, a size out of range or a refusal by the system. context is
// handed back to the paint procedure as it is and is not freed here.
Window createChildWindow(Window parent, const char* className, Rect place, bool bordered,
                         void* context)
{
    if (!liveDialog(parent) || !className)
        return nullptr;
    const std::optional<std::wstring> name = win32::widen(className);
    if (!name)
        return nullptr;
    const auto found = windowClasses.find(*name);
    if (found == windowClasses.end() || place.width < 0 || place.height < 0 ||
        place.width > bitmapSideLimit || place.height > bitmapSideLimit)
        return nullptr;
    // The client area is `place`; a border goes round it, as on every platform.
    const DWORD style = WS_CHILD | WS_VISIBLE | (bordered ? WS_BORDER : 0);
    RECT frame = {place.x, place.y, place.x + place.width, place.y + place.height};
    // Grows the frame outwards by the border, so the client area keeps its place: {10, 10, 50, 40}
    // with a one-pixel border becomes a window from (9, 9) to (61, 51).
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    HWND window = CreateWindowExW(0, name->c_str(), nullptr, style, frame.left, frame.top,
                                  frame.right - frame.left, frame.bottom - frame.top,
                                  handle(parent), nullptr, found->second.module, nullptr);
    if (!window)
        return nullptr;
    auto* child = new ChildState;
    child->window = window;
    child->parent = handle(parent);
    child->paint = found->second.paint;
    child->context = context;
    RECT client{};
    GetClientRect(window, &client);
    child->width = std::max<std::int32_t>(client.right - client.left, 0);
    child->height = std::max<std::int32_t>(client.bottom - client.top, 0);
    // An empty client area gets no buffer, as a DIB section cannot have a zero side.
    if (child->width > 0 && child->height > 0) {
        BITMAPINFO info = topDownInfo(child->width, child->height);
        void* bits = nullptr;
        child->buffer = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        child->memory = child->buffer ? CreateCompatibleDC(nullptr) : nullptr;
        if (child->memory) {
            // The old bitmap is kept for releaseChild, which has to select it back before
            // deleting.
            child->previous = SelectObject(child->memory, child->buffer);
            child->bits = static_cast<std::uint8_t*>(bits);
        }
    }
    // From here on childProcedure finds the state. Messages sent during creation went to the
    // default procedure, so the buffer is filled by hand and the whole window is marked for
    // repainting.
    liveChildren[window] = child;
    fillBuffer(*child, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    InvalidateRect(window, nullptr, TRUE);
    return wrap(window);
}

void destroyWindow(Window window)
{
    // Frees nothing itself: DestroyWindow sends WM_NCDESTROY, and childProcedure releases the
    // state there. Windows of another copy are left alone.
    if (liveChild(window))
        DestroyWindow(handle(window));
}

// Without eraseBackground the buffer keeps its last picture, and the paint procedure draws on top
// of it.
void invalidateWindow(Window window, bool eraseBackground)
{
    if (liveChild(window))
        InvalidateRect(handle(window), nullptr, eraseBackground ? TRUE : FALSE);
}

WindowPicture windowPicture(Window window)
{
    ChildState* child = liveChild(window);
    if (!child) {
        // A child window that another module's copy made (a plug-in's) answers for itself.
        WindowPicture picture;
        HWND other = handle(window);
        // The message carries an address, which means something only inside this process, and the
        // thread test makes sure of that. A window that does not know the message leaves the
        // picture empty.
        if (other && IsWindow(other) && GetWindowThreadProcessId(other, nullptr) == GetCurrentThreadId())
            SendMessageW(other, pictureMessage(), 0, reinterpret_cast<LPARAM>(&picture));
        return picture;
    }
    // Carries out a pending paint first, so the picture and its drawn rectangle show the current
    // state and not the one before the last invalidation.
    if (GetUpdateRect(child->window, nullptr, FALSE))
        UpdateWindow(child->window);
    WindowPicture picture;
    picture.width = child->width;
    picture.height = child->height;
    picture.drawn = child->drawn;
    // Without a buffer the size is still reported, with no pixels.
    if (!child->bits)
        return picture;
    GdiFlush();
    const std::size_t packed = static_cast<std::size_t>(child->width) * 3;
    const std::size_t stride = (packed + 3) & ~std::size_t{3};
    picture.pixels.resize(packed * static_cast<std::size_t>(child->height));
    for (std::size_t row = 0; row < static_cast<std::size_t>(child->height); ++row)
        std::memcpy(picture.pixels.data() + row * packed, child->bits + row * stride, packed);
    return picture;
}

// Returns the driver it replaces, so a caller can put that one back afterwards; null removes this
// copy's own driver. Only the pointer is kept, so the driver must stay alive while it is
// registered.
DialogDriver* setDialogDriver(DialogDriver* driver)
{
    return currentDriver.exchange(driver);
}

std::int64_t virtualTime()
{
    return clockTime();
}

namespace win32 {

void setVirtualTime(std::int64_t milliseconds)
{
    setClockTime(milliseconds);
}

}  // namespace win32

}  // namespace maridex::platform
