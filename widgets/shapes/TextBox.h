#pragma once

#include "core/geometry/Color.h"
#include "core/geometry/Point.h"
#include "core/params/ParameterDistributorContainer.h"
#include "core/text/TextHolder.h"

#include <cstdint>

namespace TESK {

// One line of text in a registered font, aligned in its box, optionally over a shadow: the labels of a
// scripted editor ("TextBox", whose colour, scale and rotation are bound to graphics-rate expressions) and
// the rows of the debug parameter editor. The text is drawn as it is, never used as a format. Children are
// not drawn; no input is handled.
//
// rotation is the text's own and hides the Container field of that name, which stays 0. GUI thread only;
// holds its text and font name.
class TextBox : public ParameterDistributorContainer {
public:
    // Empty box and text, white text and shadow, left-aligned, no shadow, scale 1.
    TextBox();
    // Sets every field (scale 1, rotation 0), then asks for a redraw of the box.
    TextBox(const Rect& rect, const TextHolder& text, const Color& textColour, int32_t alignment, bool shadow,
            float letterSpacing, const Color& shadowColour, const Point& shadowOffset,
            const TextHolder& font);

    // Shrinks the box to the text's measured width and the font's height; never grows it. A centred box
    // keeps its centre (moved with moveWidgetBy), a right-aligned one its right side, others their left.
    void fitToText();

    // Nothing when the box misses the clip; else the shadow, the text, then the draw hook.
    void draw(Widget* root, const Rect& clip) override;

    TextHolder text;
    Point shadowOffset;    // shadow position relative to the text
    int32_t alignment = 0; // 0 left, 1 right, 2 centre
    Color textColour{255.0f, 255.0f, 255.0f, 255.0f};
    Color shadowColour{255.0f, 255.0f, 255.0f, 255.0f};
    bool shadow = false;
    TextHolder font;
    float letterSpacing = 0.0f; // extra spacing after each glyph
    float textScale = 1.0f;
    float rotation = 0.0f; // degrees
};

} // namespace TESK
