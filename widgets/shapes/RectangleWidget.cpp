/*
 * Draws a rectangle widget. draw takes the absolute rectangle, scales it about its centre when
 * scale is not 1, fills it, frames it through the global graphics layer, and then draws the
 * children through ParameterDistributorContainer. Both setters go through copyComponents.
 */
#include "widgets/shapes/RectangleWidget.h"

#include "graphics/GraphicsAPI.h"

namespace TESK {

namespace {

void copyComponents(Color& target, const Color& source) {
    target.red = source.red;
    target.green = source.green;
    target.blue = source.blue;
    target.alpha = source.alpha;
}

} // namespace

RectangleWidget::RectangleWidget(const Rect& area, const Color& frame, const Color& fill)
    : ParameterDistributorContainer(area, nullptr), frameColour(frame), fillColour(fill) {}

void RectangleWidget::setFrameColour(const Color& colour) {
    copyComponents(frameColour, colour);
}

void RectangleWidget::setFillColour(const Color& colour) {
    copyComponents(fillColour, colour);
}

void RectangleWidget::draw(Widget* root, const Rect& clip) {
    // The comparison is exact, so any nonzero alpha, however small, keeps the rectangle and its
    // children drawn.
    if (frameColour.alpha == 0.0f && fillColour.alpha == 0.0f) return;
    if (GraphicsAPI* graphics = globalGraphics) {
        Rect area = getAbsoluteRect();
        // For (0, 0, 100, 40) at scale 0.5, the half-sizes are 50 and 20 and the centre is (50,
        // 20), which gives (25, 10, 75, 30). A negative scale swaps the edges, so width and height
        // come out negative.
        if (scale != 1.0f) {
            const double halfWidth = (static_cast<double>(area.right) - area.left) * 0.5;
            const double halfHeight = (static_cast<double>(area.bottom) - area.top) * 0.5;
            const double centreX = area.left + halfWidth;
            const double centreY = area.top + halfHeight;
            area.left = static_cast<float>(centreX - halfWidth * scale);
            area.right = static_cast<float>(centreX + halfWidth * scale);
            area.top = static_cast<float>(centreY - halfHeight * scale);
            area.bottom = static_cast<float>(centreY + halfHeight * scale);
        }
        const float width = area.right - area.left;
        const float height = area.bottom - area.top;
        // The fill goes before the frame so the frame lies on top.
        graphics->fillRect(root, clip, 0, area.left, area.top, width, height, fillColour.red,
                           fillColour.green, fillColour.blue, fillColour.alpha);
        graphics->drawRect(root, clip, 1, false, area.left, area.top, width, height, frameColour.red,
                           frameColour.green, frameColour.blue, frameColour.alpha);
    }
    // This runs even without a graphics layer, using the unscaled rectangle of the container.
    ParameterDistributorContainer::draw(root, clip);
}

} // namespace TESK
