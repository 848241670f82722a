/*
 * Self-owning one-shot timer. start builds it on the heap, and the constructor takes a reference
 * to itself and joins the graphics layer's animation list and released objects. update does
 * nothing until the due time. Then it leaves the layer, throws actionTimerFired and drops its own
 * reference.
 */
#include "widgets/controls/TimerWidget.h"

#include "core/events/ActionIds.h"
#include "core/widget/OsServices.h"
#include "graphics/GraphicsAPI.h"

namespace TESK {

void TimerWidget::start(int64_t delayMs, ActionListener* listener, int32_t timerId) {
    // Without a graphics layer no timer is created and the listener never hears back.
    if (globalGraphics == nullptr) return;
    new TimerWidget(delayMs, listener, timerId);
}

TimerWidget::TimerWidget(int64_t delayMs, ActionListener* listener, int32_t timerId)
    : Widget(Rect(), nullptr), startTime(0), dueTime(0), timerId(timerId), layer(globalGraphics) {
    addListener(listener);
    startTime = osTimeMs();
    // A negative delay counts as 0, so the timer fires at the next advance.
    dueTime = startTime + static_cast<uint64_t>(delayMs > 0 ? delayMs : 0);
    if (layer == nullptr) return;
    layer->addAnimation(this, 0, false);
    retain(true);
    layer->addReleasedObject(this);
}

TimerWidget::~TimerWidget() {
    withdraw();
}

void TimerWidget::withdraw() {
    // A layer being destroyed has already cleared the global pointer: it is releasing us itself.
    if (layer == nullptr || globalGraphics != layer) {
        layer = nullptr;
        return;
    }
    layer->removeAnimation(this);
    layer->removeReleasedObject(this);
    layer = nullptr;
}

void TimerWidget::update(int32_t, uint64_t timeMs) {
    if (timeMs < dueTime) return;
    // This is read before withdraw clears the layer, because the self-reference exists only when a
    // layer was joined.
    const bool ownsItself = layer != nullptr;
    withdraw();
    throwEvent(actionTimerFired, timerId);
    // The reference is dropped after the event, so listeners run while the timer still exists.
    if (ownsItself) release(true);
}

} // namespace TESK
