// What the Win32 dialogs share with the rest of the Win32 platform.
#pragma once

#include <cstdint>

#include "platform/dialog_driver.h"

namespace maridex::platform::win32 {

// Whether a dialog driver is registered (here or in the connected host): message boxes are then
// closed as soon as they show.
bool dialogDriverRegistered();

// The driver in effect: this copy's own, else the connected host's; null for none.
DialogDriver* activeDialogDriver();

// The connected host's driver as seen from this copy, null when the host has none or this copy
// is not connected.
DialogDriver* connectedDriver();

// Moves this copy's virtual clock (the host's, when connected).
void setVirtualTime(std::int64_t milliseconds);

}  // namespace maridex::platform::win32
