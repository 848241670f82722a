/*
 * Implements the two-way link between an editor's X value and a host parameter. The constructor
 * registers as the editor's listener and automation parameter, so actionPerformed sees the
 * editor's edit events and turns the matching ones into host events. setHostValue parks a host
 * value as pending, and idleTick, driven by update, writes it into the editor. followEditor
 * refreshes value from the editor only while nothing is pending, so the editor's older value never
 * overwrites a host value before the tick delivers it.
 */
#include "engine/instance/AutomationParameter.h"

#include "widgets/editors/EditorActionIds.h"
#include "widgets/editors/ParameterEditorInterface.h"

namespace TESK {

AutomationParameter::AutomationParameter(int32_t hostIndex, uint32_t kind, uint32_t index,
                                         ParameterEditorInterface* editor, const TextHolder& name,
                                         const TextHolder& label, const TextHolder& displayFormat)
    : Widget(Rect(), nullptr), hostIndex(hostIndex), kind(kind), index(index), label(label),
      displayFormat(displayFormat), editor(editor) {
    setName(name.getText());
    // Without an editor the parameter stays unlinked, and its value stays 0.
    if (editor == nullptr) return;
    editor->addListener(this);
    editor->automationParameter = this;
    // The editor keeps the parameter it points to alive for as long as it may be read through it.
    retain(true);
    editor->addReleasedObject(this);
    value.store(editor->getNormalizedValueX(), std::memory_order_relaxed);
}

AutomationParameter::~AutomationParameter() = default;

void AutomationParameter::retainForHost() {
    retain(true);
    if (editor != nullptr) editor->retain(true);
}

void AutomationParameter::releaseFromHost(AutomationParameter* parameter) {
    if (parameter == nullptr) return;
    // Read before the release, because that release may delete the parameter.
    ParameterEditorInterface* heldEditor = parameter->editor;
    parameter->release(true);
    if (heldEditor != nullptr) heldEditor->release(true);
}

void AutomationParameter::followEditor() {
    if (editor != nullptr && !pending.load(std::memory_order_relaxed))
        value.store(editor->getNormalizedValueX(), std::memory_order_relaxed);
}

void AutomationParameter::setHostValue(float newValue) {
    const float current = value.load(std::memory_order_relaxed);
    // Equal or unordered (NaN on either side): nothing to hand on.
    if (newValue < current || newValue > current) {
        value.store(newValue, std::memory_order_relaxed);
        pending.store(true, std::memory_order_relaxed);
    }
}

float AutomationParameter::getHostValue() {
    followEditor();
    return value.load(std::memory_order_relaxed);
}

void AutomationParameter::idleTick() {
    // The exchange clears pending in one step, so a host value set after it stays pending for the
    // next tick instead of being lost.
    if (!pending.exchange(false, std::memory_order_relaxed) || editor == nullptr) return;
    editor->setNormalizedValueX(false, value.load(std::memory_order_relaxed));
    // A hidden editor, or one under a hidden parent, takes the value without a redraw.
    if (editor->isVisible() && (editor->parent == nullptr || editor->parent->isVisible()))
        editor->invalidate(-1);
}

void AutomationParameter::update(int32_t, uint64_t) {
    idleTick();
}

void AutomationParameter::actionPerformed(const ActionEvent& event) {
    uint32_t thrown = 0;
    if (editor != nullptr && event.sender == static_cast<const ActionThrower*>(editor)) {
        const auto a = static_cast<uint32_t>(event.a);
        const auto b = static_cast<uint32_t>(event.b);
        // Parameter events carry index then kind in a and b, and editor events carry kind then
        // index. For example, with kind 2 and index 0, a parameter change with a = 0 and b = 2
        // matches.
        const bool indexFirst = a == index && b == kind;
        const bool kindFirst = a == kind && b == index;
        switch (event.type) {
            case actionParameterEditBegin:
                thrown = indexFirst ? actionHostBeginEdit : 0;
                break;
            case actionParameterChanged:
                thrown = indexFirst ? actionHostAutomate : 0;
                break;
            case actionParameterEditEnd:
                thrown = indexFirst ? actionHostEndEdit : 0;
                break;
            case actionEditorEditBegin:
                thrown = kindFirst ? actionHostBeginEdit : 0;
                break;
            case actionEditorValueChanged:
                thrown = kindFirst ? actionHostAutomate : 0;
                break;
            case actionEditorEditEnd:
                thrown = kindFirst ? actionHostEndEdit : 0;
                break;
            default:
                break;
        }
    }
    // The editor changed after the host's value arrived (a drag, a restored state): the later write wins,
    // and the tick must not put the older host value back.
    if (thrown == actionHostAutomate) pending.store(false, std::memory_order_relaxed);
    // Runs after pending may have been cleared, so the thrown value is the editor's current one.
    followEditor();
    if (thrown != 0) {
        throwEvent(thrown, hostIndex, 0, nullptr, nullptr, value.load(std::memory_order_relaxed), 0.0f);
        return;
    }
    // Events that are not edits of this parameter are forwarded unchanged.
    forwardEvent(event);
}

} // namespace TESK
