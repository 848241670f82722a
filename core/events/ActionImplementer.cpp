/*
 * Passes each received event on unchanged through forwardEvent.
 */
#include "core/events/ActionImplementer.h"

namespace TESK {

void ActionImplementer::actionPerformed(const ActionEvent& event) {
    forwardEvent(event);
}

} // namespace TESK
