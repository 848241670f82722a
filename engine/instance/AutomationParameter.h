#pragma once

#include "core/text/TextHolder.h"
#include "core/widget/Widget.h"
#include "widgets/editors/EditorAutomation.h"

#include <atomic>
#include <cstdint>

namespace TESK {

class ParameterEditorInterface;

// Host automation, thrown by an AutomationParameter with a = host parameter index and x = the value
// normalised to 0..1; the plug-in instance relays them to the host adapter.
inline constexpr uint32_t actionHostBeginEdit = 0xDE19AE59;
inline constexpr uint32_t actionHostAutomate = 0x37DE7752;
inline constexpr uint32_t actionHostEndEdit = 0xA0DD0FE4;

// One host-automatable parameter of a plug-in instance: it ties the X parameter of a parameter editor to
// a host parameter index. Editor to host: it listens to the editor and turns its edit begin, value change
// and edit end of that parameter into actionHostBeginEdit, actionHostAutomate and actionHostEndEdit with
// the editor's normalised value. Host to editor: it keeps the value the host set (pending until the next
// GUI tick hands it to the editor without notification). It also keeps the name, label and display format
// the host is shown (the name is the widget name). An invisible widget: it draws nothing, is never part of
// the widget tree, and is ticked on every GUI timer tick through the instance's animation list.
//
// Lifetime: reference counted. The instance's host-parameter list holds one reference, and, while the
// parameter is reachable by host calls, one on its editor; the editor holds one on the parameter (released
// when the editor goes). So neither can disappear under a host call or under an editor that still
// points here (the audio side reads the parameter's value through its editor).
//
// Threads: setHostValue, getHostValue and getValue run on the host's dispatcher or audio thread; the tick
// and events on the GUI thread (and on the dispatcher thread while a state is applied). value and pending
// are atomic: a host value and an editor change that meet resolve to whichever write comes last (an
// editor change drops a host value still waiting for the tick). The editor is read from host threads only
// through its fixed range and atomic value.
class AutomationParameter : public Widget, public EditorAutomation {
public:
    // With an editor: listens to it, becomes its automation parameter (the editor holds a reference) and
    // takes its normalised value.
    AutomationParameter(int32_t hostIndex, uint32_t kind, uint32_t index, ParameterEditorInterface* editor,
                        const TextHolder& name, const TextHolder& label, const TextHolder& displayFormat);
    ~AutomationParameter() override;

    // Translates the editor's edit events of this parameter into host automation; relays the rest.
    void actionPerformed(const ActionEvent& event) override;
    // Stores a host value and marks it pending, unless it equals the current value or either is NaN.
    void setHostValue(float newValue);
    // The current normalised value: the editor's, unless a host value is pending.
    float getHostValue();
    // The normalised value as last stored, without asking the editor (audio side).
    float getValue() const { return value.load(std::memory_order_relaxed); }
    bool isPending() const { return pending.load(std::memory_order_relaxed); }
    float getAutomatedValue() const override { return getValue(); }
    bool hasPendingHostValue() const override { return isPending(); }
    // The GUI tick: a pending host value goes to the editor without notification, and a visible editor
    // redraws.
    void idleTick();
    void update(int32_t framesPerSecond, uint64_t timeMs) override;

    // Reachability by host calls: takes (and gives back) one reference on the parameter and one on its
    // editor. The release may delete the parameter; the editor is let go after it.
    void retainForHost();
    static void releaseFromHost(AutomationParameter* parameter);

    ParameterEditorInterface* getEditor() const { return editor; }

    const int32_t hostIndex;
    const uint32_t kind;
    const uint32_t index;
    TextHolder label;
    TextHolder displayFormat;

private:
    // The editor's normalised value, unless a host value waits for it.
    void followEditor();

    ParameterEditorInterface* const editor; // not owned
    std::atomic<bool> pending{false};
    std::atomic<float> value{0.0f}; // normalised, 0..1
};

} // namespace TESK
