// Playing dialog actions. Every dialog that opens calls drive, nested ones while the action that
// opened them runs, so the one list of actions serves them all in order: each dialog takes
// actions until it ends or the list is done. The first failure or message box stops everything;
// the dialogs still open are then closed by the platform, which cancels them.

#include "editor/dialog/dialog_driver.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace maridex::editor {

namespace {

using platform::ControlKind;

// The kinds found by their own text. resolve finds edit fields and bitmap buttons by the label in
// front of them instead.
bool hasCaption(ControlKind kind)
{
    return kind == ControlKind::defaultButton || kind == ControlKind::button || kind == ControlKind::checkBox ||
           kind == ControlKind::radioButton;
}

// Labels are matched with their line breaks read as blanks ("Fish eye\nradius").
std::string flattened(std::string text)
{
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

}  // namespace

ScriptedDialogDriver::ScriptedDialogDriver(std::vector<DialogAction> actions, std::vector<DialogAction> finish,
                                           bool takePreview)
    : actions_(std::move(actions)), finish_(std::move(finish)), takePreview_(takePreview)
{
}

// Called again from within itself: a click in perform may open a dialog, which is driven to its
// end before that click returns. All depths share actions_ and nextAction_, so the outer dialog
// goes on after the last action that the inner one took.
void ScriptedDialogDriver::drive(platform::DialogUser& user)
{
    droveDialog_ = true;
    ++depth_;
    play(user, actions_, nextAction_);
    // Only the outermost dialog plays the finishing actions, once its share of the others is done;
    // a nested one leaves them alone.
    if (depth_ == 1) {
        play(user, finish_, nextFinish_);
        // What is left had no dialog to act on: the first dialog ended before it.
        if (!stopped() && nextAction_ < actions_.size())
            failure_ = actions_[nextAction_].source + ": the dialog had already ended";
    }
    --depth_;
}

void ScriptedDialogDriver::play(platform::DialogUser& user, std::vector<DialogAction>& list, std::size_t& next)
{
    while (!stopped() && !user.ended() && next < list.size()) {
        // Advanced before the action is performed: a click may open a dialog that plays from this
        // same list, and it must start at the next action and not repeat the click. The reference
        // stays good because the list does not change during play.
        const DialogAction& action = list[next++];
        std::string reason;
        // When an action in a nested dialog has failed, the click that opened it may fail as well.
        // The first reason is kept, since it names the cause.
        if (!perform(user, action, reason) && failure_.empty())
            failure_ = action.source + ": " + reason;
    }
}

// Reached while the click that opened the open-file dialog is still being performed. It takes the
// next action only if that is a choose; any other stays in the list for the dialog below, and the
// empty answer reads as cancelled.
std::optional<std::string> ScriptedDialogDriver::chooseFile(const platform::OpenFileRequest& request)
{
    if (stopped() || nextAction_ >= actions_.size() || actions_[nextAction_].kind != DialogActionKind::choose)
        return std::nullopt;
    const DialogAction& action = actions_[nextAction_++];
    // An open-file dialog does not let its user pick what it would refuse; say so instead of
    // leaving the dialog to go on as if cancelled.
    const std::filesystem::path path(action.text);
    std::error_code status;
    if ((request.options & platform::openFileFileMustExist) && !std::filesystem::exists(path, status)) {
        failure_ = action.source + ": there is no file " + action.text;
        return std::nullopt;
    }
    // A bare name such as "photo.mrd" has no parent path, so the current folder is the one
    // checked.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    if ((request.options & platform::openFilePathMustExist) && !std::filesystem::is_directory(folder, status)) {
        failure_ = action.source + ": there is no folder " + folder.string();
        return std::nullopt;
    }
    return action.text;
}

