// The action-file reader on any bytes. A file that reads is written out again and read back, and
// the target aborts unless the second reading gives the same step: what the writer makes, the
// reader takes, item for item.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "editor/actions/action_files.h"

namespace {

using namespace maridex::editor;

constexpr std::size_t largestInput = 1 << 16;

bool sameItem(const DescriptorItem& a, const DescriptorItem& b)
{
    if (a.key != b.key || a.type != b.type)
        return false;
    if (a.type == MX_TYPE_INTEGER)
        return a.integer == b.integer;
    if (a.type == MX_TYPE_FLOAT)
        return std::memcmp(&a.number, &b.number, sizeof a.number) == 0;
    if (a.type == MX_TYPE_UNIT_FLOAT)
        return a.unit == b.unit && std::memcmp(&a.number, &b.number, sizeof a.number) == 0;
    if (a.type == MX_TYPE_ENUMERATED)
        return a.enumType == b.enumType && a.enumValue == b.enumValue;
    return a.text == b.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > largestInput)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ActionStep step;
    ActionFileError error;
    if (!parseActionFile(text, step, error)) {
        if (error.reason.empty() || error.line < 0)
            std::abort();
        return 0;
    }
    std::string written;
    std::string problem;
    if (!actionFileText(step, written, problem))
        std::abort();
    ActionStep again;
    if (!parseActionFile(written, again, error) || again.event != step.event ||
        again.descriptor.items.size() != step.descriptor.items.size())
        std::abort();
    for (std::size_t i = 0; i < step.descriptor.items.size(); ++i)
        if (!sameItem(step.descriptor.items[i], again.descriptor.items[i]))
            std::abort();
    return 0;
}
