/*
 * Registers the script commands that build parameter editors and act on them.
 * ParameterEditorInterface and KnobEditor lines create an editor and append it to the script's
 * pending lists. AddSliderDisplay works on the most recently added editor, while SaveParameter and
 * AutomateParameter look an earlier editor up by name, so these lines must come after the editor
 * lines they refer to. The knob angle range set by SetKnobEditorMinMaxAngle stays in script.run
 * and applies to every knob built until RestoreKnobEditorMinMaxAngle. At the end of a run, a hook
 * can mark every pending editor as normalized.
 */
#include "engine/commands/EditorCommands.h"

#include "core/hash/NameHash.h"
#include "core/params/ParameterAddress.h"
#include "core/params/ParameterDistributorSaveContainer.h"
#include "core/widget/WidgetMove.h"
#include "engine/instance/PluginInterface.h"
#include "engine/script/ScriptInterpreter.h"
#include "graphics/GraphicsAPI.h"
#include "widgets/editors/EditorMath.h"
#include "widgets/editors/EditorTooltip.h"
#include "widgets/editors/KnobEditor.h"
#include "widgets/editors/ParameterEditorInterface.h"
#include "widgets/editors/RotatingBitmapDisplay.h"
#include "widgets/editors/SliderBitmapDisplay.h"
#include "widgets/editors/ValueWidget.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace TESK {

