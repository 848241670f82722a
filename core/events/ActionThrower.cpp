#include "core/events/ActionThrower.h"
#include "core/events/ActionListener.h"

#include <algorithm>

namespace TESK {

void ActionThrower::addListener(ActionListener* listener) {
    if (listener == nullptr || hasListener(listener)) return;
    listeners.push_back(listener);
}

void ActionThrower::removeListener(ActionListener* listener) {
    const auto found = std::find(listeners.begin(), listeners.end(), listener);
    if (found != listeners.end()) listeners.erase(found);
}

bool ActionThrower::hasListener(const ActionListener* listener) const {
    return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
}

void ActionThrower::throwEvent(uint32_t type, int32_t a, int32_t b, const char* text, void* data, float x,
                               float y) {
    const ActionEvent event(type, a, b, text, data, x, y, this);
    // By position, re-reading the size each time: listeners may change the list while they are called.
    for (size_t i = 0; i < listeners.size(); ++i) listeners[i]->actionPerformed(event);
}

void ActionThrower::forwardEvent(const ActionEvent& event) {
    size_t i = 0;
    while (i < listeners.size()) {
        ActionListener* const current = listeners[i];
        current->actionPerformed(event);
        // Continue after wherever the listener just called now stands; when it is gone, the one that took
        // its place is next. Never keeps an iterator across the call, so changes to the list are safe.
        if (i < listeners.size() && listeners[i] == current) {
            ++i;
        } else {
            const auto found = std::find(listeners.begin(), listeners.end(), current);
            if (found != listeners.end()) i = static_cast<size_t>(found - listeners.begin()) + 1;
        }
    }
}

} // namespace TESK
