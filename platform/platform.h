// What stands in for the operating system's user-facing services: the processor count and
// message boxes. On Linux this is one shared library that the editor and both plug-ins link, so
// that, like a system library, it holds process-wide state (the message sink).
#pragma once

#include <cstdint>

namespace maridex::platform {

// Number of processors the process may run on, at least 1.
std::int32_t processorCount();

// Receives every message box: owner window (may be null), caption and text, all UTF-8.
using MessageSink = void (*)(void* context, void* owner, const char* caption, const char* text);

// Installs a sink for message boxes; null restores the default, which writes "caption: text"
// to standard error. Returns the sink that was installed before.
MessageSink setMessageSink(MessageSink sink, void* context);

// A modal message box with one OK button.
void showMessageBox(void* owner, const char* caption, const char* text);

}  // namespace maridex::platform
