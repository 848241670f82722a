#pragma once

#include "core/text/TextHolder.h"
#include "widgets/editors/DisplayInterface.h"

namespace TESK {

class BitmapWidget;

// The thumb of a slider: a bitmap (a child BitmapWidget) moved along the display's rectangle by the
// normalised value raised to `curve`, vertically with 1 at the top (or horizontally with 1 at the right),
// reversed on request, in whole multiples of `grid` pixels and animated towards a new position with a
// per-frame smoothing factor (the distance shrinks by `smoothing` every 1/60 s; 0 or less jumps).
//
// The display owns its thumb. GUI thread only; reads the OS layer's clock; powers of the smoothing use the
// fast approximations.
class SliderBitmapDisplay : public DisplayInterface {
public:
    // The thumb starts at the middle.
    SliderBitmapDisplay(const Rect& rect, const TextHolder& bitmapName, bool horizontal);
    ~SliderBitmapDisplay() override;

    // One placement step with redraw, then the Widget update.
    void update(int32_t framesPerSecond, uint64_t timeMs) override;
    // A placement step without redraw, then the thumb.
    void draw(Widget* root, const Rect& clip) override;
    // The target after the curve; jumps there with notify or while the window is closed.
    void setNormalizedValue(bool notify, float normalized) override;
    float convertValue() override { return targetPosition; }

    // Moves shownPosition towards the target (at once with jump) and the thumb to match.
    void place(bool jump, bool redraw);
    BitmapWidget* getThumb() const { return thumb; }

    float grid = 1.0f;  // pixels; the thumb moves in whole multiples
    float curve = 1.0f; // exponent applied to the normalised value
    float targetPosition = 0.0f;
    float shownPosition = 0.0f;
    float smoothing = 0.0f;
    bool horizontal;
    bool reversed = false;
    double lastUpdateTime = 0.0; // seconds

private:
    BitmapWidget* thumb;
};

} // namespace TESK
