// The headless dialog driver: something that the editor or a test registers to act as the user
// of modal dialogs when there is no screen. For every dialog that runs, the platform calls the
// driver's drive with a DialogUser of that dialog; what the driver does through it reaches the
// dialog procedure as on a screen (typing into the focused field sends editChanged, clicks
// toggle check boxes and radios and send clicked, waiting lets one-shot timers fire on a virtual
// clock). A dialog opened by one of those actions (a nested dialog, the open-file dialog) comes
// back to the driver while the action runs. On Windows a registered driver acts through real
// messages to the real dialogs (tests); without one the dialogs wait for their user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs.h"

namespace maridex::platform {

// A control of a running dialog as its user sees it: labels and frames too (their id is
// noControlId), with the text that stands in it now.
struct ControlView {
    std::int32_t id;
    ControlKind kind;
    std::string text;
};

// One running dialog as its user sees it. Actions return false when they could not be done (no
// such control, disabled or hidden, read-only, the dialog already ended); windows are repainted
// after every action, as a message loop would.
// Valid only during the drive call it was given to.
class DialogUser {
public:
    virtual ~DialogUser() = default;

    virtual std::int32_t templateId() const = 0;
    virtual Window window() const = 0;
    virtual bool ended() const = 0;
    virtual std::int32_t result() const = 0;  // valid once ended

    // Moves the keyboard focus to a control.
    virtual bool focus(std::int32_t controlId) = 0;
    // Focuses the edit and types `text` one character at a time at the caret (replacing the
    // selection), one editChanged per character; a digits-only edit drops other characters.
    virtual bool type(std::int32_t controlId, std::string_view text) = 0;
    // Focuses the edit, selects all of it and types `text`; an empty `text` deletes the old
    // text with one editChanged (none when it was empty already).
    virtual bool replaceText(std::int32_t controlId, std::string_view text) = 0;
    // Clicks a button, check box or radio: the focus moves to it, a check box toggles, a radio
    // becomes the checked one of its group, then clicked is sent.
    virtual bool click(std::int32_t controlId) = 0;
    // The close box.
    virtual bool close() = 0;
    // Lets `milliseconds` pass on the virtual clock; timers that fall due fire in their order,
    // including timers set while waiting.
    virtual void wait(std::int32_t milliseconds) = 0;

    // What the user sees.
    virtual std::string caption() const = 0;
    virtual bool hasControl(std::int32_t controlId) const = 0;
    virtual std::string text(std::int32_t controlId) const = 0;
    virtual bool enabled(std::int32_t controlId) const = 0;
    virtual bool visible(std::int32_t controlId) const = 0;
    virtual bool checked(std::int32_t controlId) const = 0;
    virtual std::int32_t focusedControl() const = 0;
    virtual EditSelection selection(std::int32_t controlId) const = 0;
    virtual std::optional<Colour> textColour(std::int32_t controlId) const = 0;
    virtual Bitmap bitmap(std::int32_t controlId) const = 0;
    virtual std::vector<Window> childWindows() const = 0;
    // Every control in tab order, so that a driver can find a field by the label before it.
    virtual std::vector<ControlView> controls() const { return {}; }
};

// A child window's client area as last painted: 3 bytes per pixel in blue, green, red order,
// rows top down, and the area that the last drawBitmap covered (empty when none).
struct WindowPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;
    Rect drawn = {0, 0, 0, 0};
};
WindowPicture windowPicture(Window window);

class DialogDriver {
public:
    virtual ~DialogDriver() = default;
    // Acts on one dialog, after its init. A dialog still open when drive returns is closed as
    // by the close box, and cancelled if that does not end it.
    virtual void drive(DialogUser& user) = 0;
    // Answers an open-file dialog: the chosen path, or nothing to cancel.
    virtual std::optional<std::string> chooseFile(const OpenFileRequest& request)
    {
        (void)request;
        return std::nullopt;
    }
};

// Registers the driver of every dialog from now on (null: none, dialogs are cancelled). Returns
// the driver registered before. The driver must outlive its registration.
DialogDriver* setDialogDriver(DialogDriver* driver);

// Milliseconds on the virtual clock since the process started; only DialogUser::wait moves it.
std::int64_t virtualTime();

}  // namespace maridex::platform
