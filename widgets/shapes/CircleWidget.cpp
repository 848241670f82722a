/*
 * Draws an ellipse that fills the widget's absolute rectangle through the global graphics layer.
 * The setters overwrite the stored colours one component at a time. Without a graphics layer
 * nothing is drawn, and Widget::draw is never called from here.
 */
#include "widgets/shapes/CircleWidget.h"

#include "graphics/GraphicsAPI.h"

namespace TESK {

CircleWidget::CircleWidget(const Rect& area, const Color& outline, const Color& fill)
    : Widget(area, nullptr), outlineColour(outline), fillColour(fill) {}

void CircleWidget::setOutlineColour(const Color& colour) {
    outlineColour.red = colour.red;
    outlineColour.green = colour.green;
    outlineColour.blue = colour.blue;
    outlineColour.alpha = colour.alpha;
}

void CircleWidget::setFillColour(const Color& colour) {
    fillColour.red = colour.red;
    fillColour.green = colour.green;
    fillColour.blue = colour.blue;
    fillColour.alpha = colour.alpha;
}

void CircleWidget::draw(Widget* root, const Rect& clip) {
    GraphicsAPI* graphics = globalGraphics;
    if (graphics == nullptr) return;
    const Rect area = getAbsoluteRect();
    const float width = area.right - area.left;
    const float height = area.bottom - area.top;
    // The fill goes first so the one-unit outline lies over its edge. The rectangle (10, 10, 50,
    // 30) gives a 40 x 20 ellipse.
    graphics->fillEllipse(root, clip, true, area.left, area.top, width, height, fillColour.red,
                          fillColour.green, fillColour.blue, 200.0f);
    graphics->drawEllipse(root, clip, 1, true, area.left, area.top, width, height, outlineColour.red,
                          outlineColour.green, outlineColour.blue, 255.0f);
}

} // namespace TESK
