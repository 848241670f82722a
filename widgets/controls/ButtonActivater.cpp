/*
 * Shows or hides a target widget when one of two buttons reports a primary or secondary click. The
 * constructor joins each given button's listeners, and actionPerformed routes clicks by sender,
 * while any other event, or any event at all without a target, goes to the base handler.
 */
#include "widgets/controls/ButtonActivater.h"

#include "widgets/controls/Button.h"
#include "widgets/editors/EditorActionIds.h"

namespace TESK {

ButtonActivater::ButtonActivater(Widget* target, Button* showButton, Button* hideButton)
    : Widget(Rect(), nullptr), showButton(showButton), hideButton(hideButton), target(target) {
    if (showButton != nullptr) showButton->addListener(this);
    if (hideButton != nullptr) hideButton->addListener(this);
}

ButtonActivater::~ButtonActivater() = default;

void ButtonActivater::actionPerformed(const ActionEvent& event) {
    const bool click = event.type == actionButtonClicked || event.type == actionButtonSecondaryClicked;
    if (target == nullptr || !click) {
        ActionImplementer::actionPerformed(event);
        return;
    }
    // A click from neither button fails both tests and is dropped.
    if (showButton != nullptr && event.sender == static_cast<ActionThrower*>(showButton))
        target->show(true);
    else if (hideButton != nullptr && event.sender == static_cast<ActionThrower*>(hideButton))
        target->hide(false);
}

} // namespace TESK