// Finds the one control an action means, by id when the name has no label. False leaves `id`
// untouched and puts the reason, without the action's source, in `reason`.
bool ScriptedDialogDriver::resolve(const platform::DialogUser& user, const ControlName& control, std::int32_t& id,
                                   std::string& reason) const
{
    if (control.label.empty()) {
        if (!user.hasControl(control.id)) {
            reason = "the dialog " + quoted(user.caption()) + " has no control " + std::to_string(control.id);
            return false;
        }
        id = control.id;
        return true;
    }
    const std::vector<platform::ControlView> controls = user.controls();
    std::vector<std::int32_t> found;
    for (std::size_t index = 0; index < controls.size(); ++index) {
        const platform::ControlView& view = controls[index];
        // Without an id a control cannot be acted on, but it can still be the label of the one
        // after it.
        if (view.id == platform::noControlId)
            continue;
        bool named = false;
        if (hasCaption(view.kind)) {
            named = flattened(view.text) == control.label;
        } else if ((view.kind == ControlKind::edit || view.kind == ControlKind::bitmapButton) && index > 0) {
            // The label must stand directly before the field in the dialog's order and have no id
            // of its own: a static text "k1" followed by an edit field names that field.
            const platform::ControlView& before = controls[index - 1];
            named = before.id == platform::noControlId &&
                    (before.kind == ControlKind::staticText || before.kind == ControlKind::groupBox) &&
                    flattened(before.text) == control.label;
        }
        if (named)
            found.push_back(view.id);
    }
    if (found.empty()) {
        reason = "the dialog " + quoted(user.caption()) + " has no control labelled " + quoted(control.label);
        return false;
    }
    // An ambiguous label is refused rather than settled by order. For ids 5, 6 and 7 the reason
    // reads "names the controls 5, 6 and 7".
    if (found.size() > 1) {
        reason = "the label " + quoted(control.label) + " names the controls";
        for (std::size_t index = 0; index < found.size(); ++index)
            reason += (index == 0 ? " " : index + 1 == found.size() ? " and " : ", ") + std::to_string(found[index]);
        reason += "; name one by its id";
        return false;
    }
    id = found.front();
    return true;
}

// Carries out one action. On false, `reason` says why and play puts the action's source before it.
bool ScriptedDialogDriver::perform(platform::DialogUser& user, const DialogAction& action, std::string& reason)
{
    std::int32_t id = 0;
    const bool needsControl = action.kind == DialogActionKind::type || action.kind == DialogActionKind::set ||
                              action.kind == DialogActionKind::click || action.kind == DialogActionKind::check ||
                              action.kind == DialogActionKind::uncheck || action.kind == DialogActionKind::expectText ||
                              action.kind == DialogActionKind::expectState;
    // The kinds not listed (close, choose, wait) name no control and do not use `id`.
    if (needsControl && !resolve(user, action.control, id, reason))
        return false;
    const std::string name = controlNameText(action.control);
    // Why a control refused what was asked of it.
    const auto refusal = [&](const char* verb) {
        // Asked after the refusal and in this order, so a control both hidden and disabled is
        // called hidden.
        if (!user.visible(id))
            return std::string("cannot ") + verb + " " + name + ": it is hidden";
        if (!user.enabled(id))
            return std::string("cannot ") + verb + " " + name + ": it is disabled";
        return std::string("cannot ") + verb + " " + name + ": it does not take that";
    };

    switch (action.kind) {
    case DialogActionKind::type:
        if (!user.type(id, action.text)) {
            reason = refusal("type into");
            return false;
        }
        return true;
    case DialogActionKind::set:
        if (!user.replaceText(id, action.text)) {
            reason = refusal("type into");
            return false;
        }
        return true;
    case DialogActionKind::click:
        // Taken before the click, because OK may end the dialog and its preview window with it. An
        // OK in a nested dialog does not count.
        if (takePreview_ && depth_ == 1 && id == platform::dialogResultOk && !hasPreview())
            takePreview(user);
        if (!user.click(id)) {
            reason = refusal("click");
            return false;
        }
        return true;
    case DialogActionKind::check:
    case DialogActionKind::uncheck:
        // A click would toggle the control, so one already in the wanted state is left alone.
        if (user.checked(id) == (action.kind == DialogActionKind::check))
            return true;
        if (!user.click(id)) {
            reason = refusal("click");
            return false;
        }
        // The click may be answered by the plug-in setting the state back, so the result is read
        // again, unless the click ended the dialog and there is no control left to ask.
        if (!user.ended() && user.checked(id) != (action.kind == DialogActionKind::check)) {
            reason = name + " does not stay " + (action.kind == DialogActionKind::check ? "checked" : "unchecked");
            return false;
        }
        return true;
    case DialogActionKind::close:
        user.close();
        return true;
    // A choose that is in its place is used up by chooseFile and does not get here.
    case DialogActionKind::choose:
        reason = "no open-file dialog asks for a file here (choose follows the click that opens one)";
        return false;
    case DialogActionKind::wait:
        user.wait(action.milliseconds);
        return true;
    // Compared exactly, line breaks included, unlike labels.
    case DialogActionKind::expectText: {
        const std::string text = user.text(id);
        if (text != action.text) {
            reason = "expected " + name + " to read " + quoted(action.text) + ", it reads " + quoted(text);
            return false;
        }
        return true;
    }
    case DialogActionKind::expectState: {
        bool holds = false;
        switch (action.state) {
        case ControlState::checked: holds = user.checked(id); break;
        case ControlState::unchecked: holds = !user.checked(id); break;
        case ControlState::enabled: holds = user.enabled(id); break;
        case ControlState::disabled: holds = !user.enabled(id); break;
        case ControlState::visible: holds = user.visible(id); break;
        case ControlState::hidden: holds = !user.visible(id); break;
        case ControlState::focused: holds = user.focusedControl() == id; break;
        }
        if (!holds) {
            reason = "expected " + name + " to be " + controlStateWord(action.state) + ", it is not";
            return false;
        }
        return true;
    }
    }
    return true;
}

