/*
 * Draws one text into its rectangle: the display text, or, with showValue, a value text rebuilt in
 * setValue from a callback or the ValueFormat. draw fills the optional background over the whole
 * area. It then draws the text and its optional shadow, clipped to the text area and anchored at
 * the area's left, right or centre, offset by textPosition.
 */
#include "widgets/editors/TextDisplay.h"

#include "graphics/GraphicsAPI.h"
#include "widgets/editors/EditorMath.h"

#include <algorithm>

namespace TESK {

TextDisplay::TextDisplay(const Rect& rect) {
    setRect(rect);
}

TextDisplay::~TextDisplay() = default;

void TextDisplay::setValue(bool notify, float value) {
    DisplayInterface::setValue(notify, value);
    // The value text is rebuilt only while showValue is on, so switching it on later shows the old
    // value text until the next value arrives.
    if (!showValue) return;
    // A callback replaces the formats completely; the ValueFormat is not consulted.
    if (formatCallback) {
        formatCallback(valueText, value);
        return;
    }
    valueText = format.print(value);
}

void TextDisplay::draw(Widget* root, const Rect& clip) {
    const Rect area = getAbsoluteRect();
    // Nothing is drawn outside the clip or while no graphics object exists.
    if (!area.intersects(clip)) return;
    GraphicsAPI* graphics = globalGraphics;
    if (graphics == nullptr) return;

    const Rect textArea = getTextArea();
    // The text is clipped to the overlap of the text area and the clip.
    Rect clipped(std::max(textArea.left, clip.left), std::max(textArea.top, clip.top),
                 std::min(textArea.right, clip.right), std::min(textArea.bottom, clip.bottom));
    // Disjoint rectangles give a zero-size clip instead of an inverted one. For example, text area
    // 10–50 and clip 60–90 give left 60 and right 50, so right is raised to 60.
    clipped.right = std::max(clipped.right, clipped.left);
    clipped.bottom = std::max(clipped.bottom, clipped.top);

    // The background covers the whole area under the caller's clip, not only the text area.
    if (backgroundColour.alpha > 0.0f)
        graphics->fillRect(root, clip, 0, area.left, area.top, area.getWidth(), area.getHeight(),
                           backgroundColour.red, backgroundColour.green, backgroundColour.blue,
                           backgroundColour.alpha);

    // Alignment 2 anchors at the centre and 1 at the right; any other value anchors at the left.
    const float anchor = alignment == 2 ? area.centerX() : (alignment == 1 ? area.right : area.left);
    const float x = static_cast<float>(truncateToInt(anchor) + textPosition[0]);
    const float y = static_cast<float>(truncateToInt(area.top) + textPosition[1]);

    const TextHolder& shown = drawnText();
    const int32_t length = shown.getCharCount();
    float scale = textScale;
    if (fitToWidth) {
        const int32_t width =
            truncateToInt(graphics->getTextWidth(font.getText(), shown.getText(), length, letterSpacing));
        const int32_t room = truncateToInt(area.getWidth());
        // The measured width is compared after textScale is applied. For example, width 200, room
        // 150 and textScale 1 give scale 0.75, which replaces textScale.
        if (width > 0 && textScale * static_cast<float>(width) > static_cast<float>(room))
            scale = static_cast<float>(room) / static_cast<float>(width);
    }
    graphics->drawText(font.getText(), shown.getText(), length, root, clipped, x, y, textColour.red,
                       textColour.green, textColour.blue, textColour.alpha, letterSpacing, scale, alignment,
                       textAngle);
    // The shadow is drawn after the text, with the same scale, alignment and angle, shifted by
    // shadowOffset.
    if (shadowColour.alpha > 0.0f)
        graphics->drawText(font.getText(), shown.getText(), length, root, clipped,
                           x + static_cast<float>(shadowOffset[0]), y + static_cast<float>(shadowOffset[1]),
                           shadowColour.red, shadowColour.green, shadowColour.blue, shadowColour.alpha,
                           letterSpacing, scale, alignment, textAngle);
}

} // namespace TESK
