#pragma once

#include "core/events/ActionEvent.h"

namespace TESK {

class ActionThrower;

// Receives events from the throwers it listens to. GUI thread for the widget tree; one thread at a time in
// general. Destroying a listener does not unsubscribe it: its owner removes it from every thrower first
// (containers do this for their children), or a later delivery calls a dead object.
class ActionListener {
public:
    virtual ~ActionListener() = default;

    // The record is valid for the call only; copy what is needed later. The base ignores it.
    virtual void actionPerformed(const ActionEvent& event);
    // Subscribes to the thrower (appended after its current listeners; null is ignored).
    virtual void listenTo(ActionThrower* thrower);
};

} // namespace TESK
