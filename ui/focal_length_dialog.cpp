// The focal length dialog: the field starts empty and is read only when "OK" is clicked.

#include "ui/focal_length_dialog.h"

#include <cstdlib>
#include <string>

#include "platform/dialogs.h"
#include "ui/dialog_templates.h"

namespace maridex::ui {

namespace {

constexpr std::int32_t okButton = 1;
constexpr std::int32_t cancelButton = 2;
constexpr std::int32_t focalLengthField = 1030;

// Decimal fields are read from at most this many characters.
constexpr std::size_t decimalTextLimit = 99;

class FocalLengthProcedure final : public platform::DialogProcedure {
public:
    explicit FocalLengthProcedure(double& focalLength) : focalLength_(focalLength) {}

    void command(platform::Window dialog, std::int32_t controlId,
                 platform::Notification notification) override
    {
        if (notification != platform::Notification::clicked)
            return;
        if (controlId == okButton) {
            const std::string text =
                platform::controlText(dialog, focalLengthField).substr(0, decimalTextLimit);
            focalLength_ = std::atof(text.c_str());
            platform::endDialog(dialog, platform::dialogResultOk);
        } else if (controlId == cancelButton) {
            platform::endDialog(dialog, platform::dialogResultCancel);
        }
    }

private:
    double& focalLength_;
};

}  // namespace

std::int32_t FocalLengthDialog(double& focalLength)
{
    FocalLengthProcedure procedure(focalLength);
    const std::int32_t result = platform::runModalDialog(focalLengthDialogTemplate(),
                                                         platform::activeWindow(), procedure);
    // A dialog that could not be made changes nothing, like "Cancel".
    return result == platform::dialogResultOk ? result : platform::dialogResultCancel;
}

bool runFocalLengthDialog(automation::AutomationState& state)
{
    return FocalLengthDialog(state.preview.exifFacts.focalLength) == platform::dialogResultOk;
}

}  // namespace maridex::ui
