/*
 * Keeps the last kLineCount lines in a ring indexed by linesAdded modulo kLineCount and paints
 * them upwards from the bottom edge over a filled background. addLine advances the counter before
 * writing, so the counter's slot holds the newest line. draw starts from that slot and steps back
 * through the ring.
 */
#include "widgets/input/DebugConsole.h"

#include "graphics/GraphicsAPI.h"

namespace TESK {

DebugConsole::DebugConsole(const Rect& rect, const char* fontName, const Color& backgroundColor,
                           const Color& textColor)
    : ParameterDistributorContainer(rect, nullptr), fontName(fontName), backgroundColor(backgroundColor),
      textColor(textColor) {}

DebugConsole::~DebugConsole() = default;

void DebugConsole::addLine(const char* text) {
    // Unsigned so that the count wraps instead of overflowing after 2^31 lines; the slot rule still holds.
    linesAdded = static_cast<int32_t>(static_cast<uint32_t>(linesAdded) + 1u);
    consoleLines[static_cast<uint32_t>(linesAdded) % kLineCount].assign(text);
    invalidate(-1);
}

void DebugConsole::draw(Widget* root, const Rect& clip) {
    GraphicsAPI* graphics = globalGraphics;
    if (graphics == nullptr) return;
    const Rect area = getAbsoluteRect();
    const Rect cut = clipToSelf(clip);
    graphics->fillRect(root, cut, 0, area.left, area.top, area.getWidth(), area.getHeight(),
                       backgroundColor.red, backgroundColor.green, backgroundColor.blue,
                       backgroundColor.alpha);
    const int32_t h = graphics->getFontHeight(fontName.getText());
    // Sets the top of the newest line one pixel plus a line height above the bottom, truncated to
    // a whole pixel: bottom 300 and height 12 give 287.
    float y = static_cast<float>(static_cast<int32_t>(area.bottom - 1.0f - static_cast<float>(h)));
    for (uint32_t i = 0; i < kLineCount; ++i) {
        // When i is 0 this is the newest line's slot; each later i steps one slot back.
        const TextHolder& line = consoleLines[(static_cast<uint32_t>(linesAdded) - i) % kLineCount];
        graphics->drawText(fontName.getText(), line.getText(), line.getCharCount(), root, cut,
                           area.left + 1.0f, y, textColor.red, textColor.green, textColor.blue,
                           textColor.alpha, 0.0f, 1.0f, 0, 0.0f);
        // Each older line sits one line height plus a one-pixel gap higher.
        y -= static_cast<float>(h + 1);
    }
}

} // namespace TESK
