/*
 * Timer logic for the run loop: the timer keeps a reference to its target while it is valid. Each
 * call to fireIfDue checks the time, moves the schedule on, sends the selector, and drops the
 * target after a one-shot firing.
 */
#include "platform/x11/RunLoopTimer.h"

#include "platform/runtime/RuntimeObject.h"

namespace TESK {

RunLoopTimer::RunLoopTimer(double intervalSeconds, RuntimeObject* target, const char* selector, bool repeats,
                           double firstFireMs)
    : interval(intervalSeconds), target(target), selector(selector), repeats(repeats),
      nextFireMs(firstFireMs) {
    if (target != nullptr) target->retain();
}

RunLoopTimer::~RunLoopTimer() {
    invalidate();
}

void RunLoopTimer::invalidate() {
    // The target is cleared before the release, so a second invalidate, even one reached during
    // that release, finds nothing to release.
    RuntimeObject* held = target;
    target = nullptr;
    if (held != nullptr) held->release();
}

bool RunLoopTimer::fireIfDue(double nowMs) {
    if (target == nullptr || nowMs < nextFireMs) return false;
    const double step = interval * 1000.0;
    nextFireMs += step;
    // With a 0.5 s interval and nextFireMs 1000, a call at 2700 first gives 1500, which is already
    // past, so the next firing is at 3200.
    if (nextFireMs <= nowMs) nextFireMs = nowMs + step;
    RuntimeObject* receiver = target;
    receiver->retain(); // the message may invalidate this timer
    receiver->send(selector.c_str());
    receiver->release();
    if (!repeats) invalidate();
    return true;
}

} // namespace TESK