namespace {

using Arguments = std::vector<TextHolder>;

// The samples of one 60 Hz frame at 44100 Hz: a per-sample smoothing factor raised to it is the
// per-frame factor the slider animation uses.
constexpr float kSamplesPerFrame = 735.0f;

// "?" draws a default in [minimum, maximum).
float defaultValue(const TextHolder& text, float minimum, float maximum) {
    if (text == "?")
        return minimum + (maximum - minimum) * (static_cast<float>(std::rand()) * 4.656612873077393e-10f);
    // Any text other than the exact "?" is read as a number.
    return text.toFloat();
}

void addEditor(ScriptInterpreter& script, ParameterEditorInterface* editor, const TextHolder& name) {
    // The three pushes keep the editor list and the name list in step, position for position,
    // which is what lets findEditor turn a name's position into an editor.
    script.pending.widgets.push_back(editor);
    script.pending.parameterEditors.push_back(editor);
    script.pending.parameterNames.push_back(name);
}

// The first editor of that parameter name, null when there is none.
ParameterEditorInterface* findEditor(ScriptInterpreter& script, const TextHolder& name) {
    const int32_t position = script.pending.findParameter(name);
    // A negative position means the name was never added.
    if (position < 0) return nullptr;
    return script.pending.parameterEditors[static_cast<size_t>(position)];
}

void parameterEditorLine(ScriptInterpreter& script, const Arguments& a, const TextHolder&) {
    // The line takes exactly 14 arguments; any other count is ignored. a[0] is the name, a[1..4]
    // the panel's x, y, width and height, a[5] and a[6] the range, a[8] the default ("?" allowed)
    // and a[11..13] the unit texts.
    if (a.size() != 14) return;
    const float minimum = a[5].toFloat();
    const float maximum = a[6].toFloat();
    auto* panel = new ParameterEditorInterface();
    panel->setRect(Rect(static_cast<float>(a[1].toInt()), static_cast<float>(a[2].toInt()),
                        static_cast<float>(a[3].toInt()), static_cast<float>(a[4].toInt())));
    // The value widget covers the whole panel from its own origin, with the width and height
    // truncated to whole numbers.
    auto* valueWidget =
        new ValueWidget(Rect(0.0f, 0.0f, static_cast<float>(truncateToInt(panel->rect.getWidth())),
                             static_cast<float>(truncateToInt(panel->rect.getHeight()))),
                        truncateToInt(a[9].toFloat()), false, minimum, maximum, a[7].toFloat(),
                        defaultValue(a[8], minimum, maximum), a[10].toFloat());
    ParameterEditorInterface::Axis& x = panel->axis(ParameterEditorInterface::kAxisX);
    x.valueWidget = valueWidget;
    // The parameter index is the hash of the name, so two editors with the same name get the same
    // index.
    x.index = nameHash(a[0].getText());
    x.kind = kNamedParameterKind;
    // The panel holds its value editor by reference and lets go of it when it goes.
    valueWidget->retain(true);
    panel->addReleasedObject(valueWidget);
    panel->addParameterChild(valueWidget, true);
    panel->setUnitTexts(a[11], a[12], a[13]);
    addEditor(script, panel, a[0]);

    // These settings are copied when the editor is made, so later changes to script.settings leave
    // this editor as it is.
    valueWidget->stepOnClick = script.settings.stepOnClick;
    valueWidget->doubleClickEnabled = script.settings.resetOnDoubleClick;
    valueWidget->resetOnDoubleClick = script.settings.resetOnDoubleClick;
    panel->tooltipOnMouseover = false;
    panel->redrawIndex = script.run.dirtyIndex;
}

// A knob's tooltip content: empty hides the tooltip; the name of a registered bitmap shows that bitmap,
// centred over the knob, instead of any text; anything else is the description format.
void applyTooltipContent(KnobEditor& knob, const TextHolder& content) {
    // The description format is set first and is cleared again only when the content turns out to
    // be a bitmap.
    knob.setDescriptionFormat(content);
    EditorTooltip* tooltip = knob.axis(ParameterEditorInterface::kAxisX).tooltip;
    if (content.isEmpty()) {
        if (tooltip != nullptr) tooltip->hide(false);
        return;
    }
    GraphicsAPI* graphics = globalGraphics;
    // A bitmap narrower than 2 pixels counts as no bitmap, and the content then stays as text.
    if (tooltip == nullptr || graphics == nullptr || graphics->getBitmapWidth(content.getText()) < 2) return;
    tooltip->setBitmap(content.getText(), true);
    // The tooltip is first shifted so its left edge sits at 0, then moved by half the width
    // difference. For example, a 60-wide knob and a 20-wide tooltip leave the tooltip's left edge
    // at 20.
    moveWidgetBy(*tooltip, -truncateToInt(tooltip->rect.left), 0);
    const float difference =
        static_cast<float>(truncateToInt(knob.rect.getWidth()) - truncateToInt(tooltip->rect.getWidth()));
    moveWidgetBy(*tooltip, truncateToInt(difference * 0.5f), 0);
    knob.setDescriptionFormat(TextHolder());
}

void knobEditorLine(ScriptInterpreter& script, const Arguments& a, const TextHolder&) {
    // The line takes exactly 16 arguments. a[1] and a[2] give the position, a[3] the parameter
    // name (hashed and registered), a[8] the default ("?" allowed), a[10] the tooltip content,
    // trimmed, and a[11] the expression bound to knobOffset.
    if (a.size() != 16) return;
    const float minimum = a[4].toFloat();
    const float maximum = a[5].toFloat();
    auto* knob =
        new KnobEditor(a[0], Point(static_cast<float>(a[1].toInt()), static_cast<float>(a[2].toInt())),
                       kNamedParameterKind, nameHash(a[3].getText()), truncateToInt(a[15].toFloat()), minimum,
                       maximum, a[6].toFloat(), defaultValue(a[8], minimum, maximum), a[7].toFloat(),
                       a[12].toFloat(), a[14].toFloat(), truncateToInt(a[9].toFloat()), a[13].toInt() != 0);
    applyTooltipContent(*knob, a[10].trimmed());
    if (EditorTooltip* tooltip = knob->axis(ParameterEditorInterface::kAxisX).tooltip)
        tooltip->setLetterSpacing(tooltip->getLetterSpacing() + static_cast<float>(script.run.letterSpacing));
    script.bindExpression(&knob->knobOffset, a[11], true);
    // Watching knobOffset lets changes from the bound expression reach the knob.
    knob->watchValue(&knob->knobOffset, 0);
    addEditor(script, knob, a[3]);

    ValueWidget* valueWidget = knob->getValueWidget(ParameterEditorInterface::kAxisX);
    valueWidget->stepOnClick = script.settings.stepOnClick;
    knob->resetOnDoubleClick = script.settings.resetOnDoubleClick;
    valueWidget->doubleClickEnabled = script.settings.resetOnDoubleClick;
    knob->tooltipOnMouseover = script.settings.tooltipOnMouseover;
    knob->tooltipOnValueChanged = script.settings.tooltipOnValueChanged;
    knob->updateKnobDisplay(false);
    const float unset = ScriptRunSettings::kUnsetAngle;
    // The range is overridden only when both angles are set; if either is unset, the display keeps
    // its own angles.
    if (script.run.knobMinAngle != unset && script.run.knobMaxAngle != unset) {
        knob->getKnobDisplay()->minimumAngle = script.run.knobMinAngle;
        knob->getKnobDisplay()->maximumAngle = script.run.knobMaxAngle;
    }
    knob->redrawIndex = script.run.dirtyIndex;
}

void sliderDisplayLine(ScriptInterpreter& script, const Arguments& a, const TextHolder&) {
    // The line takes 7 or 8 arguments and is ignored when no editor has been added yet or the last
    // one has no value widget.
    if (a.size() != 7 && a.size() != 8) return;
    if (script.pending.parameterEditors.empty()) return;
    ParameterEditorInterface* editor = script.pending.parameterEditors.back();
    ValueWidget* valueWidget = editor->getValueWidget(ParameterEditorInterface::kAxisX);
    if (valueWidget == nullptr) return;
    Rect area(0.0f, 0.0f, static_cast<float>(a[2].toInt()), static_cast<float>(a[3].toInt()));
    // a[0] and a[1] offset the slider from the editor's truncated top-left corner. An editor at
    // (100.7, 50) with offsets (5, 3) puts the slider at (105, 53).
    area.offset(static_cast<float>(a[0].toInt() + truncateToInt(editor->rect.left)),
                static_cast<float>(a[1].toInt() + truncateToInt(editor->rect.top)));
    auto* slider = new SliderBitmapDisplay(area, a[4], a[5].toInt() != 0);
    // The editor holds the slider by reference; the installed build holds the widget.
    slider->retain(true);
    editor->addReleasedObject(slider);
    script.pending.widgets.push_back(slider);
    // Raising the per-sample coefficient to 735 gives the per-frame factor; for example, 0.999
    // becomes about 0.479.
    slider->smoothing = std::pow(script.run.smoothingCoefficient, kSamplesPerFrame);
    valueWidget->attachDisplay(slider, true);
    const auto* instance = dynamic_cast<const PluginInterface*>(&script.instance());
    // The grid is 2 when the instance is not a PluginInterface or its backing scale is exactly 1.
    if (instance == nullptr || instance->backingScale == 1.0f) slider->grid = 2.0f;
    slider->curve = a[6].toFloat();
    // Set before the first placement, so that the thumb starts on the side it will stay on.
    if (a.size() == 8) slider->reversed = a[7].toFloat() != 0.0f;
    // Places the thumb once at the widget's current value.
    slider->setNormalizedValue(true, slider->convertValue());
}

void saveParameterLine(ScriptInterpreter& script, const Arguments& a, const TextHolder&) {
    if (a.size() != 1) return;
    auto* instance = dynamic_cast<ParameterDistributorSaveContainer*>(&script.instance());
    ParameterEditorInterface* editor = findEditor(script, a[0]);
    // Both conditions must hold: the instance must be a save container, and an editor with that
    // name must already exist.
    if (instance == nullptr || editor == nullptr) return;
    instance->registerValue(kNamedParameterKind, editor->getIndexX());
}

void automateParameterLine(ScriptInterpreter& script, const Arguments& a, const TextHolder&) {
    if (a.size() != 4) return;
    auto* instance = dynamic_cast<PluginInterface*>(&script.instance());
    ParameterEditorInterface* editor = findEditor(script, a[0]);
    // Only editors that have a value widget on the X axis can be automated; a[1..3] are passed
    // through unchanged.
    if (instance == nullptr || editor == nullptr ||
        editor->getValueWidget(ParameterEditorInterface::kAxisX) == nullptr)
        return;
    instance->addAutomationParameter(editor->getKindX(), editor->getIndexX(), editor, a[1], a[2], a[3]);
}

} // namespace

