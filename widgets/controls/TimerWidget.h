#pragma once

#include "core/widget/Widget.h"

#include <cstdint>

namespace TESK {

class GraphicsAPI;

// A one-shot timer that owns itself: created armed, it waits on the graphics layer's own animation list
// and, at the first advance of that list at or after its due time, throws actionTimerFired (a = its id) to
// its listener and deletes itself. Whoever uses timers must advance that list
// (GraphicsAPI::tickOwnAnimations); nothing in the engine does.
//
// It keeps one reference to itself and registers it with the graphics layer's released objects, so that a
// graphics layer destroyed first frees a timer that never fired. Without a graphics layer a timer cannot
// be armed: start creates none then. GUI thread only.
class TimerWidget : public Widget {
public:
    // Creates an armed timer on the heap (nothing without a graphics layer); it fires after delayMs
    // milliseconds of the OS clock (0 or less: at the next advance).
    static void start(int64_t delayMs, ActionListener* listener, int32_t timerId);

    // The same as start; the object owns itself from here on. Use start.
    TimerWidget(int64_t delayMs, ActionListener* listener, int32_t timerId);
    // Withdraws from the graphics layer's animation list and released objects, when that layer still
    // exists.
    ~TimerWidget() override;

    // Fires when due.
    void update(int32_t framesPerSecond, uint64_t timeMs) override;

    uint64_t startTime; // ms of the OS clock at creation
    uint64_t dueTime;   // startTime + delay
    int32_t timerId;

private:
    // Leaves the graphics layer it joined, if that is still the process's layer.
    void withdraw();

    GraphicsAPI* layer; // the layer joined at creation; null when none was there
};

} // namespace TESK
