/*
 * Default listener behaviour: events are ignored, and listenTo subscribes through the thrower's
 * addListener.
 */
#include "core/events/ActionListener.h"
#include "core/events/ActionThrower.h"

namespace TESK {

void ActionListener::actionPerformed(const ActionEvent&) {}

void ActionListener::listenTo(ActionThrower* thrower) {
    if (thrower != nullptr) thrower->addListener(this);
}

} // namespace TESK
