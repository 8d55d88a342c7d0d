// What the command line writes to the terminal while a command runs: its error lines
// ("maridex: ..."), the plug-ins' message boxes ("caption: text") and the filter's progress bar,
// drawn on one line of standard error when that is a terminal. A line printed while the bar is
// drawn ends the bar's line first.
#pragma once

#include <cstdint>
#include <string>

namespace maridex::editor {

// Whether drawProgress draws from now on: when `wanted` and standard error is a terminal.
void showProgress(bool wanted);

// The filter's progress callback: the bar, when it is shown; also the "correcting" stop point.
void drawProgress(void* context, std::int32_t done, std::int32_t total);

// Ends the bar's line, when one is drawn.
void endProgressLine();

// "maridex: LINE" on standard error.
void printError(const std::string& line);

// The message sink of the platform's message boxes: "CAPTION: TEXT" on standard error.
void printMessage(void* owner, void* context, const char* caption, const char* text);

}  // namespace maridex::editor
