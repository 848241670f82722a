#pragma once

#include "core/widget/Widget.h"

#include <cstdint>
#include <vector>

namespace TESK {

// Switches a list of entries on and off as the mouse presses, releases and moves over its rectangle, and
// asks for cursor shapes on the way. Each entry may show or hide a target widget and set a bound float to
// 1 or 0; its mode says on which mouse call it switches:
//
//   0 / 1    on / off at each move with the pointer inside
//   2 / 3    on / off at each move with the pointer outside
//   4 / 5    on / off at a press inside
//   6 / 7    on / off at any other button call (a release, or a press outside)
//   8 / 9    toggle at a press inside / at any other button call
//   10 / 11  on / off at a press inside and at each move held inside
//   12 / 13  on / off at any other button call and at each move not held inside
//
// Inside means in the rectangle and in the clip handed down; held inside means inside with a button
// reported by the move or a press still held. It never consumes a mouse call (both handlers answer false,
// so the widgets below it still get it), draws nothing, and keeps receiving mouse calls while a button is
// held by setting the capture marks on itself and its ancestors.
//
// Targets and bound floats are not owned: they must outlive the activator or be taken out of it first.
// GUI thread only; adding entries allocates.
class MouseActivator : public Widget {
public:
    explicit MouseActivator(const Rect& rect);
    ~MouseActivator() override;

    // Appends an entry (target and bound float may be null) in the off state.
    void addEntry(Widget* target, float* boundValue, int32_t mode);

    bool mouseButton(Point& position, int button, int released, Widget* root, const Rect& clip) override;
    bool mouseMove(Point& position, int button, Widget* root, const Rect& clip) override;

    // Entry i on: a hidden target is shown and redrawn, the bound float becomes 1. Ignored for an index
    // beyond the entries.
    void switchOn(int32_t i);
    // Entry i off: a visible target is hidden and redrawn, the bound float becomes 0.
    void switchOff(int32_t i);

    bool pressed = false; // the last button call was a press inside
    // One element per entry in each of the four lists, entry i being element i of each.
    std::vector<Widget*> targets;
    std::vector<float*> boundValues;
    std::vector<int32_t> modes;
    std::vector<bool> states;
    // Cursor kinds of GraphicsAPI::requestCursor; 0 requests nothing.
    int32_t hoverCursor = 0; // inside, no press held
    int32_t pressCursor = 0; // pressed, inside
    int32_t dragCursor = 0;  // pressed, outside (inside too when pressCursor is 0)

private:
    bool isInside(const Point& position, const Rect& clip);
    void requestCursorFor(bool inside);
    void setCaptureMarks(bool button, bool move);
    void toggle(int32_t i);
    size_t entryCount() const;
};

} // namespace TESK
