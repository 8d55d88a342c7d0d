// Opening a file that is to be read whole: an image, a lens profile, a dialog script, an action
// file. Only a regular file is opened; a FIFO, a device, a socket or a folder is refused without
// waiting for a writer or a device, with a short reason.
#pragma once

#include <cstdio>
#include <string>

namespace maridex::platform {

// A read-only descriptor (not inherited by programs started later) on the regular file at the
// UTF-8 path, at its start; -1 with `problem` ("it is a folder", "it is not a regular file (a
// FIFO)", or the system's reason) otherwise. On Windows the descriptor is a C runtime one,
// opened in binary mode.
int openRegularFile(const char* pathUtf8, std::string& problem);

// The same as a stdio stream in binary read mode; null with `problem` otherwise.
std::FILE* openRegularFileStream(const char* pathUtf8, std::string& problem);

}  // namespace maridex::platform
