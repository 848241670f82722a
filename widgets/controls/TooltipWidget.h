#pragma once

#include "core/geometry/Color.h"
#include "core/geometry/Point.h"
#include "core/text/TextHolder.h"
#include "widgets/editors/EditorTooltip.h"

#include <cstdint>

namespace TESK {

// The help and value bubble of a parameter editor: a small box with a shadowed one-line text (or a bitmap
// instead) that comes up at full opacity when its text is set or an edit begins, stays while its owner
// holds it, then stays for showTime seconds and fades out linearly over fadeTime seconds. The fade is
// computed from the OS clock at every update and draw; no timers.
//
// Editors drive it through the EditorTooltip operations; it also reacts by itself to actionEditorEditBegin
// and actionButtonPressed (start and hold) and to actionEditorEditEnd and actionButtonReleased (start and
// release) from whatever it listens to, and relays every event to its own listeners.
//
// The constructor applies the process-wide tooltipAppearance ("SetTooltipAppearance") after storing its
// own arguments, so the appearance affects only tooltips built afterwards. installAsEditorTooltips makes
// editors build their own tooltips from this class.
//
// GUI thread only. Draws no children. Allocates only for its texts.
class TooltipWidget : public EditorTooltip {
public:
    TooltipWidget(const Rect& rect, const Color& textColour, const Color& textShadowColour,
                  const Color& fillColour, const Color& frameColour, float showTime, float fadeTime,
                  float letterSpacing, const Color& shadowLineColour, const Point& textOffset,
                  const char* font);
    ~TooltipWidget() override;

    // Makes the editors' tooltip factory build TooltipWidgets, unless the process already has a factory (a
    // test's or a host tool's own stays). GUI thread, before editors are built.
    static void installAsEditorTooltips();

    // The text, full opacity, the fade clock restarted, a redraw.
    void setText(const char* newText) override;
    // A different text replaces the old one and redraws; the fade is not restarted.
    void changeText(const char* newText) override;
    void hold() override;
    // The fade runs from the last start.
    void release() override;
    // With resize the box takes the bitmap's size; no redraw, no move event.
    void setBitmap(const char* name, bool resize) override;
    float getLetterSpacing() override { return letterSpacing; }
    void setLetterSpacing(float spacing) override { letterSpacing = spacing; }

    // Recomputes the opacity from the clock unless held or already invisible; with redraw, then asks for
    // a redraw (so a visible, unheld bubble redraws every tick until it has faded).
    void updateFade(bool redraw);

    void actionPerformed(const ActionEvent& event) override;
    void update(int32_t framesPerSecond, uint64_t timeMs) override;
    void draw(Widget* root, const Rect& clip) override;

    TextHolder text;
    Color textColour;
    Color textShadowColour; // drawn one pixel right and down
    Color fillColour;
    Color frameColour;
    Color shadowLineColour; // inner bottom and right lines
    float showTime;         // seconds at full opacity after a start
    float fadeTime;         // seconds of the linear fade that follows
    float letterSpacing;
    Point textOffset; // from the box centre
    TextHolder font;
    float textScale = 1.0f;
    bool held = false;
    float opacity = 0.0f;   // 0 to 1, multiplies every alpha; 0 until the first start
    uint64_t startTime = 0; // ms of the OS clock at the last start
    TextHolder bitmapName;  // when not empty, the bubble is this bitmap

private:
    // Full opacity from now, held or not, and a redraw.
    void restart(bool hold);
};

} // namespace TESK
