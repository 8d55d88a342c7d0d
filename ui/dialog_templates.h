// The dialogs of the automation plug-in, described once: the main dialog and the focal length
// dialog with every control's id, kind, text, place in dialog units and initial state. Headless
// they are built into control tables; on Windows the same records become dialog resources.
#pragma once

#include <cstdint>
#include <span>

#include "platform/dialogs.h"

namespace maridex::ui {

inline constexpr std::int32_t mainDialogId = 101;
inline constexpr std::int32_t focalLengthDialogId = 104;

const platform::DialogTemplate& mainDialogTemplate();
const platform::DialogTemplate& focalLengthDialogTemplate();

// Every dialog of the plug-in, in resource id order.
std::span<const platform::DialogTemplate* const> dialogTemplates();

}  // namespace maridex::ui
