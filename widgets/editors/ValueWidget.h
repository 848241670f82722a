#pragma once

#include "core/params/ParameterDistributorContainer.h"

#include <atomic>
#include <cstdint>

namespace TESK {

class DisplayInterface;
class MultitouchCollector;

// The numeric editor inside every parameter editor panel: an invisible rectangle owning one float kept
// inside [minimum, maximum] and on a step grid, moved by dragging the pointer (up is more), by the wheel,
// by number keys or by touch, and reset to its default by a double click or the key R. It draws nothing;
// its displays and its panel show the value. Every change is reported to its listeners (the panel) as the
// value-editor events of EditorActionIds.h.
//
// Pointer input: button 1 is the primary button, 4 the secondary one (or primary with a modifier);
// released is 0 for a press and 1 for a release; a move carries the buttons held (0 for none). A press
// inside starts a drag that captures the pointer (capture marks on the editor and every ancestor) until
// the release; each drag unit of dragScale x pixelsPerStep pixels moves the value by one step (button 1)
// or fine step (button 4).
//
// Hostile values are harmless: a drag unit below 1 pixel counts as 1, NaN never becomes the value,
// wrapping uses a modulo instead of a loop, and a wheel event moves at most kMaxWheelSteps steps.
//
// Threads: the GUI thread drives it (and the host's dispatcher thread when a saved state is applied
// through the parameter tree). `value` is atomic so that the audio thread and the host's threads may read
// it at any time through getValue; the range is set at construction, and only an owner on the GUI thread
// moves its maximum afterwards (a sample zone's loop rows follow the length of the loaded recording).
class ValueWidget : public ParameterDistributorContainer {
public:
    // Passed to announceValue: no value given.
    static constexpr float noValue = -28937496.0f;
    static constexpr int32_t kMaxWheelSteps = 1000;

    ValueWidget(const Rect& rect, int32_t pixelsPerStep, bool modifierSelectsFineStep, float minimum,
                float maximum, float step, float defaultValue, float fineStep);
    // Deletes the touch collector when there is one; displays and the bound float belong to others.
    ~ValueWidget() override;

    // Touch events of the own collector drive the value; redraw and refresh requests travel on upwards;
    // everything else is dropped.
    void actionPerformed(const ActionEvent& event) override;
    // Draws nothing, not even children.
    void draw(Widget* root, const Rect& clip) override;
    bool mouseButton(Point& position, int button, int released, Widget* root, const Rect& clip) override;
    bool mouseMove(Point& position, int button, Widget* root, const Rect& clip) override;
    bool mouseWheel(Point& position, int flag, Widget* root, const Rect& clip, float delta) override;
    // Over the editor: '1' '3' fine step down, '2' '4' step down, '6' '8' step up, '7' '9' fine step up,
    // 'R' 'r' reset; other keys go to the container.
    bool keyPressed(Point& position, int8_t character, Widget* root) override;
    // (editorControlParameter, 0): the drag scale. Other addresses are ignored and not passed on.
    void setParameter(uint32_t kind, uint32_t index, bool notify, float value) override;
    void getParameter(uint32_t kind, uint32_t index, float& result, bool& valid) override;

    // Wraps or snaps and clamps x, writes it to boundValue, and stores it; answers whether the value
    // changed (notify: then announced). NaN changes nothing. The displays are refreshed in every case.
    virtual bool setValue(bool notify, float x);
    // value +/- step or fine step; each throws its step event when the value changed.
    virtual bool stepUp(bool notify);
    virtual bool stepDown(bool notify);
    virtual bool fineStepUp(bool notify);
    virtual bool fineStepDown(bool notify);
    // Refreshes the displays and throws actionValueSet (then actionValueAtMaximum or actionValueAtMinimum
    // for a change onto an end); either argument may be noValue.
    virtual void announceValue(float newValue, float oldValue);
    // Rounds to the grid (fineStep when not 0, else step) while snapToStep is set, then clamps.
    virtual float snapAndClamp(float x);
    // Hands the normalised value and the value to the display chain and redraws a visible display.
    virtual void updateDisplay();
    // The first display becomes `display`; later ones join its link chain. setNow re-announces the value.
    virtual void attachDisplay(DisplayInterface* newDisplay, bool setNow);
    // Switches from mouse to touch input: a MultitouchCollector over the editor's area becomes a child; from
    // then on its touches drive the value and the mouse buttons, moves and the wheel are not handled (keys
    // still are). Nothing when touch input is on already.
    virtual void enableTouch();

    float getValue() const { return value.load(std::memory_order_relaxed); }
    // (value - minimum) / (maximum - minimum), 0 for an empty range.
    float getNormalizedValue() const;
    DisplayInterface* getDisplay() const { return display; }
    bool isDragging() const { return dragging; }
    bool isPointerInside() const { return pointerInside; }

    // Settings: the panels set them right after construction.
    float* boundValue = nullptr; // not owned; receives every value the editor settles on
    int32_t hoverCursor = 4;
    int32_t pressCursor = 5;
    int32_t dragCursor = 5;
    bool stepWrap = false;   // after snapping, a value on or past an end jumps next to the other end
    bool wrapAround = false; // values outside the range come back by whole spans
    bool wheelEnabled = false;
    bool doubleClickEnabled = true;
    bool resetOnDoubleClick = false;
    bool modifierSelectsFineStep;
    bool clickAnnounces = true;
    bool stepOnClick = false;
    bool snapToStep = true;
    int32_t dragScale = 1; // multiplies pixelsPerStep
    const float minimum;
    float maximum; // the current value is not re-clamped when it moves: the owner sets the value again
    float step;
    const float defaultValue;
    float fineStep;
    int32_t pixelsPerStep;
    bool horizontalDrag = false;
    bool twoAxisDrag = false;
    bool keepAnchorUntilChange = false;

protected:
    // The pointer lies in the absolute rectangle and in the clip.
    bool isInside(const Point& position, const Rect& clip);
    void pointerEnters();
    void pointerLeaves();
    // Sets the move mark (and with buttons the button mark) on the editor and every ancestor.
    void captureUp(bool buttons);
    // One drag step from the anchor to (x, y) with step size s; answers nothing, the move is handled.
    void dragTo(int32_t x, int32_t y, float s);
    // Steps with event; shared by the four step operations.
    bool stepBy(bool notify, float amount, uint32_t eventId);
    void requestCursor(int32_t kind);

    std::atomic<float> value;
    bool dragging = false;
    int32_t anchorY = 0;
    int32_t anchorX = 0;
    float gestureStartValue;
    bool pointerMoved = true;
    bool valueMovedInGesture = false;
    bool pointerInside = false;
    DisplayInterface* display = nullptr;           // not owned
    MultitouchCollector* touchCollector = nullptr; // owned
};

} // namespace TESK
