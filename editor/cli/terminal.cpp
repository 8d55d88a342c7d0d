// The progress bar and the lines printed below it.

#include "editor/cli/terminal.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "editor/cli/stop_signals.h"

namespace maridex::editor {

namespace {

bool progressShown = false;
// True while the cursor still stands on the bar's line, which has no newline yet.
bool progressLineOpen = false;

}  // namespace

void showProgress(bool wanted)
{
    // The bar redraws itself with carriage returns, so it is left out when standard error is not a
    // terminal.
    progressShown = wanted && isatty(STDERR_FILENO) == 1;
}

// Called before any other line is printed, so that the text does not run on after the bar; a
// second call does nothing.
void endProgressLine()
{
    if (progressLineOpen) {
        std::fputc('\n', stderr);
        progressLineOpen = false;
    }
}

void printMessage(void*, void*, const char* caption, const char* text)
{
    endProgressLine();
    std::fprintf(stderr, "%s: %s\n", caption, text);
}

void drawProgress(void*, std::int32_t done, std::int32_t total)
{
    // Comes before the early return, so the stop point is reached even when no bar is drawn.
    reachStopPoint("correcting");
    if (!progressShown || total <= 0)
        return;
    const double fraction = std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0);
    constexpr int barWidth = 40;
    // Rounded down: 1 of 3 fills 13 of the 40 places and shows 33%.
    const int filled = static_cast<int>(fraction * barWidth);
    char bar[barWidth + 1];
    for (int i = 0; i < barWidth; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[barWidth] = '\0';
    std::fprintf(stderr, "\r[%s] %3d%%", bar, static_cast<int>(fraction * 100.0));
    std::fflush(stderr);
    progressLineOpen = true;
}

void printError(const std::string& line)
{
    endProgressLine();
    std::fprintf(stderr, "maridex: %s\n", line.c_str());
}

}  // namespace maridex::editor
