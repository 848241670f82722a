/*
 * Builds and runs a rotary knob panel whose single axis X holds a value editor, a rotating bitmap
 * display, an optional tooltip and a fixed overlay bitmap. The constructor sizes the panel from
 * the tooltip's and the knob bitmap's sizes, centres the display and the tooltip horizontally, and
 * grows the rectangle to take in a tooltip placed above or below. Construction, every update tick
 * and every action event push the value editor's normalised value and knobOffset into the display
 * through updateKnobDisplay. While axis X is active, the mouse handlers skip the panel's own
 * handling: they only show the description and pass clicks inside the panel to handleClick.
 */
#include "widgets/editors/KnobEditor.h"

#include "core/geometry/Color.h"
#include "core/widget/WidgetMove.h"
#include "graphics/GraphicsAPI.h"
#include "widgets/editors/EditorActionIds.h"
#include "widgets/editors/EditorMath.h"
#include "widgets/editors/EditorTooltip.h"
#include "widgets/editors/RotatingBitmapDisplay.h"
#include "widgets/editors/ValueWidget.h"
#include "widgets/shapes/BitmapWidget.h"

#include <algorithm>

namespace TESK {

namespace {

// The knob's tooltip as the knob asks for it.
EditorTooltipStyle knobTooltipStyle() {
    // Colour channels run 0..255. The box stays opaque for 0.5 s after each start and then fades
    // over 1.5 s, and both shadow colours have alpha 0.
    EditorTooltipStyle style;
    style.rect = Rect(0.0f, 0.0f, 40.0f, 20.0f);
    style.textColor = Color(210.0f, 210.0f, 210.0f, 255.0f);
    style.textShadowColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    style.fillColor = Color(0.0f, 0.0f, 0.0f, 200.0f);
    style.frameColor = Color(90.0f, 90.0f, 90.0f, 255.0f);
    style.showTime = 0.5f;
    style.fadeTime = 1.5f;
    style.letterSpacing = 0.0f;
    style.shadowLineColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    style.textOffset = Point(0.0f, 4.0f);
    style.font = TextHolder("SmallFont");
    return style;
}

// Without a graphics system, every bitmap counts as 1 by 1 pixel when the panel is sized.
int32_t bitmapWidth(const TextHolder& name) {
    return globalGraphics != nullptr ? globalGraphics->getBitmapWidth(name.getText()) : 1;
}

int32_t bitmapHeight(const TextHolder& name) {
    return globalGraphics != nullptr ? globalGraphics->getBitmapHeight(name.getText()) : 1;
}

} // namespace

KnobEditor::KnobEditor(const TextHolder& bitmapName, const Point& position, uint32_t kind, uint32_t index,
                       int32_t pixelsPerStep, float minimum, float maximum, float step, float defaultValue,
                       float fineStep, float smoothing, float scale, int32_t tooltipOffset, bool endless)
    : knobBitmapName(bitmapName), descriptionFormat(TextHolder(kDefaultDescription), kDefaultDescription) {
    Axis& x = axes[kAxisX];
    x.index = index;
    x.kind = kind;

    // The style is built even without a factory, because its rectangle is then used in the size
    // calculation below.
    const EditorTooltipStyle style = knobTooltipStyle();
    EditorTooltip* tooltip = makeEditorTooltip(style);
    x.tooltip = tooltip;
    // A zero tooltipOffset hides the tooltip, but it is still added, retained and released as a
    // child below.
    if (tooltip != nullptr && tooltipOffset == 0) tooltip->hide(false);
    const Rect& tooltipRect = tooltip != nullptr ? tooltip->rect : style.rect;

    // The own rectangle covers the knob bitmap and the tooltip's width.
    int32_t width = truncateToInt(tooltipRect.getWidth());
    // The width comes from the tooltip's width and the height from its bottom edge, and a larger
    // bitmap replaces either one with its scaled size. Example: with a 40 by 20 tooltip and a 32
    // by 32 bitmap at scale 1, the width stays 40 and the height becomes 32, so the panel is 42 by
    // 34 and a 34-wide knob display is shifted right by (42 - 34) / 2 = 4.
    int32_t height = truncateToInt(tooltipRect.bottom);
    const int32_t bitmapW = bitmapWidth(bitmapName);
    const int32_t bitmapH = bitmapHeight(bitmapName);
    const float scaledW = static_cast<float>(bitmapW) * scale;
    const float scaledH = static_cast<float>(bitmapH) * scale;
    if (bitmapW > width) width = truncateToInt(scaledW);
    if (bitmapH > height) height = truncateToInt(scaledH);
    // Both the knob rectangle and the panel rectangle get two extra pixels in each direction.
    const Rect knobRect(0.0f, 0.0f, scaledW + 2.0f, scaledH + 2.0f);
    setRect(Rect(position.x, position.y, position.x + 2.0f + static_cast<float>(width),
                 position.y + 2.0f + static_cast<float>(height)));
    const int32_t ownWidth = truncateToInt(rect.getWidth());

    // A normal knob sweeps 258 degrees; an endless one sweeps a full turn, matched below by a
    // value editor that wraps at its ends and when stepping.
    const float minimumAngle = endless ? -180.0f : -129.0f;
    const float maximumAngle = endless ? 180.0f : 129.0f;
    knobDisplay = new RotatingBitmapDisplay(knobRect, bitmapName, Point(0.0f, 0.0f), endless, 0.0f,
                                            minimumAngle, maximumAngle, smoothing, scale, 0.0f);
    x.display = knobDisplay;
    // Centres the display horizontally in the panel; the integer halving drops an odd pixel.
    moveWidgetBy(*knobDisplay, (ownWidth - truncateToInt(knobDisplay->rect.getWidth())) / 2, 0);

    // The value editor takes the display's rectangle after the move, so it covers exactly the
    // turning bitmap.
    auto* valueWidget = new ValueWidget(knobDisplay->rect, pixelsPerStep, false, minimum, maximum, step,
                                        defaultValue, fineStep);
    valueWidget->stepOnClick = true;
    valueWidget->doubleClickEnabled = false;
    valueWidget->modifierSelectsFineStep = true;
    valueWidget->wheelEnabled = true;
    if (endless) {
        valueWidget->stepWrap = true;
        valueWidget->wrapAround = true;
    }
    x.valueWidget = valueWidget;
    addParameterChild(valueWidget, true);

    knobDisplay->opacity = 1.0f;
    addChild(knobDisplay, true);

    if (tooltip != nullptr) {
        const int32_t tooltipWidth = truncateToInt(tooltip->rect.getWidth());
        // Centres the tooltip horizontally whatever its own left edge is, and shifts it vertically
        // by tooltipOffset.
        moveWidgetBy(*tooltip, (ownWidth - tooltipWidth) / 2 - truncateToInt(tooltip->rect.left),
                     tooltipOffset);
        // Grows the panel to the tooltip's edges after the move. Example: a tooltip 20 high at top
        // 0, moved by tooltipOffset -25, has its top at -25, so the panel's top moves up by 25 and
        // its bottom stays.
        Rect grown(rect);
        grown.bottom =
            std::max(grown.bottom, grown.top + static_cast<float>(truncateToInt(tooltip->rect.bottom)));
        grown.top = std::min(grown.top, grown.top + static_cast<float>(truncateToInt(tooltip->rect.top)));
        setRect(grown);
        addChild(tooltip, true);
        // Held by reference and released with the knob (a widget needs its destructor, not a bare free).
        tooltip->retain(true);
        addReleasedObject(tooltip);
    }

    overlay = new BitmapWidget(TextHolder(kOverlayBitmap), Point(0.0f, 0.0f),
                               Color(255.0f, 255.0f, 255.0f, 255.0f));
    addChild(overlay, true);
    // The overlay is retained and released in the same way as the tooltip; it is added last, so it
    // lies on top of the knob.
    overlay->retain(true);
    addReleasedObject(overlay);

    valueWidget->doubleClickEnabled = true;
    // Hands the display the starting value with notify set, as actionPerformed also does after a
    // reset.
    updateKnobDisplay(true);
}

KnobEditor::~KnobEditor() {
    // Each child owned outright is first removed from its container and then deleted, so no
    // container keeps a pointer to it; the axis pointers are cleared along with it.
    Axis& x = axes[kAxisX];
    if (x.valueWidget != nullptr) {
        removeParameterChild(x.valueWidget);
        delete x.valueWidget;
        x.valueWidget = nullptr;
    }
    if (knobDisplay != nullptr) {
        removeChild(knobDisplay);
        delete knobDisplay;
        knobDisplay = nullptr;
        x.display = nullptr;
    }
    // The tooltip and the overlay leave the children with the container and are released with the widget.
    x.tooltip = nullptr;
}

void KnobEditor::setDescriptionFormat(const TextHolder& format) {
    descriptionFormat = ScriptFormat(format, kDefaultDescription);
}

// Does nothing until both the value editor and the display exist. knobOffset is written on every
// call, so a script change reaches the bitmap on the next tick.
void KnobEditor::updateKnobDisplay(bool notify) {
    ValueWidget* valueWidget = axes[kAxisX].valueWidget;
    if (valueWidget == nullptr || knobDisplay == nullptr) return;
    knobDisplay->setNormalizedValue(notify, valueWidget->getNormalizedValue());
    knobDisplay->extraTurn = knobOffset;
}

void KnobEditor::update(int32_t framesPerSecond, uint64_t timeMs) {
    // Called each tick with notify off, so the display follows value and knobOffset changes from
    // any path. The display's and the tooltip's clocks then advance before the panel's own update.
    updateKnobDisplay(false);
    if (knobDisplay != nullptr) knobDisplay->update(framesPerSecond, timeMs);
    if (axes[kAxisX].tooltip != nullptr) axes[kAxisX].tooltip->update(framesPerSecond, timeMs);
    ParameterEditorInterface::update(framesPerSecond, timeMs);
}

TextHolder KnobEditor::getDescription() {
    ValueWidget* valueWidget = axes[kAxisX].valueWidget;
    if (valueWidget == nullptr) return ParameterEditorInterface::getDescription();
    // An empty format gives an empty text instead of the panel's default. The plain value, not the
    // normalised one, is printed into 100 bytes; with the default format, 42.3 prints as "42.3 %".
    if (descriptionFormat.isEmpty()) return TextHolder();
    char buffer[100];
    descriptionFormat.print(buffer, static_cast<int>(sizeof buffer), valueWidget->getValue());
    return TextHolder(buffer);
}

void KnobEditor::actionPerformed(const ActionEvent& event) {
    ValueWidget* valueWidget = axes[kAxisX].valueWidget;
    // actionHelpShow from this knob's own value editor is its double click. With
    // resetOnDoubleClick set, the value returns to defaultValue with notify, and the display takes
    // it with notify too; the event still goes on to the panel afterwards.
    if (resetOnDoubleClick && event.type == actionHelpShow && valueWidget != nullptr &&
        event.sender == static_cast<const ActionThrower*>(valueWidget)) {
        valueWidget->setValue(true, valueWidget->defaultValue);
        updateKnobDisplay(true);
    }
    // The display is refreshed before the panel sees any event, so a value the event changed is
    // already shown.
    updateKnobDisplay(false);
    ParameterEditorInterface::actionPerformed(event);
}

bool KnobEditor::mouseButton(Point& position, int button, int released, Widget* root, const Rect& clip) {
    // While axis X is inactive, the panel handles the button as usual.
    if (!axes[kAxisX].active)
        return ParameterEditorInterface::mouseButton(position, button, released, root, clip);
    ValueWidget* valueWidget = axes[kAxisX].valueWidget;
    // The description is shown only when the pointer is over the value editor. A click outside the
    // panel's absolute rectangle is not consumed; one inside goes to handleClick with truncated
    // coordinates.
    if (valueWidget != nullptr && valueWidget->getAbsoluteRect().containsPoint(position))
        valueWidget->showDescription();
    if (!getAbsoluteRect().containsPoint(position)) return false;
    return handleClick(truncateToInt(position.x), truncateToInt(position.y), button, released);
}

bool KnobEditor::mouseMove(Point& position, int button, Widget* root, const Rect& clip) {
    // While active, a move is never consumed, so other widgets still receive it.
    if (!axes[kAxisX].active) return ParameterEditorInterface::mouseMove(position, button, root, clip);
    ValueWidget* valueWidget = axes[kAxisX].valueWidget;
    if (valueWidget != nullptr && valueWidget->getAbsoluteRect().containsPoint(position))
        valueWidget->showDescription();
    return false;
}

} // namespace TESK
