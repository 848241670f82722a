#pragma once

#include <string>

namespace TESK {

class RuntimeObject;

// A repeating or one-shot timer of the EditorRunLoop: sends its selector to its target every interval.
// While valid it holds a reference to the target, so a view stays alive until its timer is invalidated.
// Made only by the run loop, which owns it. GUI thread only.
class RunLoopTimer {
public:
    RunLoopTimer(double intervalSeconds, RuntimeObject* target, const char* selector, bool repeats,
                 double firstFireMs);
    ~RunLoopTimer();
    RunLoopTimer(const RunLoopTimer&) = delete;
    RunLoopTimer& operator=(const RunLoopTimer&) = delete;

    // Stops the timer for good and lets go of the target. Safe to call more than once, also from inside
    // its own firing.
    void invalidate();
    bool isValid() const { return target != nullptr; }
    double getInterval() const { return interval; }
    bool inCommonModes = false; // also fires in the run loop's common modes (recorded; X11 has one mode)

    // Fires when due at nowMs (a missed interval is not made up: the next one counts from now). Answers
    // whether it fired.
    bool fireIfDue(double nowMs);

private:
    double interval; // seconds
    RuntimeObject* target;
    std::string selector;
    bool repeats;
    double nextFireMs;
};

} // namespace TESK
