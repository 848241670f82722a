/*
 * Builds a parameter row from four parts and keeps them in step: a background, a name text, a
 * value text placed below, and a value editor covering the row. Value events from the editor are
 * turned into the editor family of events; before that, they update the bound float and the value
 * text. The panel overrides answer for axis X with the row's own kind, index and editor, and pass
 * every other axis to the base. Layout and styling helpers only move or recolour the existing
 * parts, so they must run after the constructor has built them.
 */
#include "widgets/controls/DebugParameterEditor.h"

#include "core/events/ActionIds.h"
#include "core/widget/WidgetMove.h"
#include "graphics/GraphicsAPI.h"
#include "widgets/editors/EditorActionIds.h"
#include "widgets/editors/ValueWidget.h"
#include "widgets/shapes/RectangleWidget.h"
#include "widgets/shapes/TextBox.h"

#include <cmath>
#include <cstdio>

namespace TESK {

namespace {

// The three colours of a style: background fill, name text, value text.
struct StyleColours {
    Color fill;
    Color name;
    Color value;
};

// Styles 0 and 2 have their own sets; every other style, 1 included, gets the last one.
StyleColours coloursForStyle(int32_t style) {
    if (style == 0) return {Color(150, 150, 150, 140), Color(30, 30, 30, 210), Color(30, 30, 30, 210)};
    if (style == 2) return {Color(255, 255, 255, 140), Color(49, 68, 152, 210), Color(49, 68, 152, 210)};
    return {Color(60, 60, 60, 140), Color(255, 255, 255, 210), Color(255, 255, 255, 210)};
}

// Whole units towards zero, kept inside int32 (NaN gives 0).
int32_t wholeUnits(float value) {
    const float whole = std::trunc(value);
    // Only NaN compares unequal to itself.
    if (!(whole == whole)) return 0;
    // 2147483520 is the largest float below 2^31, so anything from it upward clamps, and the cast
    // below never sees a value outside int32.
    if (whole >= 2147483520.0f) return INT32_MAX;
    if (whole <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(whole);
}

// The decimals that show a fine step: whole steps none, else the first of 1 to 6 places that holds it.
const char* decimalFormat(float fineStep) {
    // Zero and negative steps fail every test and get "%.6f". For example, 0.05 gets "%.2f", and
    // 0.25 gets "%.1f" because it is already at least 0.1.
    if (fineStep > 0.0f && std::trunc(fineStep) == fineStep) return "%.0f";
    if (fineStep >= 0.1f) return "%.1f";
    if (fineStep >= 0.01f) return "%.2f";
    if (fineStep >= 0.001f) return "%.3f";
    if (fineStep >= 0.0001f) return "%.4f";
    if (fineStep >= 0.00001f) return "%.5f";
    return "%.6f";
}

} // namespace

DebugParameterEditor::DebugParameterEditor(const Rect& rect, uint32_t index, int32_t style, const char* name,
                                           uint32_t kind, float minimum, float maximum, float step,
                                           float fineStep, float defaultValue, float* boundValue)
    : name(name), style(style), index(index), kind(kind) {
    setRect(rect);
    const float width = rect.right - rect.left;
    const float height = rect.bottom - rect.top;
    const StyleColours colours = coloursForStyle(style);

    // A transparent frame with the style's fill, at row-local origin and covering the whole row.
    background = new RectangleWidget(Rect(0, 0, width, height), Color(0, 0, 0, 0), colours.fill);
    addChild(background, true);
    // Uses the stored member, because the constructor's name parameter shadows it.
    nameBox = new TextBox(Rect(1, 1, width, height), this->name, colours.name, 0, false, 0.0f,
                          Color(0, 0, 0, 255), Point(1, 1), TextHolder("SmallFont"));
    addChild(nameBox, true);
    valueWidget =
        new ValueWidget(Rect(0, 0, width, height), 2, false, minimum, maximum, step, defaultValue, fineStep);
    // Unlike the three display parts, the value editor joins through addParameterChild.
    addParameterChild(valueWidget, true);
    // Integer halving of the whole height: a height of 21 puts the value box's top at 10.
    const float halfHeight = static_cast<float>(wholeUnits(height) / 2);
    valueBox = new TextBox(Rect(0, halfHeight, width - 1.0f, height), TextHolder(), colours.value, 0, false,
                           0.0f, Color(0, 0, 0, 255), Point(1, 1), TextHolder("SmallFont"));
    addChild(valueBox, true);

    // Snapping is off for the three silent setValue calls (notify false), which end with the
    // default value in the editor and its text shown.
    valueWidget->snapToStep = false;
    for (const float start : {defaultValue + step, defaultValue - step, defaultValue}) {
        valueWidget->setValue(false, start);
        refreshText(valueWidget->getValue());
    }
    // The interaction flags are set only after the initial values are in place.
    valueWidget->stepOnClick = true;
    valueWidget->doubleClickEnabled = false;
    valueWidget->modifierSelectsFineStep = true;

    // The bound float's contents override the default. The call is silent, so the constructor
    // neither writes the float back nor throws a value event.
    if (boundValue != nullptr) {
        this->boundValue = boundValue;
        valueWidget->setValue(false, *boundValue);
        refreshText(valueWidget->getValue());
    }
}

DebugParameterEditor::~DebugParameterEditor() {
    // The parts are detached first and then deleted, so the container holds no pointers to freed
    // widgets.
    removeAllChildren();
    delete nameBox;
    delete valueBox;
    delete valueWidget;
    delete background;
}

// --- Values ---

TextHolder DebugParameterEditor::formatValueText(float value) {
    TextHolder text;
    if (textCallback) {
        textCallback(text, value);
    } else {
        char buffer[kMaxValueCharacters + 1];
        if (style == 0) {
            // Rounds half up in double: 2.5 gives 3, and -2.5 gives -2.
            const double rounded = std::floor(static_cast<double>(value) + 0.5);
            // Out-of-range values print as the nearest int instead of overflowing the conversion.
            const int whole = !(rounded == rounded)      ? 0
                              : rounded >= 2147483647.0  ? INT32_MAX
                              : rounded <= -2147483648.0 ? INT32_MIN
                                                         : static_cast<int>(rounded);
            std::snprintf(buffer, sizeof buffer, "%d", whole);
        } else if (style == 2) {
            // A value of 0.49 shows "False"; 0.5 and above show "True".
            std::snprintf(buffer, sizeof buffer, "%s", value >= 0.5f ? "True" : "False");
        } else {
            // Style 1 and any unknown style use decimals chosen from the editor's current fine
            // step.
            std::snprintf(buffer, sizeof buffer, decimalFormat(valueWidget->fineStep),
                          static_cast<double>(value));
        }
        text.assign(buffer);
    }
    // Built-in texts already fit in the 40-byte buffer; this cut mainly limits callback texts.
    if (text.getCharCount() > kMaxValueCharacters) text.assign(text.getText(), kMaxValueCharacters);
    return text;
}

void DebugParameterEditor::refreshText(float value) {
    valueBox->text = formatValueText(value);
    valueBox->invalidate(-1);
}

void DebugParameterEditor::refreshCurrentText() {
    refreshText(valueWidget->getValue());
}

void DebugParameterEditor::setValue(float value) {
    valueWidget->setValue(false, value);
    refreshCurrentText();
}

void DebugParameterEditor::refreshFromBoundValue() {
    // Notifying, so the editor's actionValueSet comes back through actionPerformed, which rewrites
    // the float and the text and throws actionEditorValueChanged. Without a bound float, nothing
    // happens.
    if (boundValue != nullptr) valueWidget->setValue(true, *boundValue);
}

// --- Panel overrides ---

uint32_t DebugParameterEditor::getKind(int axis) {
    // Only axis X has the row's own address; other axes use the base's answers.
    return axis == kAxisX ? kind : ParameterEditorInterface::getKind(axis);
}

uint32_t DebugParameterEditor::getIndex(int axis) {
    return axis == kAxisX ? index : ParameterEditorInterface::getIndex(axis);
}

void DebugParameterEditor::resendValue(int axis) {
    // On axis X, the value editor announces its value, with noValue passed for both arguments.
    if (axis == kAxisX)
        valueWidget->announceValue(ValueWidget::noValue, ValueWidget::noValue);
    else
        ParameterEditorInterface::resendValue(axis);
}

float DebugParameterEditor::getValue(int axis) {
    return axis == kAxisX ? valueWidget->getValue() : ParameterEditorInterface::getValue(axis);
}

void DebugParameterEditor::setParameter(uint32_t parameterKind, uint32_t parameterIndex, bool notify,
                                        float value) {
    // Both kind and index must match. The call then goes to the children whether or not it
    // matched.
    if (parameterKind == kind && parameterIndex == index) {
        valueWidget->setValue(notify, value);
        refreshCurrentText();
    }
    ParameterDistributorContainer::setParameter(parameterKind, parameterIndex, notify, value);
}

void DebugParameterEditor::getParameter(uint32_t parameterKind, uint32_t parameterIndex, float& value,
                                        bool& valid) {
    // The base call runs afterwards and may still change value and valid.
    if (parameterKind == kind && parameterIndex == index) {
        value = valueWidget->getValue();
        valid = true;
    }
    ParameterDistributorContainer::getParameter(parameterKind, parameterIndex, value, valid);
}

void DebugParameterEditor::actionPerformed(const ActionEvent& event) {
    // Kind and index become the events' signed a and b, so values above INT32_MAX turn negative.
    const int32_t a = static_cast<int32_t>(kind);
    const int32_t b = static_cast<int32_t>(index);
    if (event.sender == static_cast<ActionThrower*>(valueWidget)) {
        switch (event.type) {
            case actionValueDragBegin:
                throwEvent(actionEditorEditBegin, a, b, nullptr, nullptr, event.x);
                return;
            case actionValueDragEnd:
                throwEvent(actionEditorEditEnd, a, b, nullptr, nullptr, event.x);
                return;
            // The bound float is written first, so listeners of actionEditorValueChanged already
            // find the new value in it.
            case actionValueSet: {
                const float value = event.x;
                if (boundValue != nullptr) *boundValue = value;
                refreshText(value);
                throwEvent(actionEditorValueChanged, a, b, nullptr, nullptr, value);
                return;
            }
            default:
                forwardEvent(event);
                return;
        }
    }
    // The redraw request is re-sent from a copy whose sender is the row.
    if (event.type == actionRedrawRect && event.sender == static_cast<ActionThrower*>(valueBox)) {
        ActionEvent fromRow(event);
        fromRow.sender = this;
        forwardEvent(fromRow);
        return;
    }
    forwardEvent(event);
}

void DebugParameterEditor::draw(Widget* root, const Rect& clip) {
    // Draws only the children, through Container's draw rather than the panel base's.
    Container::draw(root, clip);
}

bool DebugParameterEditor::keyPressed(Point& position, int8_t character, Widget* root) {
    // The key event is thrown before the children get the key, and only when the point lies inside
    // the row's absolute rectangle.
    if (getAbsoluteRect().containsPoint(position)) throwEvent(actionEditorKey, character);
    return Container::keyPressed(position, character, root);
}

// --- Styling ---

void DebugParameterEditor::setFont(const char* fontName) {
    nameBox->font.assign(fontName);
    valueBox->font.assign(fontName);
}

void DebugParameterEditor::setFrameColour(const Color& colour) {
    background->setFrameColour(colour);
}

void DebugParameterEditor::setFillColour(const Color& colour) {
    background->setFillColour(colour);
}

void DebugParameterEditor::setNameColours(const Color& text, const Color& shadow) {
    nameBox->textColour = text;
    nameBox->shadowColour = shadow;
    // The shadow is on unless alpha is exactly 0; the same rule holds for the value box.
    nameBox->shadow = shadow.alpha != 0.0f;
}

void DebugParameterEditor::setValueColours(const Color& text, const Color& shadow) {
    valueBox->textColour = text;
    valueBox->shadowColour = shadow;
    valueBox->shadow = shadow.alpha != 0.0f;
}

void DebugParameterEditor::moveBoxTo(TextBox& box, float x, float y) {
    // The offsets are truncated toward zero: moving a box whose left edge is at 0 to x 10.7 shifts
    // it by 10.
    moveWidgetBy(box, wholeUnits(x - box.rect.left), wholeUnits(y - box.rect.top));
}

void DebugParameterEditor::alignValueRight() {
    const float width = rect.right - rect.left;
    const float boxWidth = valueBox->rect.right - valueBox->rect.left;
    // With the constructor's sizes (row 100 wide, box 99 wide), x is 0 and y is 1.
    moveBoxTo(*valueBox, width - 1.0f - boxWidth, 1.0f);
    valueBox->alignment = 1;
}

void DebugParameterEditor::centreValue(float dx, float dy) {
    const float width = rect.right - rect.left;
    const float height = rect.bottom - rect.top;
    const float boxWidth = valueBox->rect.right - valueBox->rect.left;
    GraphicsAPI* graphics = globalGraphics;
    // Without graphics, a font height of 1 is assumed.
    const int32_t fontHeight = graphics != nullptr ? graphics->getFontHeight(valueBox->font.getText()) : 1;
    // A row 100 by 20 with a 99-wide box, font height 10 and no offset gives x 0.5 (a move of 0)
    // and y 5.
    moveBoxTo(*valueBox, (width + dx - boxWidth) / 2.0f,
              (height - static_cast<float>(fontHeight)) / 2.0f + dy);
    valueBox->alignment = 2;
    nameBox->hide(false);
}

void DebugParameterEditor::hideValueWidget() {
    valueWidget->hide(false);
}

void DebugParameterEditor::showValueWidget() {
    valueWidget->show(true);
}

} // namespace TESK
