#pragma once

#include "core/events/ActionListener.h"
#include "core/events/ActionThrower.h"

namespace TESK {

// Both ends of the event chain: by default every event it receives is relayed unchanged to its own
// listeners, which is how events bubble up the widget tree to the plug-in instance. Subclasses handle the
// ids they know and call ActionImplementer::actionPerformed for the rest. Same threading as its bases.
class ActionImplementer : public ActionListener, public ActionThrower {
public:
    void actionPerformed(const ActionEvent& event) override;
};

} // namespace TESK
