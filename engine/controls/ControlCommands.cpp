/*
 * Attaches controls to the parameter editor the run created last, and builds oscilloscope views.
 * The tooltip and step-button lines find that editor through lastEditor and place their widget
 * with offsetFrom, relative to the editor's edges. Each created object is retained and handed to
 * the editor with addReleasedObject, and visible ones also join the pending widget list.
 * registerControlCommands installs the handlers and binds the step actions and a copy of the
 * oscilloscope hookup into lambdas.
 */
#include "engine/controls/ControlCommands.h"

#include "core/widget/WidgetMove.h"
#include "engine/script/ScriptCommandTable.h"
#include "engine/script/ScriptInterpreter.h"
#include "engine/vm/OscilloscopeBuffer.h"
#include "engine/vm/VirtualMachineGUI.h"
#include "widgets/controls/AutoActionActivity.h"
#include "widgets/controls/BitmapButton.h"
#include "widgets/controls/TooltipWidget.h"
#include "widgets/editors/EditorActionIds.h"
#include "widgets/editors/ParameterEditorInterface.h"
#include "widgets/editors/ValueWidget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace TESK {

namespace {

using Arguments = std::vector<TextHolder>;

// Step actions of AutoActionActivity.
constexpr int32_t kStepUpAction = 7;
constexpr int32_t kStepDownAction = 8;

ParameterEditorInterface* lastEditor(ScriptInterpreter& script) {
    return script.pending.parameterEditors.empty() ? nullptr : script.pending.parameterEditors.back();
}

// An editor edge as whole units, plus a script offset, kept inside int32 whatever the script gave.
int32_t offsetFrom(float edge, int32_t offset) {
    // Example: edge 12.9 and offset -5 give 12 - 5 = 7. A NaN edge fails whole == whole and counts
    // as 0, and the clamp keeps sums beyond the int32 range from reaching the cast.
    const double whole = std::trunc(static_cast<double>(edge));
    const double sum = (whole == whole ? whole : 0.0) + offset;
    return static_cast<int32_t>(
        std::clamp(sum, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

void addTooltipLine(ScriptInterpreter& script, const Arguments& a, const TextHolder&) {
    if (a.size() != 4) return;
    ParameterEditorInterface* editor = lastEditor(script);
    if (editor == nullptr) return;
    ValueWidget* valueWidget = editor->getValueWidget(ParameterEditorInterface::kAxisX);
    ParameterEditorInterface::Axis& x = editor->axis(ParameterEditorInterface::kAxisX);
    // A tooltip already set on the X axis makes the line do nothing, so a repeated line cannot
    // stack two bubbles.
    if (valueWidget == nullptr || x.tooltip != nullptr) return;

    auto* tooltip = new TooltipWidget(Rect(0, 0, 0, 0), Color(210, 210, 210, 255), Color(0, 0, 0, 0),
                                      Color(0, 0, 0, 200), Color(90, 90, 90, 255), 0.5f, 1.5f, 0.0f,
                                      Color(0, 0, 0, 0), Point(0, 4), "SmallFont");
    // Replaces the box the appearance grew and placed.
    tooltip->setRect(Rect(0, 0, static_cast<float>(a[2].toInt()), static_cast<float>(a[3].toInt())));
    // The retain pairs with addReleasedObject, which lets the editor give this reference back when
    // it goes.
    tooltip->retain(true);
    x.tooltip = tooltip;
    editor->addReleasedObject(tooltip);
    // The box starts at 0,0, so this move puts its top-left at the editor edge plus the offset:
    // editor left 100 and x 8 give 108.
    moveWidgetBy(*tooltip, offsetFrom(editor->rect.left, a[0].toInt()),
                 offsetFrom(editor->rect.top, a[1].toInt()));

    // These style values override what the constructor was given: the run's tooltip font, a
    // translucent black fill and a fully transparent frame.
    tooltip->font = script.run.tooltipFont;
    tooltip->textScale = 1.0f;
    tooltip->letterSpacing = 1.0f;
    tooltip->frameColour = Color(0, 0, 0, 0);
    tooltip->fillColour = Color(0, 0, 0, 100);
    tooltip->textColour = Color(255, 255, 255, 150);
    tooltip->showTime = 0.0f;
    tooltip->fadeTime = 0.15f;

    script.pending.widgets.push_back(tooltip);
    editor->tooltipOnMouseover = true;
    // Fills the tooltip's text with the current value.
    valueWidget->announceValue(ValueWidget::noValue, ValueWidget::noValue);
}

void addStepButtonLine(ScriptInterpreter& script, const Arguments& a, int32_t action) {
    if (a.size() != 7) return;
    ParameterEditorInterface* editor = lastEditor(script);
    if (editor == nullptr) return;

    // Example: an editor at left 100, top 40 with arguments 10, 5, 20, 16 gives a button from
    // 110,45 to 130,61.
    const float left = static_cast<float>(offsetFrom(editor->rect.left, a[0].toInt()));
    const float top = static_cast<float>(offsetFrom(editor->rect.top, a[1].toInt()));
    const Rect rect(left, top, left + static_cast<float>(a[2].toInt()),
                    top + static_cast<float>(a[3].toInt()));
    const char* pressed = a[6].getText();
    auto* button =
        new BitmapButton(rect, a[4].getText(), a[5].getText(), pressed, pressed, pressed, pressed, "", "");
    button->retain(true);
    editor->addReleasedObject(button);
    script.pending.widgets.push_back(button);

    // The activity links the button's click to the step action on this editor. It goes only to the
    // editor's released objects, not to the widget list.
    auto* step = new AutoActionActivity(action, actionButtonClicked, button, editor, "", 0.0f, 0.0f, 0, 0,
                                        nullptr, nullptr);
    step->retain(true);
    editor->addReleasedObject(step);
}

void oscilloscopeViewLine(ScriptInterpreter& script, const Arguments& a, const OscilloscopeHookup& hookup) {
    if (a.size() != 12) return;
    float v[12];
    for (size_t i = 0; i < 12; ++i) v[i] = a[i].toFloat();
    auto* view = new OscilloscopeView(hookup.display, Rect(v[2], v[3], v[4], v[5]),
                                      Color(v[6], v[7], v[8], v[9]), v[0], v[1], v[10], v[11]);
    view->redrawOnUpdate = true;
    // Capture is only ever switched on here. A view without a flag still draws from the display
    // channels.
    if (hookup.captureFlag != nullptr) hookup.captureFlag->store(true, std::memory_order_relaxed);
    view->redrawIndex = script.run.dirtyIndex;
    script.pending.widgets.push_back(view);
}

} // namespace

void registerControlCommands(ScriptCommandTable& table, const OscilloscopeHookup& oscilloscope) {
    TooltipWidget::installAsEditorTooltips();
    table.setHandler("AddTooltip", addTooltipLine);
    table.setHandler("AddStepUpButton", [](ScriptInterpreter& script, const Arguments& a, const TextHolder&) {
        addStepButtonLine(script, a, kStepUpAction);
    });
    table.setHandler("AddStepDownButton",
                     [](ScriptInterpreter& script, const Arguments& a, const TextHolder&) {
                         addStepButtonLine(script, a, kStepDownAction);
                     });
    table.setHandler("OscilloscopeView",
                     [oscilloscope](ScriptInterpreter& script, const Arguments& a, const TextHolder&) {
                         oscilloscopeViewLine(script, a, oscilloscope);
                     });
}

void registerControlCommands(VirtualMachineGUI& instance) {
    OscilloscopeHookup hookup;
    hookup.display = instance.getOscilloscope().display;
    hookup.captureFlag = &instance.oscilloscopeCapture;
    registerControlCommands(instance.getScript().commands(), hookup);
}

} // namespace TESK
