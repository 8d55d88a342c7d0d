// The dialog-script reader on any bytes. It must never crash, and the target aborts unless every
// answer names its line: an error begins with "f:LINE: ", and the actions read come with
// ascending line numbers within the input's line count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/dialog/dialog_script.h"

namespace {

constexpr std::size_t largestInput = 1 << 16;

// The line number of "f:LINE..." or 0.
std::size_t lineOf(const std::string& source)
{
    if (source.rfind("f:", 0) != 0)
        return 0;
    return static_cast<std::size_t>(std::strtoull(source.c_str() + 2, nullptr, 10));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > largestInput)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t lines = 1;
    for (const char c : text)
        lines += c == '\n' ? 1 : 0;
    std::vector<maridex::editor::DialogAction> actions;
    std::string error;
    if (!maridex::editor::parseDialogScript(text, "f", actions, error)) {
        const std::size_t line = lineOf(error);
        if (line == 0 || line > lines || !actions.empty())
            std::abort();
        return 0;
    }
    std::size_t previous = 0;
    for (const maridex::editor::DialogAction& action : actions) {
        const std::size_t line = lineOf(action.source);
        if (line <= previous || line > lines)
            std::abort();
        if (action.kind == maridex::editor::DialogActionKind::wait &&
            (action.milliseconds < 0 || action.milliseconds > maridex::editor::longestDialogWait))
            std::abort();
        previous = line;
    }
    return 0;
}