void registerEditorCommands(ScriptInterpreter& script) {
    ScriptCommandTable& table = script.commands();
    table.setHandler("ParameterEditorInterface", parameterEditorLine);
    table.setHandler("KnobEditor", knobEditorLine);
    table.setHandler("SetKnobEditorMinMaxAngle",
                     [](ScriptInterpreter& s, const Arguments& a, const TextHolder&) {
                         // Any count other than 2 is ignored. Knobs built before this line keep
                         // their angles.
                         if (a.size() != 2) return;
                         s.run.knobMinAngle = a[0].toFloat();
                         s.run.knobMaxAngle = a[1].toFloat();
                     });
    table.setHandler("RestoreKnobEditorMinMaxAngle",
                     [](ScriptInterpreter& s, const Arguments&, const TextHolder&) {
                         s.run.knobMinAngle = ScriptRunSettings::kUnsetAngle;
                         s.run.knobMaxAngle = ScriptRunSettings::kUnsetAngle;
                     });
    table.setHandler("AddSliderDisplay", sliderDisplayLine);
    table.setHandler("SaveParameter", saveParameterLine);
    table.setHandler("AutomateParameter", automateParameterLine);
    script.addRunEndHook([](ScriptInterpreter& s) {
        // Marks every editor in the pending list at the end of the run, whenever it was added.
        if (!s.run.normalizeOnSave) return;
        for (ParameterEditorInterface* editor : s.pending.parameterEditors)
            editor->normalizedParameter = true;
    });
}

} // namespace TESK
