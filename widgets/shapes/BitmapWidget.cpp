/*
 * Shows a bitmap widget. The constructor sizes the box once, from the graphics layer's size for
 * the named bitmap; draw never resizes it. draw gets the name from drawnBitmapName, which uses
 * frameIndex to choose among the frames. It gets the alpha from drawnAlpha, passes both with the
 * clipped area to drawBitmap, and then draws the children through ParameterDistributorContainer.
 */
#include "widgets/shapes/BitmapWidget.h"

#include "graphics/GraphicsAPI.h"

#include <algorithm>
#include <cmath>

namespace TESK {

BitmapWidget::BitmapWidget(const TextHolder& name, const Point& position, const Color& colour)
    : ParameterDistributorContainer(Rect(), nullptr), bitmapName(name), tint(colour) {
    GraphicsAPI* graphics = globalGraphics;
    const int32_t width = graphics != nullptr ? graphics->getBitmapWidth(name.getText()) : 1;
    const int32_t height = graphics != nullptr ? graphics->getBitmapHeight(name.getText()) : 1;
    // The size is added to the position, so position (10, 20) with a 32 x 16 bitmap gives the
    // rectangle (10, 20, 42, 36).
    setRect(Rect(position.x, position.y, position.x + static_cast<float>(width),
                 position.y + static_cast<float>(height)));
}

int32_t BitmapWidget::frameIndex() const {
    if (frames.empty()) return -1;
    const uint32_t count = static_cast<uint32_t>(frames.size());
    // The small bias keeps a position of exactly 1 on the last frame. The truncated value wraps through
    // an unsigned 32-bit number, so negative positions count down from the top of that range; values
    // beyond the int32 range are clamped first (converting them would be undefined).
    const double position = static_cast<double>(count) * static_cast<double>(framePosition) - 0.00001;
    // std::clamp leaves NaN unchanged, and converting NaN to an integer is undefined, so NaN is
    // caught first.
    if (std::isnan(position)) return 0;
    const double clamped = std::clamp(position, -2147483648.0, 2147483647.0);
    // With 4 frames, a position of -0.5 gives -2.00001, which truncates to -2 and wraps to
    // 4294967294; modulo 4 that is frame 2.
    const uint32_t wrapped = static_cast<uint32_t>(static_cast<int64_t>(clamped));
    return static_cast<int32_t>(wrapped % count);
}

const TextHolder& BitmapWidget::drawnBitmapName() const {
    // frames is not empty on this branch, so frameIndex is non-negative here.
    return frames.empty() ? bitmapName : frames[static_cast<size_t>(frameIndex())];
}

float BitmapWidget::drawnAlpha() const {
    // Each test is false for NaN, so NaN falls through to 0. A factor of 2 with a tint alpha of
    // 200 gives 400, which the second line limits to 255.
    const float factor = opacityFactor > 255.0f ? 255.0f : (opacityFactor > 0.0f ? opacityFactor : 0.0f);
    const float alpha = tint.alpha * factor;
    return alpha > 255.0f ? 255.0f : (alpha > 0.0f ? alpha : 0.0f);
}

void BitmapWidget::draw(Widget* root, const Rect& clip) {
    // Only bitmapName is tested, so an empty name hides the widget even when frames holds names.
    if (bitmapName.isEmpty()) return;
    if (GraphicsAPI* graphics = globalGraphics) {
        Point position = absolutePosition();
        position.x += offset.x;
        position.y += offset.y;
        const Rect absolute = getAbsoluteRect();
        Rect area(std::max(absolute.left, clip.left), std::max(absolute.top, clip.top),
                  std::min(absolute.right, clip.right), std::min(absolute.bottom, clip.bottom));
        // If the widget lies outside the clip, the intersection comes out inverted; this collapses
        // it to zero size. For example, left 100 with right 50 becomes right 100.
        if (area.right < area.left) area.right = area.left;
        if (area.bottom < area.top) area.bottom = area.top;
        graphics->drawBitmap(drawnBitmapName().getText(), root, area, horizontalAlign, verticalAlign,
                             position.x, position.y, scale, tint.red, tint.green, tint.blue, drawnAlpha(),
                             rotation);
    }
    // The children are drawn even without a graphics layer.
    ParameterDistributorContainer::draw(root, clip);
}

} // namespace TESK
