/*
 * Prepares a copy of a recorded correction step whose size limit suits the photograph it is
 * replayed on. stepDescriptorFor removes, replaces or keeps the limit according to the caller's
 * choice, and asks fitsCanvas whether the step's mode heeds a limit before it writes a note. The
 * recorded step itself is never changed.
 */
#include "editor/cli/replay_size_limit.h"

#include <algorithm>

#include "host/api/mx_descriptors.h"
#include "host/api/mx_events.h"

namespace maridex::editor {

namespace {


// None and Custom keep their canvas whatever the limit.
bool fitsCanvas(const Descriptor& step)
{
    // A mode that is missing or not an enumerated value counts as one that fits the canvas.
    const DescriptorItem* mode = findItem(step, MX_KEY_EXPAND_MODE);
    if (mode == nullptr || mode->type != MX_TYPE_ENUMERATED)
        return true;
    return mode->enumValue != MX_EXPAND_NONE && mode->enumValue != MX_EXPAND_CUSTOM;
}

void removeSizeLimit(Descriptor& step)
{
    // Removes every item with this key, so a duplicate cannot bring the limit back.
    std::erase_if(step.items, [](const DescriptorItem& item) { return item.key == MX_KEY_SIZE_LIMIT; });
}

std::string sizeText(std::int32_t width, std::int32_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

Descriptor stepDescriptorFor(const Descriptor& step, const StepSizeLimit& limit, std::int32_t width,
                             std::int32_t height, std::string& note)
{
    note.clear();
    Descriptor descriptor = step;
    const std::int32_t longerSide = std::max(width, height);
    switch (limit.choice) {
    case SizeLimitChoice::automatic:
        removeSizeLimit(descriptor);
        break;
    case SizeLimitChoice::given:
        // A given limit is applied even when it is too small; the note only tells the user about
        // it.
        putItem(descriptor, integerItem(MX_KEY_SIZE_LIMIT, limit.value));
        if (fitsCanvas(descriptor) && limit.value < longerSide)
            note = "the size limit " + std::to_string(limit.value) + " is smaller than the photograph (" +
                   sizeText(width, height) + "); the fitted canvas is cut to it";
        break;
    case SizeLimitChoice::recorded: {
        const DescriptorItem* recorded = findItem(descriptor, MX_KEY_SIZE_LIMIT);
        // Breaking out here keeps the step as recorded. For a 6000 x 4000 photograph a limit of
        // 6000 stays, while 5999 is dropped.
        if (recorded == nullptr || recorded->type != MX_TYPE_INTEGER || !fitsCanvas(descriptor) ||
            recorded->integer >= longerSide)
            break;
        // Copied first, because recorded points at the item that removeSizeLimit erases.
        const std::int32_t value = recorded->integer;
        removeSizeLimit(descriptor);
        note = "the recorded size limit " + std::to_string(value) + " is smaller than the photograph (" +
               sizeText(width, height) + "), so the photograph's own limit is used; --size-limit " +
               std::to_string(value) + " applies it all the same";
        break;
    }
    }
    return descriptor;
}

}  // namespace maridex::editor
