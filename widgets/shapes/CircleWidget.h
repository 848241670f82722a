#pragma once

#include "core/geometry/Color.h"
#include "core/widget/Widget.h"

namespace TESK {

// A filled and outlined ellipse inside its rectangle. The fill is drawn at alpha 200 and the outline opaque
// and smoothed, whatever the alphas of the stored colours. No script command creates it. Handles no input;
// GUI thread only; allocates nothing of its own.
class CircleWidget : public Widget {
public:
    CircleWidget(const Rect& rect, const Color& outlineColour, const Color& fillColour);

    // Copy the red, green, blue and alpha components only.
    virtual void setOutlineColour(const Color& colour);
    virtual void setFillColour(const Color& colour);

    void draw(Widget* root, const Rect& clip) override;

    Color outlineColour;
    Color fillColour;
};

} // namespace TESK
