#pragma once

#include "core/events/ActionEvent.h"

#include <cstdint>
#include <vector>

namespace TESK {

class ActionListener;

// Delivers events synchronously to an ordered list of listeners: registration order, no duplicates, no
// null entries. No lock: used on one thread at a time (the GUI thread for the widget tree); events cross
// threads only through ActionEventQueue. Destroying a thrower does not tell its listeners.
//
// Listeners may add and remove listeners while an event is being delivered; see throwEvent and
// forwardEvent for who is still called.
class ActionThrower {
public:
    virtual ~ActionThrower() = default;

    // Appends; null and already registered listeners are ignored.
    virtual void addListener(ActionListener* listener);
    // The others keep their order; an unknown listener changes nothing.
    virtual void removeListener(ActionListener* listener);

    // Builds a record with sender = this and delivers it by position: a listener appended during the
    // delivery is called in it too; when a listener removes itself (or one before it), the listener that
    // followed moves into its position and is skipped in this delivery.
    void throwEvent(uint32_t type, int32_t a = 0, int32_t b = 0, const char* text = nullptr,
                    void* data = nullptr, float x = 0.0f, float y = 0.0f);
    // Relays an existing record unchanged, its sender included. A listener removed during the relay before
    // its turn is not called; the one after a listener that removed itself still is.
    void forwardEvent(const ActionEvent& event);

    bool hasListener(const ActionListener* listener) const;
    int getListenerCount() const { return static_cast<int>(listeners.size()); }

private:
    std::vector<ActionListener*> listeners;
};

} // namespace TESK
