/*
 * Dispatches each button and move call over the entry lists by mode, switching entries through
 * switchOn, switchOff and toggle, then requests a cursor and sets capture marks up the widget
 * chain. The four parallel vectors are read together at the same index, and entryCount keeps every
 * loop and index check within the shortest of them. The pressed flag links the calls: a press
 * inside sets it, any other button call clears it, and moves read it to decide whether a button is
 * held inside and whether to keep move capture.
 */
#include "widgets/input/MouseActivator.h"

#include "graphics/GraphicsAPI.h"

#include <algorithm>

namespace TESK {

MouseActivator::MouseActivator(const Rect& area) : Widget(area, nullptr) {}

MouseActivator::~MouseActivator() = default;

// Pushing onto all four vectors keeps them the same length, so entry i is element i of each.
void MouseActivator::addEntry(Widget* target, float* boundValue, int32_t mode) {
    targets.push_back(target);
    boundValues.push_back(boundValue);
    modes.push_back(mode);
    states.push_back(false);
}

size_t MouseActivator::entryCount() const {
    // The lists are the owner's to fill; a shorter one must not be read past its end.
    return std::min({modes.size(), targets.size(), boundValues.size(), states.size()});
}

bool MouseActivator::isInside(const Point& position, const Rect& clip) {
    return position.isInside(getAbsoluteRect()) && position.isInside(clip);
}

bool MouseActivator::mouseButton(Point& position, int, int released, Widget*, const Rect& clip) {
    if (!isVisible()) return false;
    const bool inside = isInside(position, clip);
    // Only a press inside takes this branch; a press outside falls into the else branch like a
    // release, so modes 6, 7, 9, 12 and 13 fire on it too.
    if (released == 0 && inside) {
        pressed = true;
        setCaptureMarks(true, true);
        for (size_t i = 0; i < entryCount(); ++i) {
            switch (modes[i]) {
                case 4:
                case 10:
                    switchOn(static_cast<int32_t>(i));
                    break;
                case 5:
                case 11:
                    switchOff(static_cast<int32_t>(i));
                    break;
                case 8:
                    toggle(static_cast<int32_t>(i));
                    break;
                default:
                    break;
            }
        }
    } else {
        pressed = false;
        for (size_t i = 0; i < entryCount(); ++i) {
            switch (modes[i]) {
                case 6:
                case 12:
                    switchOn(static_cast<int32_t>(i));
                    break;
                case 7:
                case 13:
                    switchOff(static_cast<int32_t>(i));
                    break;
                case 9:
                    toggle(static_cast<int32_t>(i));
                    break;
                default:
                    break;
            }
        }
    }
    // Called after pressed is updated, so the cursor reflects the state this call leaves behind.
    requestCursorFor(inside);
    // After a press inside both marks stay set up the chain; after a release inside only move
    // capture is set; after a release outside nothing is marked.
    if (pressed)
        setCaptureMarks(true, true);
    else if (inside)
        setCaptureMarks(false, true);
    // Always false, so the widgets below still receive the button call.
    return false;
}

bool MouseActivator::mouseMove(Point& position, int button, Widget*, const Rect& clip) {
    if (!isVisible()) return false;
    const bool inside = isInside(position, clip);
    // A move reporting no button still counts as held while pressed is set, e.g. button 0 with
    // pressed true and inside gives heldInside true.
    const bool heldInside = inside && (button != 0 || pressed);
    for (size_t i = 0; i < entryCount(); ++i) {
        const int32_t mode = modes[i];
        const int32_t index = static_cast<int32_t>(i);
        // Each entry has one mode, so at most one of these four tests matches it per move; mode
        // 12, for example, switches on at every move inside without a held button as well as every
        // move outside.
        if (mode == (inside ? 0 : 2)) switchOn(index);
        if (mode == (inside ? 1 : 3)) switchOff(index);
        if (mode == (heldInside ? 10 : 12)) switchOn(index);
        if (mode == (heldInside ? 11 : 13)) switchOff(index);
    }
    requestCursorFor(inside);
    // Move capture is renewed on each move while the pointer is inside or a press is held.
    if (inside || pressed) setCaptureMarks(false, true);
    return false;
}

void MouseActivator::switchOn(int32_t i) {
    if (i < 0 || static_cast<size_t>(i) >= entryCount()) return;
    const size_t entry = static_cast<size_t>(i);
    // A target is shown and invalidated only when hidden, so repeated switchOn calls do not redraw
    // again, while the bound float and state are written every time.
    if (Widget* target = targets[entry]; target != nullptr && !target->isVisible()) {
        target->show(true);
        target->invalidate(-1);
    }
    if (float* bound = boundValues[entry]) *bound = 1.0f;
    states[entry] = true;
}

void MouseActivator::switchOff(int32_t i) {
    if (i < 0 || static_cast<size_t>(i) >= entryCount()) return;
    const size_t entry = static_cast<size_t>(i);
    if (Widget* target = targets[entry]; target != nullptr && target->isVisible()) {
        target->hide(false);
        target->invalidate(-1);
    }
    if (float* bound = boundValues[entry]) *bound = 0.0f;
    states[entry] = false;
}

void MouseActivator::toggle(int32_t i) {
    // Its callers pass only indices below entryCount, so states is read in range; the stored state
    // decides the direction.
    if (states[static_cast<size_t>(i)])
        switchOff(i);
    else
        switchOn(i);
}

// Example: pressed and inside with pressCursor and dragCursor both 0 falls back to hoverCursor; a
// resulting kind of 0 requests nothing and leaves the current cursor.
void MouseActivator::requestCursorFor(bool inside) {
    int32_t kind = 0;
    if (pressed && inside)
        kind = pressCursor != 0 ? pressCursor : (dragCursor != 0 ? dragCursor : hoverCursor);
    else if (pressed)
        kind = dragCursor;
    else if (inside)
        kind = hoverCursor;
    if (kind == 0) return;
    if (GraphicsAPI* graphics = globalGraphics) graphics->requestCursor(kind);
}

void MouseActivator::setCaptureMarks(bool button, bool move) {
    // Walks the parent chain up to the root, marking each widget so calls keep reaching this one.
    for (Widget* widget = this; widget != nullptr; widget = widget->parent) {
        if (button) widget->captureButton = true;
        if (move) widget->captureMove = true;
    }
}

} // namespace TESK
