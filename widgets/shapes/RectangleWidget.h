#pragma once

#include "core/geometry/Color.h"
#include "core/params/ParameterDistributorContainer.h"

namespace TESK {

// A filled and framed rectangle, optionally scaled about its centre, with its children drawn over it: the
// coloured panels of a scripted editor ("RectangleWidget", whose fill colour is bound to graphics-rate
// expressions) and the red outline of "DebugRectangle". It draws nothing, children included, while both
// colours have an alpha of exactly 0. Handles no input.
//
// scale is the rectangle's own and hides the Container field of that name, which stays 1 (the children are
// not scaled). GUI thread only; allocates nothing of its own.
class RectangleWidget : public ParameterDistributorContainer {
public:
    RectangleWidget(const Rect& rect, const Color& frameColour, const Color& fillColour);

    // Copy the red, green, blue and alpha components only.
    virtual void setFrameColour(const Color& colour);
    virtual void setFillColour(const Color& colour);

    void draw(Widget* root, const Rect& clip) override;

    Color frameColour;
    Color fillColour;
    float scale = 1.0f; // about the rectangle's centre
};

} // namespace TESK
