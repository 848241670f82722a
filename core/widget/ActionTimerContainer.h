#pragma once

#include "core/events/ActionIds.h"
#include "core/widget/Widget.h"

#include <cstdint>

namespace TESK {

// The repeat count of a timer that never ends.
inline constexpr int32_t kTimerForever = -1000;

// One timer of a widget (Widget::addTimer): fires actionTimerFired at a fixed interval, a given number of
// times or forever, whenever its owner receives an actionTick record and the timer is due. The record
// carries a = timerId, b = repeats left, x = interval in seconds and data = this timer, no sender, and goes
// to the owner's own actionPerformed (by default relayed to its listeners).
//
// Repeats N (0 or more) fires N + 1 times with b = N ... 0; kTimerForever fires forever; any other negative
// count is dropped unfired when due; an interval of 0 or less fires once. The next due time counts from the
// previous one, in whole milliseconds, and a timer fires at most once per tick, so one that fell behind
// catches up one firing per tick.
//
// Owned and deleted by its widget; GUI thread only.
class ActionTimerContainer : public Widget {
public:
    ActionTimerContainer();

    uint64_t lastFireTime = 0; // creation time, later the due time of the last firing (ms)
    uint64_t dueTime = 0;      // next firing (ms of the OS clock)
    float interval = 0.0f;     // seconds
    int32_t timerId = 0;
    int32_t repeats = 0;
    int32_t actionId =
        static_cast<int32_t>(actionTimerFired); // kept for the caller; firing uses actionTimerFired

    // The interval in whole milliseconds (cut; 0 for an interval of 0 or less, NaN included).
    uint64_t intervalMs() const;
};

} // namespace TESK
