/*
 * Edits one float clamped to [minimum, maximum] and snapped to a step grid. setValue is the single
 * path for every change: it wraps, snaps and clamps, stores, announces and refreshes the display
 * chain. Mouse presses start a drag whose moves pass through dragTo; releases, or a move with no
 * buttons held, end it. The wheel and keys call the step methods, and the touch collector's events
 * replace mouse handling once enableTouch has run. Drag state (anchor, gesture start value, moved
 * flags) is shared by the mouse and touch paths.
 */
#include "widgets/editors/ValueWidget.h"

#include "graphics/GraphicsAPI.h"
#include "widgets/editors/DisplayInterface.h"
#include "widgets/editors/EditorActionIds.h"
#include "widgets/editors/EditorMath.h"
#include "widgets/input/MultitouchCollector.h"
#include "widgets/input/TouchPoint.h"

#include <cmath>
#include <cstdint>

namespace TESK {

// The value and the gesture start value both begin at defaultValue.
ValueWidget::ValueWidget(const Rect& rect, int32_t pixelsPerStep, bool modifierSelectsFineStep, float minimum,
                         float maximum, float step, float defaultValue, float fineStep)
    : ParameterDistributorContainer(rect, nullptr), modifierSelectsFineStep(modifierSelectsFineStep),
      minimum(minimum), maximum(maximum), step(step), defaultValue(defaultValue), fineStep(fineStep),
      pixelsPerStep(pixelsPerStep), value(defaultValue), gestureStartValue(defaultValue) {}

ValueWidget::~ValueWidget() {
    // The collector is taken out of the parameter children before it is deleted.
    if (touchCollector != nullptr) {
        removeParameterChild(touchCollector);
        delete touchCollector;
        touchCollector = nullptr;
    }
}

// The widget draws nothing, not even its children.
void ValueWidget::draw(Widget*, const Rect&) {}

void ValueWidget::requestCursor(int32_t kind) {
    if (globalGraphics != nullptr) globalGraphics->requestCursor(kind);
}

bool ValueWidget::isInside(const Point& position, const Rect& clip) {
    return getAbsoluteRect().containsPoint(position) && clip.containsPoint(position);
}

void ValueWidget::pointerEnters() {
    // The entered event fires only on the transition, so repeated calls throw it once.
    if (!pointerInside) throwEvent(actionPointerEntered);
    pointerInside = true;
}

void ValueWidget::pointerLeaves() {
    if (pointerInside) throwEvent(actionPointerLeft);
    pointerInside = false;
}

void ValueWidget::captureUp(bool buttons) {
    // The walk runs up the parent chain to the root.
    for (Widget* widget = this; widget != nullptr; widget = widget->parent) {
        widget->captureMove = true;
        if (buttons) widget->captureButton = true;
    }
}

// --- Values ---

float ValueWidget::getNormalizedValue() const {
    const float span = maximum - minimum;
    // Written as a negation so that a NaN span also answers 0.
    if (!(span != 0.0f)) return 0.0f;
    return (getValue() - minimum) / span;
}

float ValueWidget::snapAndClamp(float x) {
    if (snapToStep) {
        // The fine step is the grid when it is not 0. fabs keeps a negative step from turning the
        // rounding around.
        const float grid = std::fabs(fineStep != 0.0f ? fineStep : step);
        // Rounds half up: with grid 0.5, x 1.3 gives floor(2.6 + 0.5) × 0.5 = 1.5.
        if (grid != 0.0f) x = std::floor(x / grid + 0.5f) * grid;
    }
    x = x < minimum ? minimum : x;
    return x > maximum ? maximum : x;
}

bool ValueWidget::setValue(bool notify, float x) {
    // A negative zero is stored as +0.
    if (x == 0.0f) x = 0.0f; // a negative zero becomes +0
    bool usable = !std::isnan(x);
    if (usable && wrapAround) {
        if (maximum != minimum) {
            // Low and high allow a range given with minimum above maximum.
            const float low = minimum < maximum ? minimum : maximum;
            const float high = minimum < maximum ? maximum : minimum;
            const double span = std::fabs(static_cast<double>(maximum) - static_cast<double>(minimum));
            if (!std::isfinite(x) || !std::isfinite(span)) {
                usable = false; // no whole number of spans brings it back
            } else if (x >= high || x < low) {
                // The same place as subtracting or adding whole spans one at a time, without the loop.
                double folded = std::fmod(static_cast<double>(x) - low, span);
                if (folded < 0.0) folded += span;
                x = static_cast<float>(low + folded);
                // Rounding low + folded back to float can land on high, which belongs to low.
                if (x >= high) x = low;
            }
        } else {
            // An empty range pins every value to minimum.
            x = minimum;
        }
    } else if (usable && stepWrap) {
        // For example, with range 0 to 10, x -1 clamps to 0 and becomes 9, and x 10 becomes 1. The
        // jump is always 1.0, whatever the step.
        x = snapAndClamp(x);
        if (x <= minimum)
            x = maximum - 1.0f;
        else if (x >= maximum)
            x = minimum + 1.0f;
    }
    bool changed = false;
    if (usable) {
        // A wrapped value is snapped and clamped again, so it also lands on the grid.
        x = snapAndClamp(x);
        // The bound float receives the settled value even when it equals the old one.
        if (boundValue != nullptr) *boundValue = x;
        const float old = getValue();
        // Events and a true result come only from a real change.
        if (x != old) {
            value.store(x, std::memory_order_relaxed);
            if (notify) announceValue(x, old);
            changed = true;
        }
    }
    // The displays are refreshed on every call, even for NaN or an unchanged value.
    updateDisplay();
    return changed;
}

bool ValueWidget::stepBy(bool notify, float amount, uint32_t eventId) {
    const bool changed = setValue(notify, getValue() + amount);
    // A step that the clamp swallows throws no step event.
    if (changed) throwEvent(eventId);
    return changed;
}

bool ValueWidget::stepUp(bool notify) {
    return stepBy(notify, step, actionValueStepUp);
}

bool ValueWidget::stepDown(bool notify) {
    return stepBy(notify, -step, actionValueStepDown);
}

bool ValueWidget::fineStepUp(bool notify) {
    return stepBy(notify, fineStep, actionValueFineStepUp);
}

bool ValueWidget::fineStepDown(bool notify) {
    return stepBy(notify, -fineStep, actionValueFineStepDown);
}

void ValueWidget::announceValue(float newValue, float oldValue) {
    updateDisplay();
    // With noValue as the new value, the current value is reported; with noValue as the old value,
    // the new value is reported with 0. Neither case throws the end events.
    if (newValue == noValue) {
        throwEvent(actionValueSet, -1, -1, nullptr, nullptr, getValue(), 0.0f);
        return;
    }
    if (oldValue == noValue) {
        throwEvent(actionValueSet, -1, -1, nullptr, nullptr, newValue, 0.0f);
        return;
    }
    throwEvent(actionValueSet, -1, -1, nullptr, nullptr, newValue, oldValue);
    if (newValue != oldValue) {
        // The end events follow only a change that lands exactly on an end.
        if (newValue == maximum)
            throwEvent(actionValueAtMaximum);
        else if (newValue == minimum)
            throwEvent(actionValueAtMinimum);
    }
}

void ValueWidget::updateDisplay() {
    if (display == nullptr) return;
    const float current = getValue();
    // An empty or inverted range hands the display 0.
    display->setNormalizedValue(false, maximum > minimum ? (current - minimum) / (maximum - minimum) : 0.0f);
    display->setValue(false, current);
    // Only the display and its direct parent are checked for visibility.
    if (display->isVisible() && (display->parent == nullptr || display->parent->isVisible()))
        display->invalidate(-1);
}

void ValueWidget::attachDisplay(DisplayInterface* newDisplay, bool setNow) {
    if (newDisplay == nullptr) return;
    // An attached display joins the existing chain, so `display` stays the first one attached.
    if (display != nullptr)
        DisplayInterface::linkDisplay(display, newDisplay);
    else
        display = newDisplay;
    // This refreshes the displays; an event follows only if snapping or clamping changes the
    // current value.
    if (setNow) setValue(true, getValue());
}

void ValueWidget::enableTouch() {
    if (touchCollector != nullptr) return;
    // The collector is created once and covers the editor in its own coordinates.
    touchCollector = new MultitouchCollector(Rect());
    touchCollector->setRect(Rect(0.0f, 0.0f, rect.getWidth(), rect.getHeight()));
    addParameterChild(touchCollector, true);
}

// --- Input ---

bool ValueWidget::mouseButton(Point& position, int button, int released, Widget*, const Rect& clip) {
    // Once touch input is on, mouse buttons are not handled.
    if (touchCollector != nullptr) return false;
    const bool inside = isInside(position, clip);
    const bool press = released == 0;
    if (inside) {
        if (press || dragging) {
            pointerEnters();
            // A press, or any event during a drag, counts as entering and shows the press cursor
            // on a press.
            requestCursor(press ? pressCursor : hoverCursor);
        } else {
            requestCursor(hoverCursor);
        }
        showDescription();
        if (doubleClickEnabled &&
            handleClick(truncateToInt(position.x), truncateToInt(position.y), button, released)) {
            // A handled double click ends any gesture and returns before a drag can start.
            dragging = false;
            pointerMoved = false;
            valueMovedInGesture = false;
            if (resetOnDoubleClick) {
                setValue(false, defaultValue);
                throwEvent(actionValueReset);
            }
            return true;
        }
    } else {
        pointerLeaves();
    }

    // Any button event during a drag ends it, whether a press or a release.
    if (dragging) {
        dragging = false;
        const bool releasedInside = !press && inside;
        const bool unmoved = getValue() == gestureStartValue;
        // A release inside that left the value unchanged steps it: button 1 up, any other button
        // down.
        if (stepOnClick && unmoved && releasedInside && !valueMovedInGesture) {
            if (button == 1)
                stepUp(true);
            else
                stepDown(true);
        } else if (clickAnnounces && unmoved && releasedInside && button == 1 && !pointerMoved) {
            // Otherwise a still primary click re-announces the unchanged value.
            announceValue(getValue(), getValue());
        }
        const float current = getValue();
        throwEvent(actionValueDragEnd, -1, -1, nullptr, nullptr, current, 0.0f);
        // actionValueDragEnd always follows; actionValueChanged follows only when the value
        // differs from the start of the gesture.
        if (current != gestureStartValue)
            throwEvent(actionValueChanged, -1, -1, nullptr, nullptr, current, 0.0f);
        // Click events come only from a release during which no drag step moved the value.
        if (!press && !valueMovedInGesture) {
            const int32_t x = truncateToInt(position.x);
            const int32_t y = truncateToInt(position.y);
            if (button == 1)
                throwEvent(actionValueClicked, x, y);
            else if (button == 4)
                throwEvent(actionValueSecondaryClicked, x, y);
        }
        pointerMoved = false;
        valueMovedInGesture = false;
        return inside;
    }

    // A release outside a drag only resets the gesture flags.
    if (!press) {
        pointerMoved = false;
        valueMovedInGesture = false;
        return inside;
    }
    // Only buttons 1 and 4 start a drag.
    if (button != 1 && button != 4) return inside;
    if (!inside) return false;
    dragging = true;
    captureUp(true);
    // The start value and the anchor taken here are what dragTo and the end events compare
    // against.
    gestureStartValue = getValue();
    anchorX = truncateToInt(position.x);
    anchorY = truncateToInt(position.y);
    pointerMoved = false;
    valueMovedInGesture = false;
    throwEvent(actionValueDragBegin);
    return true;
}

void ValueWidget::dragTo(int32_t x, int32_t y, float s) {
    // A unit below one pixel (a drag scale or pixels per step of 0 or less from a script or a host call)
    // would divide by zero or turn the drag around.
    int64_t unit = static_cast<int64_t>(dragScale) * static_cast<int64_t>(pixelsPerStep);
    // For example, dragScale 2 and pixelsPerStep 5 give a unit of 10 pixels.
    if (unit < 1) unit = 1;
    int64_t distance;
    if (twoAxisDrag)
        distance = (static_cast<int64_t>(x) - anchorX) + (static_cast<int64_t>(anchorY) - y);
    else if (horizontalDrag)
        distance = static_cast<int64_t>(x) - anchorX;
    else
        distance = static_cast<int64_t>(anchorY) - y;
    // With a unit of 10, a distance of 4 does nothing. The two-axis mode has no dead zone.
    if (!twoAxisDrag && -unit < distance && distance < unit) return; // dead zone
    // A distance of 26 gives floor(2.6 + 0.5) = 3 steps.
    const double steps = std::floor(static_cast<double>(distance) / static_cast<double>(unit) + 0.5);
    const float saved = getValue();
    // The value is set silently, then announced below with the value saved before the step.
    const bool changed = setValue(false, saved + static_cast<float>(steps) * s);
    // Resetting the anchor even when nothing changed keeps motion past an end from being stored
    // up. With keepAnchorUntilChange, the distance grows until it produces a change.
    if (!keepAnchorUntilChange || changed) {
        anchorX = x;
        anchorY = y;
    }
    if (changed) {
        valueMovedInGesture = true;
        announceValue(getValue(), saved);
    }
}

bool ValueWidget::mouseMove(Point& position, int button, Widget*, const Rect& clip) {
    if (touchCollector != nullptr) return false;
    const int32_t x = truncateToInt(position.x);
    const int32_t y = truncateToInt(position.y);
    // Any position away from the anchor marks the gesture as moved.
    if (x != anchorX || y != anchorY) pointerMoved = true;
    const bool held = button != 0;
    bool provisional;
    if (isInside(position, clip)) {
        // A pointer that passes over while another widget's button is held neither enters nor is
        // handled.
        if (!held || dragging) pointerEnters();
        captureUp(false);
        if (held && !dragging) return false;
        requestCursor(hoverCursor);
        showDescription();
        provisional = true;
    } else {
        pointerLeaves();
        provisional = false;
    }

    // With no buttons held during a drag, the gesture ends here. actionValueChanged is thrown
    // before actionValueDragEnd, the reverse of the order used on a release.
    if (!held && dragging) {
        // The release was lost: end the gesture here.
        dragging = false;
        const float current = getValue();
        if (current != gestureStartValue)
            throwEvent(actionValueChanged, -1, -1, nullptr, nullptr, current, 0.0f);
        throwEvent(actionValueDragEnd, -1, -1, nullptr, nullptr, current, 0.0f);
        valueMovedInGesture = true;
        return provisional;
    }
    // Without a drag, a move with buttons held is not handled.
    if (!dragging) return held ? false : provisional;

    captureUp(false);
    // Bit 1 drags by step and bit 4 by fine step; any other buttons give 0, which moves nothing.
    const float s = (button & 1) != 0 ? step : ((button & 4) != 0 ? fineStep : 0.0f);
    requestCursor(dragCursor);
    showDescription();
    dragTo(x, y, s);
    return true;
}

bool ValueWidget::mouseWheel(Point& position, int flag, Widget*, const Rect& clip, float delta) {
    // A non-zero flag lets the wheel work even while wheelEnabled is off.
    if (touchCollector != nullptr || (flag == 0 && !wheelEnabled)) return false;
    const bool inside = isInside(position, clip);
    // The inside flag is set directly, so no entered or left event is thrown.
    pointerInside = inside;
    if (!inside) return false;
    const float before = getValue();
    const bool fine = modifierSelectsFineStep && flag != 0;
    const float magnitude = std::fabs(delta);
    // ceil(|delta|) steps, any delta up to 1 stepping once; NaN steps not at all.
    int32_t count = 0;
    // Delta 0.3 gives 1 step, 2.5 gives 3, and anything from 1000 up gives 1000.
    if (magnitude > 0.0f)
        count = magnitude >= static_cast<float>(kMaxWheelSteps) ? kMaxWheelSteps
                                                                : static_cast<int32_t>(std::ceil(magnitude));
    for (int32_t i = 0; i < count; ++i) {
        bool changed;
        if (delta > 0.0f)
            changed = fine ? fineStepUp(true) : stepUp(true);
        else
            changed = fine ? fineStepDown(true) : stepDown(true);
        if (!changed) break; // every further step would leave it where it is too
    }
    const float current = getValue();
    if (current != before) throwEvent(actionValueChanged, -1, -1, nullptr, nullptr, current, before);
    // actionValueDragEnd carries the value from before the wheel event as its second value.
    throwEvent(actionValueDragEnd, -1, -1, nullptr, nullptr, current, before);
    return true;
}

bool ValueWidget::keyPressed(Point& position, int8_t character, Widget* root) {
    // The keys answer true even when the step or reset changes nothing.
    if (getAbsoluteRect().containsPoint(position)) {
        switch (character) {
            case '1':
            case '3':
                fineStepDown(true);
                return true;
            case '2':
            case '4':
                stepDown(true);
                return true;
            case '6':
            case '8':
                stepUp(true);
                return true;
            case '7':
            case '9':
                fineStepUp(true);
                return true;
            case 'R':
            case 'r':
                setValue(true, defaultValue);
                throwEvent(actionValueReset);
                return true;
            default:
                break;
        }
    }
    // Other keys, and any key with the pointer outside, go to the container.
    return Container::keyPressed(position, character, root);
}

// --- Events and parameters ---

void ValueWidget::actionPerformed(const ActionEvent& event) {
    // Only the collector's own events drive the value.
    if (touchCollector != nullptr && event.sender == static_cast<const ActionThrower*>(touchCollector)) {
        // The first tracked touch steers; the event's own record stands in when none is tracked any more.
        const TouchPoint* touch = !touchCollector->activeTouches.empty()
                                      ? &touchCollector->activeTouches.front()
                                      : static_cast<const TouchPoint*>(event.data);
        switch (event.type) {
            case actionTouchBegan:
                if (touch == nullptr) return;
                // A touch start records the start value and the anchor, as a mouse press does.
                gestureStartValue = getValue();
                anchorX = touch->x;
                anchorY = touch->y;
                return;
            case actionTouchMoved:
                if (touch == nullptr) return;
                showDescription();
                // Touch drags always use the coarse step.
                dragTo(touch->x, touch->y, step);
                return;
            case actionTouchEnded:
                if (getValue() != gestureStartValue)
                    throwEvent(actionValueChanged, -1, -1, nullptr, nullptr, getValue(), 0.0f);
                return;
            default:
                break;
        }
    }
    // The collector's other event types also reach this check.
    if (event.type == actionRedrawRect || event.type == actionRefresh) Container::actionPerformed(event);
}

void ValueWidget::setParameter(uint32_t kind, uint32_t index, bool, float newValue) {
    // NaN and other addresses are ignored; notify plays no part.
    if (kind != editorControlParameter || index != 0 || std::isnan(newValue)) return;
    // The value is truncated, so 2.9 gives a drag scale of 2.
    dragScale = truncateToInt(newValue);
}

void ValueWidget::getParameter(uint32_t kind, uint32_t index, float& result, bool& valid) {
    // For other addresses, result and valid are left as the caller passed them.
    if (kind != editorControlParameter || index != 0) return;
    result = static_cast<float>(dragScale);
    valid = true;
}

} // namespace TESK