// A problem here does not stop the script: it is noted, and correctFileWithDialog reports it once
// the run is over.
void ScriptedDialogDriver::takePreview(const platform::DialogUser& user)
{
    const std::vector<platform::Window> children = user.childWindows();
    if (children.empty()) {
        previewProblem_ = "the dialog has no preview window";
        return;
    }
    const platform::WindowPicture picture = platform::windowPicture(children.front());
    // The limits are tested by subtraction, which cannot overflow once x and y are known not to be
    // negative: in a window 400 wide, a picture at x = 30 may be at most 370 wide.
    const platform::Rect drawn = picture.drawn;
    // The picture is what was drawn, inside the window's client area.
    if (drawn.width <= 0 || drawn.height <= 0 || drawn.x < 0 || drawn.y < 0 ||
        drawn.width > picture.width - drawn.x || drawn.height > picture.height - drawn.y ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height * 3u) {
        previewProblem_ = "the preview window showed no picture";
        return;
    }
    preview_.width = drawn.width;
    preview_.height = drawn.height;
    preview_.pixels.resize(static_cast<std::size_t>(drawn.width) * drawn.height * 3u);
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3u;
    const std::size_t pictureRow = static_cast<std::size_t>(drawn.width) * 3u;
    for (std::int32_t row = 0; row < drawn.height; ++row) {
        // Skips the rows above and the pixels left of the picture: with a window 400 wide and the
        // picture at (30, 20), row 0 starts at byte 20 * 1200 + 90 = 24090. The copied rows are
        // packed without a gap, in the same byte order.
        const std::size_t from = static_cast<std::size_t>(drawn.y + row) * rowBytes + static_cast<std::size_t>(drawn.x) * 3u;
        std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(from), pictureRow,
                    preview_.pixels.begin() + static_cast<std::ptrdiff_t>(row * pictureRow));
    }
}

// A plain function for the platform, so the driver comes in as `context`. A null caption or text
// is treated as empty before it is stored or passed on.
void ScriptedDialogDriver::noteMessage(void* context, void* owner, const char* caption, const char* text)
{
    auto& driver = *static_cast<ScriptedDialogDriver*>(context);
    const char* shownCaption = caption != nullptr ? caption : "";
    const char* shownText = text != nullptr ? text : "";
    driver.messages_.push_back(std::string(shownCaption) + ": " + shownText);
    // The sink that was set before the driver still shows the message; without one it goes to
    // standard error.
    if (driver.handOn_ != nullptr)
        driver.handOn_(driver.handOnContext_, owner, shownCaption, shownText);
    else
        std::fprintf(stderr, "%s: %s\n", shownCaption, shownText);
}

// Both calls answer what was registered before, and the old sink is then given to the driver for
// noteMessage to hand on to. The driver must outlive this object, since the platform holds its
// address until then.
ScriptedDialogDriver::Registration::Registration(ScriptedDialogDriver& driver)
    : previousDriver_(platform::setDialogDriver(&driver)),
      previousSink_(platform::setMessageSink(&ScriptedDialogDriver::noteMessage, &driver, &previousContext_))
{
    driver.handOn_ = previousSink_;
    driver.handOnContext_ = previousContext_;
}

// Undone in the reverse order, so that nested registrations each bring back the one around them.
ScriptedDialogDriver::Registration::~Registration()
{
    platform::setMessageSink(previousSink_, previousContext_);
    platform::setDialogDriver(previousDriver_);
}

}  // namespace maridex::editor
