/*
 * Drives and draws the knob body. setNormalizedValue records a target, animate moves the shown
 * position towards it by the clock time that has passed, and draw renders either the frame bitmap
 * the shown position selects or the single bitmap rotated by currentAngle. update and draw both
 * call animate, so the position advances whichever comes first; only the update path asks for
 * redraws while moving. A change of extraTurn also triggers a redraw on its own.
 */
#include "widgets/editors/RotatingBitmapDisplay.h"

#include "engine/script/FastMath.h"
#include "graphics/GraphicsAPI.h"
#include "widgets/editors/DisplayClock.h"

#include <cmath>
#include <cstdint>

namespace TESK {

namespace {

// a raised to b with the engine's fast approximations.
float fastPower(float a, float b) {
    return fastPow2(b * fastLog2(a));
}

} // namespace

RotatingBitmapDisplay::RotatingBitmapDisplay(const Rect& rect, const TextHolder& bitmapName,
                                             const Point& drawOffset, bool endless, float angleOffset,
                                             float minimumAngle, float maximumAngle, float smoothing,
                                             float scale, float motionFade)
    : smoothing(smoothing), bitmapName(bitmapName), drawOffset(drawOffset), scale(scale),
      angleOffset(angleOffset), motionFade(motionFade), endless(endless), minimumAngle(minimumAngle),
      maximumAngle(maximumAngle) {
    setRect(rect);
}

RotatingBitmapDisplay::~RotatingBitmapDisplay() = default;

void RotatingBitmapDisplay::setNormalizedValue(bool notify, float normalized) {
    DisplayInterface::setNormalizedValue(notify, normalized);
    // The base class still receives a NaN; only the target and the animation ignore it.
    if (std::isnan(normalized)) return;
    // One whole turn towards the new side, so the animation crosses the wrap point the short way.
    if (endless && std::fabs(normalized - targetPosition) >= 0.5f)
        shownPosition += normalized > targetPosition ? 1.0f : -1.0f;
    // Example for an endless display: target 0.9 and new value 0.1 give a difference of 0.8, so
    // shown drops from 0.9 to -0.1 and the animation runs 0.2 up through 0 instead of 0.8 down.
    if (normalized == targetPosition) return;
    targetPosition = normalized;
    // With notify, or while the window is closed, the knob jumps without animating; smoothing 0
    // also jumps and asks for a redraw at once.
    if (notify || !isWindowOpen()) shownPosition = normalized;
    if (smoothing == 0.0f) {
        shownPosition = normalized;
        invalidate(-1);
    }
}

void RotatingBitmapDisplay::animate(bool redraw) {
    const double now = displayClockSeconds();
    // Seconds since the previous step; the first step measures from 0 on the display clock.
    const float dt = static_cast<float>(now - lastUpdateTime);
    lastUpdateTime = now;
    // A change of extraTurn above 1e-5 redraws once, even when the position is at rest.
    if (std::fabs(extraTurn - lastExtraTurn) > 0.00001f) {
        lastExtraTurn = extraTurn;
        if (redraw) invalidate(-1);
    }
    if (smoothing == 0.0f) {
        if (shownPosition != targetPosition) {
            shownPosition = targetPosition;
            if (redraw) invalidate(-1);
        }
        return;
    }
    if (dt > 0.0f) {
        if (smoothing > 0.0f) {
            // k = smoothing^(60·dt) makes the approach independent of the frame rate: with
            // smoothing 0.5 the gap halves over 1/60 s and shrinks to a quarter over 1/30 s.
            const float k = fastPower(smoothing, 60.0f * dt);
            shownPosition += (targetPosition - shownPosition) * (1.0f - k);
        } else {
            // Negative smoothing: the step is (1−k)·|d|^1.5 in the direction of the gap, with k =
            // (|smoothing|^(60·dt))^1.5, so a gap below 1 closes more slowly the smaller it gets.
            const float k = fastPower(fastPower(-smoothing, 60.0f * dt), 1.5f);
            const float d = targetPosition - shownPosition;
            const float sign = d > 0.0f ? 1.0f : (d < 0.0f ? -1.0f : 0.0f);
            shownPosition += (1.0f - k) * sign * fastPower(std::fabs(d), 1.5f);
        }
    }
    // Snapping within 1e-5 ends the animation, so the redraw requests stop.
    if (std::fabs(targetPosition - shownPosition) < 0.00001f)
        shownPosition = targetPosition;
    else if (redraw)
        invalidate(-1);
}

void RotatingBitmapDisplay::update(int32_t framesPerSecond, uint64_t timeMs) {
    animate(true);
    DisplayInterface::update(framesPerSecond, timeMs);
}

float RotatingBitmapDisplay::currentAngle() const {
    // Example: minimum -135, maximum 135, offset 0 and position 0.5 give 0 degrees; extraTurn 1
    // adds a full 270.
    return minimumAngle + angleOffset + (shownPosition + extraTurn) * (maximumAngle - minimumAngle);
}

float RotatingBitmapDisplay::currentAlpha() const {
    // Opacity is clamped to 0..1 and scaled to 0..255.
    const float clamped = opacity < 0.0f ? 0.0f : (opacity > 1.0f ? 1.0f : opacity);
    float alpha = 255.0f * clamped;
    if (motionFade != 0.0f) {
        // q is 1 at rest and falls as the remaining gap grows; a gap of 1 or more draws fully
        // transparent.
        const float q = 1.0f - std::fabs(shownPosition - targetPosition);
        alpha *= q <= 0.0f ? 0.0f : fastPower(q, motionFade);
    }
    return alpha;
}

void RotatingBitmapDisplay::draw(Widget* root, const Rect& clip) {
    const Rect area = getAbsoluteRect();
    if (!area.intersects(clip)) return;
    // Advances the animation without redraw requests, since a draw is already under way.
    animate(false);
    GraphicsAPI* graphics = globalGraphics;
    if (graphics == nullptr) return;
    const float x = area.left + drawOffset.x;
    const float y = area.top + drawOffset.y;
    if (!frames.empty()) {
        // The frame the position selects; a position that is not a number selects the first.
        const double selector = static_cast<double>(frames.size()) * shownPosition - 0.00001;
        size_t frame = 0;
        if (std::isfinite(selector)) {
            // fmod keeps the sign, so a negative selector from an endless wrap is shifted up by
            // the frame count.
            const double wrapped = std::fmod(std::trunc(selector), static_cast<double>(frames.size()));
            frame =
                static_cast<size_t>(wrapped < 0.0 ? wrapped + static_cast<double>(frames.size()) : wrapped);
        }
        // Frames are drawn unrotated, at angle 0.
        graphics->drawBitmap(frames[frame].getText(), root, clip, 0, 3, x, y, scale, 255.0f, 255.0f, 255.0f,
                             currentAlpha(), 0.0f);
        return;
    }
    graphics->drawBitmap(bitmapName.getText(), root, clip, 0, 3, x, y, scale, 255.0f, 255.0f, 255.0f,
                         currentAlpha(), currentAngle());
}

} // namespace TESK
