/*
 * Tooltip bubble whose opacity follows the OS clock. The constructor stores its arguments, then
 * overlays the process-wide tooltipAppearance. setText, restart and the edit or press events
 * restart the clock at full opacity. updateFade, run from update and draw, turns elapsed time into
 * opacity. draw uses that opacity to scale the alpha of the bitmap or of the box, frame, lines and
 * shadowed text.
 */
#include "widgets/controls/TooltipWidget.h"

#include "core/widget/OsServices.h"
#include "core/widget/WidgetMove.h"
#include "graphics/GraphicsAPI.h"
#include "widgets/controls/TooltipAppearance.h"
#include "widgets/editors/EditorActionIds.h"

#include <cmath>
#include <cstdint>

namespace TESK {

namespace {

// A colour whose four components are all 0 counts as unset and leaves the tooltip's own colour in
// place.
bool isSet(const Color& colour) {
    return colour.red != 0.0f || colour.green != 0.0f || colour.blue != 0.0f || colour.alpha != 0.0f;
}

// Integer part of a placement offset, kept inside int32 (NaN gives 0).
int32_t wholeOffset(float value) {
    const float whole = std::trunc(value);
    // NaN gives 0; values past the int32 range clamp to its ends.
    if (!(whole == whole)) return 0;
    if (whole >= 2147483520.0f) return INT32_MAX;
    if (whole <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(whole);
}

// Factory handed to the editors, mapping each style field onto the constructor.
EditorTooltip* buildEditorTooltip(const EditorTooltipStyle& style) {
    return new TooltipWidget(style.rect, style.textColor, style.textShadowColor, style.fillColor,
                             style.frameColor, style.showTime, style.fadeTime, style.letterSpacing,
                             style.shadowLineColor, style.textOffset, style.font.getText());
}

} // namespace

TooltipWidget::TooltipWidget(const Rect& rect, const Color& textColour, const Color& textShadowColour,
                             const Color& fillColour, const Color& frameColour, float showTime,
                             float fadeTime, float letterSpacing, const Color& shadowLineColour,
                             const Point& textOffset, const char* font)
    : textColour(textColour), textShadowColour(textShadowColour), fillColour(fillColour),
      frameColour(frameColour), shadowLineColour(shadowLineColour), showTime(showTime), fadeTime(fadeTime),
      letterSpacing(letterSpacing), textOffset(textOffset), font(font) {
    // The rect is set first, so the growth below widens the given box.
    setRect(rect);

    const TooltipAppearance& appearance = tooltipAppearance;
    if (appearance.showTime >= 0.0f) this->showTime = appearance.showTime;
    if (appearance.fadeTime >= 0.0f) this->fadeTime = appearance.fadeTime;
    if (!appearance.font.isEmpty()) this->font = appearance.font;
    // Growth of (4, 2) turns a box from 10 to 50 wide and 0 to 20 high into 6 to 54 and -2 to 22.
    if (appearance.growth.x != 0.0f || appearance.growth.y != 0.0f) {
        Rect grown(this->rect);
        grown.left -= appearance.growth.x;
        grown.right += appearance.growth.x;
        grown.top -= appearance.growth.y;
        grown.bottom += appearance.growth.y;
        setRect(grown);
    }
    // The offsets are added together, never replaced.
    this->textOffset.x += appearance.textOffset.x;
    this->textOffset.y += appearance.textOffset.y;
    if (isSet(appearance.textColor)) this->textColour = appearance.textColor;
    if (isSet(appearance.textShadowColor)) this->textShadowColour = appearance.textShadowColor;
    if (isSet(appearance.fillColor)) this->fillColour = appearance.fillColor;
    if (isSet(appearance.frameColor)) this->frameColour = appearance.frameColor;
    if (isSet(appearance.shadowLineColor)) this->shadowLineColour = appearance.shadowLineColor;
    // The move comes last, so it shifts the already grown box.
    moveWidgetBy(*this, wholeOffset(appearance.placement.x), wholeOffset(appearance.placement.y));
}

TooltipWidget::~TooltipWidget() = default;

void TooltipWidget::installAsEditorTooltips() {
    // An existing factory is kept.
    if (getEditorTooltipFactory() == nullptr) setEditorTooltipFactory(&buildEditorTooltip);
}

void TooltipWidget::restart(bool hold) {
    startTime = osTimeMs();
    opacity = 1.0f;
    held = hold;
    invalidate(-1);
}

void TooltipWidget::setText(const char* newText) {
    text.assign(newText);
    startTime = osTimeMs();
    opacity = 1.0f;
    invalidate(-1);
}

void TooltipWidget::changeText(const char* newText) {
    // A null text compares as empty, so passing null while the text is empty does nothing.
    if (text == (newText != nullptr ? newText : "")) return;
    text.assign(newText);
    invalidate(-1);
}

void TooltipWidget::hold() {
    held = true;
}

void TooltipWidget::release() {
    held = false;
}

void TooltipWidget::setBitmap(const char* name, bool resize) {
    bitmapName.assign(name);
    GraphicsAPI* graphics = globalGraphics;
    if (!resize || graphics == nullptr) return;
    // With resize, the box keeps its top-left corner and takes the bitmap's pixel size.
    rect.right = rect.left + static_cast<float>(graphics->getBitmapWidth(bitmapName.getText()));
    rect.bottom = rect.top + static_cast<float>(graphics->getBitmapHeight(bitmapName.getText()));
}

void TooltipWidget::updateFade(bool redraw) {
    // A held bubble stays at its current opacity, and a fully faded one stays at 0 until
    // restarted.
    if (held || opacity == 0.0f) return;
    // Elapsed ms as a float; a clock that went backwards counts as no time.
    const uint64_t now = osTimeMs();
    const float elapsed = now > startTime ? static_cast<float>(now - startTime) : 0.0f;
    // With showTime 2 and fadeTime 1, 1500 ms gives opacity 1, 2500 ms gives t = 0.5 and opacity
    // 0.5, and 3000 ms gives 0.
    if (elapsed < 1000.0f * showTime) {
        opacity = 1.0f;
    } else if (elapsed >= 1000.0f * (showTime + fadeTime)) {
        opacity = 0.0f;
    } else if (fadeTime > 0.0f) {
        const float t = (elapsed * 0.001f - showTime) / fadeTime;
        opacity = t <= 0.0f ? 1.0f : (t >= 1.0f ? 0.0f : 1.0f - t);
    } else {
        opacity = 0.0f;
    }
    if (redraw) invalidate(-1);
}

void TooltipWidget::actionPerformed(const ActionEvent& event) {
    if (event.type == actionEditorEditBegin || event.type == actionButtonPressed)
        restart(true);
    else if (event.type == actionEditorEditEnd || event.type == actionButtonReleased)
        restart(false);
    // Every event, handled or not, is then passed on to the listeners.
    ActionImplementer::actionPerformed(event);
}

void TooltipWidget::update(int32_t, uint64_t) {
    updateFade(true);
}

void TooltipWidget::draw(Widget* root, const Rect& clip) {
    const Rect r = getAbsoluteRect();
    // A box outside the clip is neither refreshed nor drawn.
    if (!clip.intersects(r)) return;
    // Inside draw the opacity is refreshed without asking for another redraw.
    updateFade(false);
    GraphicsAPI* graphics = globalGraphics;
    if (graphics == nullptr) return;
    if (!bitmapName.isEmpty()) {
        // The bitmap is drawn at the box's top-left with its alpha scaled from 255 by opacity.
        graphics->drawBitmap(bitmapName.getText(), root, clip, 0, 0, r.left, r.top, 1.0f, 255.0f, 255.0f,
                             255.0f, 255.0f * opacity, 0.0f);
        return;
    }
    const float width = r.right - r.left;
    const float height = r.bottom - r.top;
    // The fill is inset by one unit inside the frame drawn next.
    graphics->fillRect(root, clip, 0, r.left + 1.0f, r.top + 1.0f, width - 3.0f, height - 3.0f,
                       fillColour.red, fillColour.green, fillColour.blue, fillColour.alpha * opacity);
    graphics->drawRect(root, clip, 1, false, r.left, r.top, width - 1.0f, height - 1.0f, frameColour.red,
                       frameColour.green, frameColour.blue, frameColour.alpha * opacity);
    const Color& line = shadowLineColour;
    graphics->drawLine(root, clip, 1, false, r.left + 1.0f, r.bottom - 1.0f, r.right - 1.0f, r.bottom - 1.0f,
                       line.red, line.green, line.blue, line.alpha * opacity);
    graphics->drawLine(root, clip, 1, false, r.right - 1.0f, r.top + 1.0f, r.right - 1.0f, r.bottom - 1.0f,
                       line.red, line.green, line.blue, line.alpha * opacity);
    // The text top sits half a font height above the box centre, so the line is centred
    // vertically.
    const int32_t halfFont = graphics->getFontHeight(font.getText()) / 2;
    const float x = std::trunc(r.centerX() - 1.0f + textOffset.x);
    const float y = std::trunc(r.centerY() - 1.0f - static_cast<float>(halfFont) + textOffset.y);
    const int32_t length = text.getCharCount();
    // The shadow is drawn first, one unit right and down, so the main text lands on top of it.
    graphics->drawText(font.getText(), text.getText(), length, root, clip, x + 1.0f, y + 1.0f,
                       textShadowColour.red, textShadowColour.green, textShadowColour.blue,
                       textShadowColour.alpha * opacity, letterSpacing, textScale, 2, 0.0f);
    graphics->drawText(font.getText(), text.getText(), length, root, clip, x, y, textColour.red,
                       textColour.green, textColour.blue, textColour.alpha * opacity, letterSpacing,
                       textScale, 2, 0.0f);
}

} // namespace TESK
