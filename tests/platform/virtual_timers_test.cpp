// The virtual clock's timer order, which both dialog implementations rely on.
#include "platform/common/virtual_timers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace maridex::platform::detail {
namespace {

struct Clock {
    VirtualTimers<int> timers;
    std::int64_t now = 0;
    std::vector<std::string> fired;

    void wait(std::int32_t milliseconds)
    {
        timers.advance(
            milliseconds, [this] { return now; }, [this](std::int64_t time) { now = time; },
            [this](const VirtualTimers<int>::Timer& timer) {
                fired.push_back(std::to_string(timer.dialog) + "/" + std::to_string(timer.id) + "@" +
                                std::to_string(now));
                // Dialog 9's timer sets the next one, which falls due within the same wait.
                if (timer.dialog == 9 && timer.id == 1)
                    timers.start(9, 2, now + 5);
            });
    }
};

TEST(VirtualTimers, FireEarliestFirstAndTiesInTheOrderTheyWereSet)
{
    Clock clock;
    clock.timers.start(2, 1, 30);
    clock.timers.start(1, 1, 10);
    clock.timers.start(3, 1, 30);
    clock.timers.start(9, 1, 20);
    clock.timers.start(4, 1, 100);
    clock.timers.start(5, 1, 40);
    clock.timers.stop(5, 1);
    clock.wait(50);
    EXPECT_EQ(clock.fired, (std::vector<std::string>{"1/1@10", "9/1@20", "9/2@25", "2/1@30", "3/1@30"}));
    EXPECT_EQ(clock.now, 50);
    ASSERT_EQ(clock.timers.pending().size(), 1u);
    EXPECT_EQ(clock.timers.pending()[0].dialog, 4);

    // A negative wait lets no time pass; a timer due now fires.
    clock.timers.start(6, 1, 50);
    clock.wait(-5);
    EXPECT_EQ(clock.fired.back(), "6/1@50");
    EXPECT_EQ(clock.now, 50);
    clock.timers.stopAllOf(4);
    EXPECT_TRUE(clock.timers.pending().empty());
}

}  // namespace
}  // namespace maridex::platform::detail
