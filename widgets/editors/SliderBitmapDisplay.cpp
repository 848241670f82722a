/*
 * Moves a bitmap thumb inside the display's rectangle to show a normalised value.
 * setNormalizedValue turns the value into targetPosition, and place, called from the setter, from
 * update and from draw, eases shownPosition towards that target using the time since its previous
 * call. It then shifts the child thumb by whole pixels to match. update asks for a redraw after
 * moving; draw does not, since it is drawing already.
 */
#include "widgets/editors/SliderBitmapDisplay.h"

#include "core/geometry/Color.h"
#include "core/geometry/Point.h"
#include "core/widget/WidgetMove.h"
#include "engine/script/FastMath.h"
#include "widgets/editors/DisplayClock.h"
#include "widgets/editors/EditorMath.h"
#include "widgets/shapes/BitmapWidget.h"

#include <cmath>

namespace TESK {

SliderBitmapDisplay::SliderBitmapDisplay(const Rect& rect, const TextHolder& bitmapName, bool horizontal)
    : horizontal(horizontal) {
    setRect(rect);
    thumb = new BitmapWidget(bitmapName, Point(0.0f, 0.0f), Color(255.0f, 255.0f, 255.0f, 255.0f));
    // Held by reference and released with the display (a widget is an object with a destructor, not a raw
    // block).
    thumb->retain(true);
    addReleasedObject(thumb);
    addParameterChild(thumb, true);
    // Without notify, the thumb jumps only while isWindowOpen answers false; otherwise it eases
    // from shownPosition, which starts at 0.
    setNormalizedValue(false, 0.5f);
}

SliderBitmapDisplay::~SliderBitmapDisplay() {
    removeParameterChild(thumb);
}

void SliderBitmapDisplay::setNormalizedValue(bool notify, float normalized) {
    // The base class receives every value, NaN included; a NaN leaves the target and the thumb
    // where they are.
    DisplayInterface::setNormalizedValue(notify, normalized);
    if (std::isnan(normalized)) return;
    const float p = normalized < 0.0f ? 0.0f : (normalized > 1.0f ? 1.0f : normalized);
    // With curve 2, a value of 0.5 becomes 0.25. A value of 0 stays 0 whatever the curve.
    targetPosition = curve != 1.0f ? (p == 0.0f ? 0.0f : std::pow(p, curve)) : p;
    // A notified change jumps straight to the target instead of easing.
    place(notify || !isWindowOpen(), true);
}

void SliderBitmapDisplay::place(bool jump, bool redraw) {
    const double now = displayClockSeconds();
    const float dt = static_cast<float>(now - lastUpdateTime);
    // The stamp moves on every call, jumps included, so the first eased step after a jump measures
    // only the time since that jump.
    lastUpdateTime = now;
    if (smoothing <= 0.0f || jump || !isWindowOpen()) {
        shownPosition = targetPosition;
    } else {
        // A clock that went backwards moves nothing.
        const float k = dt > 0.0f ? fastPow2(60.0f * dt * fastLog2(smoothing)) : 1.0f;
        shownPosition = shownPosition * k + targetPosition * (1.0f - k);
        // Without this snap the easing would only approach the target and never settle on it.
        if (std::fabs(shownPosition - targetPosition) < 0.001f) shownPosition = targetPosition;
    }

    const Rect& thumbRect = thumb->rect;
    float travel;
    float t;
    if (horizontal) {
        // Travel is the free room: a 100-pixel display with a 20-pixel thumb gives 80.
        travel = static_cast<float>(truncateToInt(rect.getWidth()) - truncateToInt(thumbRect.getWidth()));
        t = reversed ? 1.0f - shownPosition : shownPosition;
    } else {
        travel = static_cast<float>(truncateToInt(rect.getHeight()) - truncateToInt(thumbRect.getHeight()));
        // Vertically, 1 - shown puts the value 1 at the top (position 0); reversed flips both
        // axes.
        t = reversed ? shownPosition : 1.0f - shownPosition;
    }
    float position = t * travel;
    // With travel 80 and t 0.75, the position is 60; a grid of 8 gives floor(7.5 + 0.5) × 8 = 64.
    if (grid > 0.0f) position = std::floor(position / grid + 0.5f) * grid;
    const int32_t current = truncateToInt(horizontal ? thumbRect.left : thumbRect.top);
    // An unchanged pixel position moves nothing and asks for no redraw.
    if (position == static_cast<float>(current)) return;
    const int32_t delta = truncateToInt(position - static_cast<float>(current));
    if (horizontal)
        moveWidgetBy(*thumb, delta, 0);
    else
        moveWidgetBy(*thumb, 0, delta);
    if (redraw) invalidate(-1);
}

void SliderBitmapDisplay::update(int32_t framesPerSecond, uint64_t timeMs) {
    place(false, true);
    DisplayInterface::update(framesPerSecond, timeMs);
}

void SliderBitmapDisplay::draw(Widget* root, const Rect& clip) {
    place(false, false);
    Container::draw(root, clip);
}

} // namespace TESK
