// The remembered profile path: the file the user chose last, kept in the per-user settings
// store so that the next run offers it again.
#pragma once

#include "automation/automation_state.h"

namespace maridex::ui {

inline constexpr const char* lastFileKey = "Software\\Orvik\\Maridex\\LastFile";

// Fills the state's lastFilePath from the store. Returns whether it was read; a missing value
// leaves the buffer as it was, one that does not fit (with its terminating zero) empties it.
bool readLastFilePath(automation::AutomationState& state);

// Writes the state's lastFilePath, empty or not, to the store; returns whether it was stored.
bool storeLastFilePath(automation::AutomationState& state);

}  // namespace maridex::ui
