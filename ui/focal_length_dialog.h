// The small dialog in which the user types the photograph's focal length by hand, for zoom
// lens profiles when the image's EXIF data do not carry it.
#pragma once

#include <cstdint>

#include "automation/automation_state.h"

namespace maridex::ui {

// Runs the dialog over the active window. "OK" replaces `focalLength` (millimetres) with the
// field read as a decimal number, 0 when it is not one, without a range check, and returns
// platform::dialogResultOk; "Cancel" and the close box change nothing and return
// platform::dialogResultCancel.
std::int32_t FocalLengthDialog(double& focalLength);

// The dialog on the focal length of the camera facts; true when it was replaced.
bool runFocalLengthDialog(automation::AutomationState& state);

}  // namespace maridex::ui
