/*
 * Listens to one source widget and turns matching events into a fixed action. actionPerformed
 * filters each event through matches, and perform dispatches on the action number. Actions 0 and 1
 * need only text and the OS layer, while every other action needs a target.
 */
#include "widgets/controls/AutoActionActivity.h"

#include "core/events/ActionIds.h"
#include "core/os/OSApi.h"
#include "widgets/editors/ParameterEditorInterface.h"

#include <cmath>

namespace TESK {

namespace {

// Integer part of a redraw index given as a float, kept inside int32 (NaN gives 0).
int32_t redrawIndexFrom(float value) {
    // Adding 0.5 before truncating rounds non-negative values half up: 2.5 gives 3 and 2.4 gives
    // 2.
    const float rounded = std::trunc(value + 0.5f);
    // Only NaN compares unequal to itself.
    if (!(rounded == rounded)) return 0;
    // 2147483520 is the largest float below 2^31, so clamping from there keeps the cast in int32
    // range.
    if (rounded >= 2147483520.0f) return INT32_MAX;
    if (rounded <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(rounded);
}

} // namespace

// storedEvent is built once from the constructor arguments, so later changes to x, text, data or
// the ids do not alter what action 6 delivers.
AutoActionActivity::AutoActionActivity(int32_t action, uint32_t eventType, Widget* source, Widget* target,
                                       const char* text, float x, float y, int32_t eventId, int32_t eventB,
                                       void* data, Callback callback)
    : Widget(Rect(), nullptr),
      storedEvent(actionNone, eventId, eventB, text, data, x, y, static_cast<ActionThrower*>(source)),
      source(source), target(target), eventType(eventType), action(action), x(x), y(y), eventId(eventId),
      eventB(eventB), text(text), data(data), callback(std::move(callback)) {
    if (source != nullptr) source->addListener(this);
}

AutoActionActivity::~AutoActionActivity() = default;

bool AutoActionActivity::matches(const ActionEvent& event) const {
    if (event.type != eventType) return false;
    // Only timer events compare event.a with eventId; every other type matches on its type alone.
    return eventType != actionTimerFired || event.a == eventId;
}

void AutoActionActivity::actionPerformed(const ActionEvent& event) {
    if (!matches(event)) {
        ActionImplementer::actionPerformed(event);
        return;
    }
    perform(event);
}

void AutoActionActivity::perform(const ActionEvent& event) {
    switch (action) {
        case 0:
            // x is used as a flag here: any non-zero value passes true.
            if (!text.isEmpty() && globalOS != nullptr) globalOS->textHook(text, x != 0.0f);
            return;
        case 1:
            if (!text.isEmpty() && globalOS != nullptr) globalOS->textValueHook(text, x);
            return;
        default:
            break;
    }
    // Actions 0 and 1 have already returned, so a missing target stops only the widget actions.
    if (target == nullptr) return;
    switch (action) {
        case 2:
            target->show(true);
            break;
        case 3:
            target->hide(false);
            break;
        case 4:
            target->invalidate(redrawIndexFrom(x));
            break;
        case 5:
            // An empty callback makes action 5 do nothing.
            if (callback) callback(target, event);
            break;
        case 6:
            // Delivers the stored event, not the one just received.
            target->actionPerformed(storedEvent);
            break;
        case 7:
        case 8:
            // A target that is not a parameter editor leaves actions 7 and 8 without effect.
            if (auto* editor = dynamic_cast<ParameterEditorInterface*>(target)) {
                if (action == 7)
                    editor->stepUpX(true);
                else
                    editor->stepDownX(true);
            }
            break;
        default:
            break;
    }
}

} // namespace TESK
