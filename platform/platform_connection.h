// On Windows every module (the editor, each plug-in, each test program) carries its own copy of
// the platform, with its own hooks. A host of ours connects a plug-in it loads to its own copy:
// the plug-in exports MaridexConnectPlatform, and once connected its copy forwards what the
// hooks decide (the dialog driver, message boxes, shell open) and the virtual clock to the
// host's copy, looked up afresh every time, so a driver or sink installed later is seen. A host
// that never connects a plug-in leaves it on the system's own services.
//
// A dialog is reached through the copy that runs it: its procedure's calls and those of the
// DialogUser that a driver is given are that copy's. Child windows' pictures (windowPicture) and
// bitmaps are read through the system, from any copy.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dialog_driver.h"

namespace maridex::platform {

inline constexpr std::uint32_t platformConnectionVersion = 1;

// The host copy's side, plain function pointers. None of them throws.
struct PlatformConnection {
    std::uint32_t size;     // sizeof(PlatformConnection) as the host knows it
    std::uint32_t version;  // platformConnectionVersion
    // Whether the host has a dialog driver now.
    bool (*driverRegistered)();
    // The host's driver acts on a running dialog of the plug-in's copy. A driver that throws is
    // noted on standard error and the dialog is left to be closed.
    void (*drive)(DialogUser* user);
    // The host's driver answers an open-file dialog: true with *path set, false to cancel.
    bool (*chooseFile)(const OpenFileRequest* request, std::string* path);
    // A message box as the host shows it: through its sink, else the system's box.
    void (*showMessageBox)(void* owner, const char* caption, const char* text);
    // Shell open as the host does it: through its handler, else the system's.
    bool (*shellOpen)(const char* address);
    // The host's virtual clock: its time, and moving it on.
    std::int64_t (*virtualTime)();
    void (*setVirtualTime)(std::int64_t milliseconds);
};

// What a plug-in exports under this name.
extern "C" {
using ConnectPlatformFunction = int (*)(const PlatformConnection* connection);
}
inline constexpr const char* connectPlatformExport = "MaridexConnectPlatform";

// Host side: connects the module's copy of the platform to this one when it exports
// MaridexConnectPlatform. Returns whether it was connected; false for a module without the
// export (a foreign plug-in) and for this copy's own module.
bool connectPlatformOf(Module module);

// Plug-in side, what MaridexConnectPlatform does: keeps the host's functions (a record of an
// unknown version or too short is refused). Returns whether they were taken.
bool acceptPlatformConnection(const PlatformConnection* connection);

// The host functions this copy forwards to; null when not connected.
const PlatformConnection* hostPlatform();

}  // namespace maridex::platform
