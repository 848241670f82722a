#pragma once

#include "core/events/ActionEvent.h"
#include "core/text/TextHolder.h"
#include "core/widget/Widget.h"

#include <cstdint>
#include <functional>

namespace TESK {

// An invisible listener that performs one action on a target widget whenever its source throws one event
// type: the step buttons of parameter editors step their editor through one (action 7 or 8 on
// actionButtonClicked). Matching events are consumed; every other event is relayed to the activity's own
// listeners. For actionTimerFired the event's a must also equal eventId.
//
// Actions: 0 the OS layer's text hook (text, x != 0), 1 its text-value hook (text, x), both only with a
// text; 2 show the target (with a redraw), 3 hide it (without); 4 invalidate it with redraw index
// round(x); 5 the callback (target, event); 6 deliver storedEvent to the target's actionPerformed; 7 and 8
// stepUpX / stepDownX on a ParameterEditorInterface target. Other numbers, and actions 2 to 8 without a
// (suitable) target, do nothing.
//
// Has an empty rectangle and is placed in no tree. Neither source nor target is owned, and the activity
// does not leave its source's listener list when destroyed: whoever owns it keeps it alive as long as the
// source can throw. GUI thread only.
class AutoActionActivity : public Widget {
public:
    using Callback = std::function<void(Widget* target, const ActionEvent& event)>;

    // With a source, the activity joins its listeners. text, x, y, eventId, eventB and data also make up
    // storedEvent (type actionNone, sender = the source).
    AutoActionActivity(int32_t action, uint32_t eventType, Widget* source, Widget* target, const char* text,
                       float x, float y, int32_t eventId, int32_t eventB, void* data, Callback callback);
    ~AutoActionActivity() override;

    void actionPerformed(const ActionEvent& event) override;

    // Whether the event triggers the action.
    bool matches(const ActionEvent& event) const;
    // Performs the action for a received event.
    void perform(const ActionEvent& event);

    ActionEvent storedEvent;
    Widget* source;
    Widget* target;
    uint32_t eventType;
    int32_t action;
    float x;
    float y;
    int32_t eventId;
    int32_t eventB;
    TextHolder text;
    void* data; // not owned
    Callback callback;
};

} // namespace TESK
