// One-shot dialog timers on a virtual clock, shared by both dialog implementations: a timer is
// due at the clock time it was set for, and letting time pass fires every timer that falls due
// on the way, earliest first and in the order they were set when two fall due together. Timers
// set while time passes fire in the same pass when they fall due before its end.
//
// The clock itself belongs to the caller (a copy of the platform may keep time on its host's
// clock), so the clock is read and set through the functions handed to advance.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace maridex::platform::detail {

template <class Window>
class VirtualTimers {
public:
    struct Timer {
        Window dialog;
        std::int32_t id;
        std::int64_t due;
        std::uint64_t order;
    };

    void start(Window dialog, std::int32_t id, std::int64_t due) { timers_.push_back({dialog, id, due, order_++}); }

    void stop(Window dialog, std::int32_t id)
    {
        std::erase_if(timers_, [dialog, id](const Timer& timer) { return timer.dialog == dialog && timer.id == id; });
    }

    void stopAllOf(Window dialog)
    {
        std::erase_if(timers_, [dialog](const Timer& timer) { return timer.dialog == dialog; });
    }

    const std::vector<Timer>& pending() const { return timers_; }

    // Lets `milliseconds` (0 for a negative value) pass: for each timer that falls due, in order,
    // the clock moves to its time, it is removed and fire(timer) runs; then the clock moves to
    // the end of the pass.
    template <class Now, class SetNow, class Fire>
    void advance(std::int32_t milliseconds, Now now, SetNow setNow, Fire fire)
    {
        const std::int64_t target = now() + std::max<std::int32_t>(milliseconds, 0);
        for (;;) {
            auto next = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
            if (next == timers_.end() || next->due > target)
                break;
            const Timer due = *next;
            timers_.erase(next);
            setNow(std::max(now(), due.due));
            fire(due);
        }
        setNow(target);
    }

private:
    std::uint64_t order_ = 0;
    std::vector<Timer> timers_;
};

}  // namespace maridex::platform::detail
