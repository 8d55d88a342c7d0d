// What stands in for the operating system's user-facing services: the processor count, message
// boxes, opening an address with the shell, the per-user settings store and module handles.
// Dialogs, controls, timers, bitmaps and child windows are in platform/dialogs.h; the headless
// dialog driver is in platform/dialog_driver.h.
//
// On Linux this is one shared library that the editor and both plug-ins link, so that, like a
// system library, it holds process-wide state (the message sink, the shell-open handler, the
// dialog driver). All text is UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace maridex::platform {

// Number of processors the process may run on, at least 1, and at most the limit set.
std::int32_t processorCount();

// Caps what processorCount answers, for a process that shares the processors with others of
// its own (0: no cap). Set before any plug-in runs.
void setProcessorLimit(std::int32_t limit);

// Receives every message box: owner window (may be null), caption and text, all UTF-8.
using MessageSink = void (*)(void* context, void* owner, const char* caption, const char* text);

// Installs a sink for message boxes; null restores the default, which writes "caption: text"
// to standard error. Returns the sink that was installed before, and its context in
// *previousContext when that is given.
MessageSink setMessageSink(MessageSink sink, void* context, void** previousContext = nullptr);

// A modal message box with one OK button.
void showMessageBox(void* owner, const char* caption, const char* text);

// Opens an address or a file with the user's default program (the shell's "open" action).
// Returns whether it was started. The headless default runs xdg-open with the address as its
// only argument (never through a shell) and fails when xdg-open is absent or fails; an empty
// address or one that begins with '-' is refused.
bool shellOpen(std::string_view address);

// Replaces what shellOpen does (tests, the editor); null restores the default. Returns the
// handler that was installed before, and its context in *previousContext when that is given.
using ShellOpenHandler = bool (*)(void* context, const char* address);
ShellOpenHandler setShellOpenHandler(ShellOpenHandler handler, void* context, void** previousContext = nullptr);

// The per-user settings store: one text value per key path, the path written with backslashes
// ("Software\\Orvik\\Maridex\\LastFile"), the value any UTF-8 (any bytes, in fact).
// readSetting gives nothing when the key is missing or the store cannot be read; writeSetting
// creates the key and returns whether the value was stored. Headless: the file
// $XDG_CONFIG_HOME/orvik-maridex/settings (else ~/.config/...), replaced atomically on write.
std::optional<std::string> readSetting(std::string_view keyPath);
bool writeSetting(std::string_view keyPath, std::string_view value);

// Where the headless store keeps its values (empty when neither $XDG_CONFIG_HOME nor $HOME
// is set). Informational: callers use readSetting and writeSetting.
std::string settingsFilePath();

// The loaded module (executable or shared library) that holds `address`: what a plug-in passes
// as the instance of its window classes and resources. Null when unknown.
struct OpaqueModule;
using Module = OpaqueModule*;
Module moduleContaining(const void* address);

}  // namespace maridex::platform
