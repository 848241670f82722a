#pragma once

#include "core/text/TextHolder.h"
#include "core/widget/Widget.h"

#include <cstdint>

namespace TESK {

// Host automation, thrown by an AutomationParameter with a = host parameter index and x = the value
// normalised to 0..1; the plug-in instance relays them to the host adapter.
inline constexpr uint32_t actionHostBeginEdit = 0xDE19AE59;
inline constexpr uint32_t actionHostAutomate = 0x37DE7752;
inline constexpr uint32_t actionHostEndEdit = 0xA0DD0FE4;

// One host-automatable parameter of a plug-in instance: its host index, the parameter address it stands
// for, the value the host last set, and the name, label and display format the host is shown (the name is
// the widget name). An invisible widget: it draws nothing and is never part of the widget tree; it lives in
// the instance's host-parameter list, which owns it, and on its animation list, which ticks it on every GUI
// timer tick.
//
// This is the host side only. The editor side (listening to a parameter editor, turning its edit events
// into actionHostBeginEdit / actionHostAutomate / actionHostEndEdit, reading the editor's normalised value
// and handing pending host values to it on the tick) joins when the parameter editors exist; until then a
// parameter behaves as one without an editor.
//
// Threads: setHostValue and getHostValue are called on the host's dispatcher or audio thread and touch only
// value and pending, without a lock; the tick and events run on the GUI thread.
class AutomationParameter : public Widget {
public:
    AutomationParameter(int32_t hostIndex, uint32_t kind, uint32_t index, const TextHolder& name,
                        const TextHolder& label, const TextHolder& displayFormat);
    ~AutomationParameter() override;

    // Stores a host value and marks it pending, unless it equals the current value or either is NaN.
    void setHostValue(float newValue);
    // The current normalised value.
    float getHostValue();
    // The GUI tick: a pending host value is handed on (to the editor, once there is one).
    void idleTick();
    void update(int32_t framesPerSecond, uint64_t timeMs) override;

    int32_t hostIndex;
    uint32_t kind;
    uint32_t index;
    bool pending = false;
    float value = 0.0f; // normalised, 0..1
    TextHolder label;
    TextHolder displayFormat;
};

} // namespace TESK
