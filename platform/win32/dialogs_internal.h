// What the Win32 dialogs share with the rest of the Win32 platform.
#pragma once

namespace maridex::platform::win32 {

// Whether a dialog driver is registered: message boxes are then closed as soon as they show.
bool dialogDriverRegistered();

}  // namespace maridex::platform::win32
