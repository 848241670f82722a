#pragma once

#include "core/geometry/Point.h"
#include "core/text/TextHolder.h"
#include "widgets/editors/DisplayInterface.h"

#include <vector>

namespace TESK {

// The body of a knob: a registered bitmap drawn rotated by an angle that follows the normalised value,
// from minimumAngle at 0 to maximumAngle at 1, animated towards a new value with a time-based smoothing
// (the distance shrinks by the factor `smoothing` every 1/60 s; a negative factor eases with a power of
// 1.5; 0 jumps). An endless display takes the short way across the 1-to-0 wrap. extraTurn (the knob's
// script-bound offset) is added to the position before it becomes an angle.
//
// GUI thread only. Animation steps come from the widget update (with redraw requests while moving) and
// from drawing; both read the OS layer's clock. Powers use the fast approximations.
class RotatingBitmapDisplay : public DisplayInterface {
public:
    RotatingBitmapDisplay(const Rect& rect, const TextHolder& bitmapName, const Point& drawOffset,
                          bool endless, float angleOffset, float minimumAngle, float maximumAngle,
                          float smoothing, float scale, float motionFade);
    ~RotatingBitmapDisplay() override;

    // One animation step with redraw requests, then the Widget update.
    void update(int32_t framesPerSecond, uint64_t timeMs) override;
    void draw(Widget* root, const Rect& clip) override;
    // A new target; jumps there with notify, while the window is closed or without smoothing. NaN is
    // ignored.
    void setNormalizedValue(bool notify, float normalized) override;
    float convertValue() override { return targetPosition; }

    // The animation step: moves shownPosition towards targetPosition by the time since the last step.
    void animate(bool redraw);
    // The angle drawn for the shown position, in degrees.
    float currentAngle() const;
    // The alpha drawn: opacity, faded while moving when motionFade is set.
    float currentAlpha() const;

    float targetPosition = 0.0f;
    float shownPosition = 0.0f;
    float smoothing;
    TextHolder bitmapName;
    Point drawOffset; // added to the top-left corner of the absolute rectangle
    float scale;
    float angleOffset; // degrees
    float extraTurn = 0.0f;
    float lastExtraTurn = 0.0f;
    float opacity = 1.0f;
    float motionFade; // exponent of the fade while moving; 0 = none
    // Frame bitmaps: when not empty, the frame the shown position selects is drawn unrotated instead.
    std::vector<TextHolder> frames;
    bool endless;
    float minimumAngle;          // degrees at 0
    float maximumAngle;          // degrees at 1
    double lastUpdateTime = 0.0; // seconds
};

} // namespace TESK
