#pragma once

#include "core/geometry/Color.h"
#include "core/geometry/Point.h"
#include "core/params/ParameterDistributorContainer.h"
#include "core/text/TextHolder.h"

#include <cstdint>
#include <vector>

namespace TESK {

// Shows a registered bitmap, or one frame of a numbered sequence of bitmaps, at its top-left corner: the
// passive picture of a scripted editor. The script commands "BitmapWidget" and "MultiBitmapWidget" create
// it and bind opacityFactor, scale, rotation and framePosition to graphics-rate expressions, so it follows
// parameters frame by frame; it handles no input. Its children are drawn over it.
//
// tint, rotation and scale are the bitmap's own and deliberately hide the Container fields of the same
// names, which stay at their identity values: the container part neither tints, turns nor scales the
// children. GUI thread only. Holds its names (the frame list allocates once, when the command fills it).
class BitmapWidget : public ParameterDistributorContainer {
public:
    // Placed at the position with the size of the bitmap the name registers at this moment (1 x 1 for a
    // name that is not registered, or without a graphics layer).
    BitmapWidget(const TextHolder& bitmapName, const Point& position, const Color& tint);

    // The bitmap (or the selected frame), then the children; nothing at all for an empty name.
    void draw(Widget* root, const Rect& clip) override;

    // The entry of `frames` that framePosition selects: positions 0 to 1 cover the frames evenly, others
    // wrap. Always a valid index, also for negative, huge, infinite and NaN positions (NaN selects the
    // first frame); -1 without frames.
    int32_t frameIndex() const;
    // bitmapName, or the selected frame's name when there are frames.
    const TextHolder& drawnBitmapName() const;
    // The alpha handed to the graphics layer: the tint's alpha times opacityFactor (the factor limited to
    // 0..255, NaN counting as 0), the product limited to 0..255.
    float drawnAlpha() const;

    std::vector<TextHolder> frames; // bitmap names of an animation; empty for a still bitmap
    TextHolder bitmapName;          // empty hides the widget and its children
    Color tint;                     // colour and alpha of the bitmap
    float opacityFactor = 1.0f;
    float rotation = 0.0f;       // degrees
    float framePosition = 0.0f;  // 0..1 across the frames
    int32_t horizontalAlign = 0; // 0 left, 1 right, 2 centre
    int32_t verticalAlign = 3;   // 2 middle, 4 bottom, anything else top
    float scale = 1.0f;
    Point offset; // added to the drawing position
};

} // namespace TESK
