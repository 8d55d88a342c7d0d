// The size limit a replayed step is played with, by the step's canvas mode, the recorded limit
// and the option given.

#include "editor/cli/replay_size_limit.h"

#include <gtest/gtest.h>

#include <string>

#include "host/api/mx_descriptors.h"
#include "host/api/mx_events.h"

namespace maridex::editor {
namespace {


Descriptor step(MxFourCC mode, std::int32_t recordedLimit)
{
    Descriptor descriptor;
    descriptor.items.push_back(floatItem(MX_FOURCC('p', 'a', 'K', '1'), -0.1));
    if (mode != 0)
        descriptor.items.push_back(enumeratedItem(MX_KEY_EXPAND_MODE, MX_ENUM_EXPAND_MODE, mode));
    if (recordedLimit != 0)
        descriptor.items.push_back(integerItem(MX_KEY_SIZE_LIMIT, recordedLimit));
    return descriptor;
}

// The limit the plug-in is handed, 0 for none.
std::int32_t limitOf(const Descriptor& descriptor)
{
    const DescriptorItem* item = findItem(descriptor, MX_KEY_SIZE_LIMIT);
    return item != nullptr ? item->integer : 0;
}

TEST(ReplaySizeLimit, ByModeRecordedLimitAndOption)
{
    constexpr MxFourCC inner = MX_FOURCC('e', 'x', 'i', 'n');
    constexpr MxFourCC outer = MX_FOURCC('e', 'x', 'o', 'u');
    constexpr MxFourCC none = MX_FOURCC('e', 'x', 'n', 'o');
    constexpr MxFourCC custom = MX_FOURCC('e', 'x', 'c', 'u');
    const struct {
        const char* name;
        MxFourCC mode;           // 0: the step holds no mode (Fit inner)
        std::int32_t recorded;   // 0: no limit recorded
        StepSizeLimit option;
        std::int32_t played;     // 0: none handed on
        bool noted;
    } cases[] = {
        {"below the photograph, dropped", outer, 4000, {}, 0, true},
        {"below, no mode recorded", 0, 4000, {}, 0, true},
        {"as large as the photograph, kept", inner, 6000, {}, 6000, false},
        {"none keeps its canvas", none, 4000, {}, 4000, false},
        {"custom keeps its canvas", custom, 4000, {}, 4000, false},
        {"nothing recorded", outer, 0, {}, 0, false},
        {"auto drops a good limit too", outer, 7000, {SizeLimitChoice::automatic, 0}, 0, false},
        {"given replaces the recorded", outer, 7000, {SizeLimitChoice::given, 6500}, 6500, false},
        {"given below is applied and noted", outer, 0, {SizeLimitChoice::given, 3000}, 3000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string note = "earlier";
        const Descriptor played = stepDescriptorFor(step(c.mode, c.recorded), c.option, 6000, 4000, note);
        EXPECT_EQ(limitOf(played), c.played);
        EXPECT_EQ(!note.empty(), c.noted) << note;
        if (c.noted) {
            EXPECT_NE(note.find("(6000 x 4000)"), std::string::npos) << note;
        }
        // Everything else goes on as recorded.
        EXPECT_EQ(findItem(played, MX_FOURCC('p', 'a', 'K', '1'))->number, -0.1);
    }
}

}  // namespace
}  // namespace maridex::editor
