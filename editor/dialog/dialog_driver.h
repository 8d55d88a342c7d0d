// The user of the plug-ins' dialogs on the command line: a dialog driver (platform/dialog_driver.h)
// that plays a list of dialog actions (dialog_script.h) on whatever dialog is open, innermost
// first, and tells where it stopped and why. While it is registered every message box is
// noted, so that the command can end at the first message a dialog shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/dialog/dialog_script.h"
#include "platform/dialog_driver.h"
#include "platform/platform.h"

namespace maridex::editor {

// A picture as the preview window showed it: rows top down, 3 bytes per pixel in blue, green,
// red order.
struct PreviewPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

class ScriptedDialogDriver final : public platform::DialogDriver {
public:
    // `actions` are played first; `finish` only when the first dialog is still open after them
    // (the command line's closing steps, such as pressing "Execute"). When `takePreview`, the
    // picture of the first dialog's child window is taken just before its default button is
    // clicked.
    ScriptedDialogDriver(std::vector<DialogAction> actions, std::vector<DialogAction> finish, bool takePreview);

    void drive(platform::DialogUser& user) override;
    std::optional<std::string> chooseFile(const platform::OpenFileRequest& request) override;

    // An action that could not be done or an expectation that failed: "SOURCE: reason".
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }

    // Message boxes shown while the driver was registered, as "caption: text".
    const std::vector<std::string>& messages() const { return messages_; }

    // Whether any dialog ran at all.
    bool droveDialog() const { return droveDialog_; }

    // The preview taken, when it was; otherwise why not.
    bool hasPreview() const { return preview_.width > 0; }
    const PreviewPicture& preview() const { return preview_; }
    const std::string& previewProblem() const { return previewProblem_; }

    // Registers the driver and a message sink that notes every message and hands it on to the
    // sink installed before; both are put back when the scope ends.
    class Registration {
    public:
        explicit Registration(ScriptedDialogDriver& driver);
        ~Registration();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        platform::DialogDriver* previousDriver_;
        void* previousContext_ = nullptr;
        platform::MessageSink previousSink_;
    };

private:
    bool stopped() const { return failed() || !messages_.empty(); }
    void play(platform::DialogUser& user, std::vector<DialogAction>& list, std::size_t& next);
    bool perform(platform::DialogUser& user, const DialogAction& action, std::string& reason);
    bool resolve(const platform::DialogUser& user, const ControlName& control, std::int32_t& id,
                 std::string& reason) const;
    void takePreview(const platform::DialogUser& user);
    static void noteMessage(void* context, void* owner, const char* caption, const char* text);

    std::vector<DialogAction> actions_;
    std::vector<DialogAction> finish_;
    std::size_t nextAction_ = 0;
    std::size_t nextFinish_ = 0;
    bool takePreview_ = false;
    int depth_ = 0;
    bool droveDialog_ = false;
    std::string failure_;
    std::vector<std::string> messages_;
    PreviewPicture preview_;
    std::string previewProblem_;
    platform::MessageSink handOn_ = nullptr;
    void* handOnContext_ = nullptr;
};

}  // namespace maridex::editor
