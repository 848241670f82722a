/*
 * Lays out and draws a single-line text box through the global graphics layer. fitToText measures
 * the text and font and shrinks the box. draw picks an anchor from the alignment and draws the
 * shadow and then the text. wholeUnits turns float widths into integers for both methods.
 */
#include "widgets/shapes/TextBox.h"

#include "core/widget/WidgetMove.h"
#include "graphics/GraphicsAPI.h"

#include <cmath>
#include <cstdint>

namespace TESK {

namespace {

// Whole units toward zero, without undefined behaviour for NaN (0) or values beyond the int32 range.
int32_t wholeUnits(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

} // namespace

TextBox::TextBox() : ParameterDistributorContainer(Rect(), nullptr) {}

TextBox::TextBox(const Rect& area, const TextHolder& line, const Color& colour, int32_t align,
                 bool withShadow, float spacing, const Color& shadowColourIn, const Point& shadowOffsetIn,
                 const TextHolder& fontName)
    : ParameterDistributorContainer(area, nullptr), text(line), shadowOffset(shadowOffsetIn),
      alignment(align), textColour(colour), shadowColour(shadowColourIn), shadow(withShadow), font(fontName),
      letterSpacing(spacing) {
    invalidate(-1);
}

void TextBox::fitToText() {
    GraphicsAPI* graphics = globalGraphics;
    if (graphics == nullptr) return;
    // The width is cut toward zero, so a measured 57.8 counts as 57.
    const int32_t textWidth = wholeUnits(
        graphics->getTextWidth(font.getText(), text.getText(), text.getCharCount(), letterSpacing));
    const int32_t fontHeight = graphics->getFontHeight(font.getText());
    // The subtraction is done in 64 bits so extreme widths cannot overflow. A 120-wide box with 57
    // of text leaves 63 spare.
    const int64_t spare = static_cast<int64_t>(wholeUnits(rect.right - rect.left)) - textWidth;
    if (spare > 0) {
        // The right edge stays and the left edge moves in, so 0..120 becomes 63..120.
        if (alignment == 1) {
            rect.left = rect.right - static_cast<float>(textWidth);
        } else {
            // spare / 2 rounds toward zero, so 63 spare moves the box by 31. The right edge is set
            // afterwards, from the left edge as the move left it.
            if (alignment == 2) moveWidgetBy(*this, static_cast<int32_t>(spare / 2), 0);
            rect.right = rect.left + static_cast<float>(textWidth);
        }
    }
    // The height is only reduced: a 30-high box with an 18-high font gets bottom = top + 18, while
    // a 10-high box stays as it is.
    if (wholeUnits(rect.bottom - rect.top) > fontHeight)
        rect.bottom = rect.top + static_cast<float>(fontHeight);
}

void TextBox::draw(Widget* root, const Rect& clip) {
    const Rect absolute = getAbsoluteRect();
    // A box outside the clip skips the draw hook as well.
    if (!clip.intersects(absolute)) return;
    if (GraphicsAPI* graphics = globalGraphics) {
        const float y = std::trunc(absolute.top);
        float x = absolute.left;
        int32_t code = 0;
        if (alignment == 1) {
            x = absolute.right;
            code = 1;
        } else if (alignment == 2) {
            // The anchor is half the box width in whole units from the left, and code 2 tells
            // drawText to centre on it. Left 200 and width 121 give 260.
            x = absolute.left + static_cast<float>(wholeUnits(rect.right - rect.left) / 2);
            code = 2;
        }
        x = std::trunc(x);
        const int32_t length = text.getCharCount();
        // The shadow goes first so the text covers it. Its offset is added after truncation, so
        // fractional offsets remain.
        if (shadow)
            graphics->drawText(font.getText(), text.getText(), length, root, clip, x + shadowOffset.x,
                               y + shadowOffset.y, shadowColour.red, shadowColour.green, shadowColour.blue,
                               shadowColour.alpha, letterSpacing, textScale, code, rotation);
        graphics->drawText(font.getText(), text.getText(), length, root, clip, x, y, textColour.red,
                           textColour.green, textColour.blue, textColour.alpha, letterSpacing, textScale,
                           code, rotation);
    }
    Widget::draw(root, clip);
}

} // namespace TESK
