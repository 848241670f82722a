#pragma once

#include "platform/x11/RunLoopTimer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TESK {

class RuntimeObject;

// The run loop of the editors' views. Linux hosts have their own GUI loop and call each open editor's
// idle from it (the VST 2.4 editor-idle call, typically 30 to 60 times a second); every such call runs this
// loop once: it reads the X events of the editors' windows and hands them to their views, fires the timers
// that are due, then redraws the views that asked for a redisplay. We own no thread, so nothing happens
// between the host's calls.
//
// One per process (current()). GUI thread only. Scheduling a timer allocates it; running allocates
// nothing once the timer list has its size.
class EditorRunLoop {
public:
    static EditorRunLoop& current();

    // A timer firing every interval seconds from now, held by the loop until invalidated (repeating) or
    // fired (one-shot). The timer holds a reference to the target.
    RunLoopTimer* scheduleTimer(double intervalSeconds, RuntimeObject* target, const char* selector,
                                bool repeats);
    // addTimer:forMode: with the common modes: recorded on the timer.
    void addTimerForCommonModes(RunLoopTimer* timer);
    // One pass at the clock's time: X events, due timers, redisplays. Invalidated timers are dropped.
    void runOnce();
    void runOnce(double nowMs);
    // Milliseconds of a steady clock; tests put in their own.
    using Clock = double (*)();
    void setClock(Clock clock);
    double now() const;
    // Timers still valid.
    int32_t timerCount() const;

private:
    EditorRunLoop() = default;
    void dropInvalidTimers();

    std::vector<std::unique_ptr<RunLoopTimer>> timers;
    Clock clock = nullptr;
    bool running = false;
};

} // namespace TESK
