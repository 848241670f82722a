/*
 * Drives the editors' views from the host's idle calls. Each pass pumps the shared X connection,
 * fires the timers due at the pass's time, drops invalidated timers and then draws pending
 * redisplays. Timers live in a vector of owned pointers, so the pointer scheduleTimer returns
 * stays usable until its timer is dropped. The clock can be replaced for tests.
 */
#include "platform/x11/EditorRunLoop.h"

#include "platform/x11/X11Connection.h"

#include <algorithm>
#include <chrono>

namespace TESK {

namespace {

double steadyMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

EditorRunLoop& EditorRunLoop::current() {
    static EditorRunLoop loop;
    return loop;
}

RunLoopTimer* EditorRunLoop::scheduleTimer(double intervalSeconds, RuntimeObject* target,
                                           const char* selector, bool repeats) {
    // The deadline is in the clock's milliseconds: an interval of 0.5 s scheduled at 1000 ms is
    // due at 1500 ms.
    timers.push_back(std::make_unique<RunLoopTimer>(intervalSeconds, target, selector, repeats,
                                                    now() + intervalSeconds * 1000.0));
    return timers.back().get();
}

void EditorRunLoop::addTimerForCommonModes(RunLoopTimer* timer) {
    if (timer != nullptr) timer->inCommonModes = true;
}

void EditorRunLoop::runOnce() {
    runOnce(now());
}

void EditorRunLoop::runOnce(double nowMs) {
    if (running) return; // an editor-idle call from inside a view's message
    running = true;
    if (X11Connection* connection = X11Connection::existing()) connection->pump();
    // By index: a firing may schedule timers (the vector grows) or invalidate them (dropped below).
    for (size_t i = 0; i < timers.size(); ++i) timers[i]->fireIfDue(nowMs);
    // Dropping after the loop, not inside it, keeps the indices stable while timers fire; erasing
    // frees the RunLoopTimer, so a pointer handed out for it must not be used afterwards.
    dropInvalidTimers();
    // Redraws come last so they show what this pass's events and timers changed.
    if (X11Connection* connection = X11Connection::existing()) connection->displayPending();
    running = false;
}

void EditorRunLoop::setClock(Clock newClock) {
    clock = newClock;
}

double EditorRunLoop::now() const {
    // Without a test clock, the steady clock, so time never runs backwards between passes.
    return clock != nullptr ? clock() : steadyMs();
}

int32_t EditorRunLoop::timerCount() const {
    return static_cast<int32_t>(
        std::count_if(timers.begin(), timers.end(), [](const auto& timer) { return timer->isValid(); }));
}

void EditorRunLoop::dropInvalidTimers() {
    timers.erase(
        std::remove_if(timers.begin(), timers.end(), [](const auto& timer) { return !timer->isValid(); }),
        timers.end());
}

} // namespace TESK
