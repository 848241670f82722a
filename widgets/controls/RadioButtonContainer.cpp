/*
 * Keeps a radio group over buttons it only listens to. select and selectButton set selectedIndex
 * and the button states directly. Clicks that arrive through actionPerformed clear every other
 * button and adopt the clicked one. Each change throws actionSelectionChanged or
 * actionSelectionCleared to the group's own listeners, and any other event is forwarded unchanged.
 */
#include "widgets/controls/RadioButtonContainer.h"

#include "widgets/controls/Button.h"
#include "widgets/controls/SelectionActionIds.h"
#include "widgets/editors/EditorActionIds.h"

namespace TESK {

RadioButtonContainer::RadioButtonContainer() : Widget(Rect(), nullptr) {}

RadioButtonContainer::~RadioButtonContainer() = default;

void RadioButtonContainer::reservedHookA() {}

void RadioButtonContainer::reservedHookB() {}

void RadioButtonContainer::addButton(Button* button) {
    // A null button is ignored, so the button list holds no nulls.
    if (button == nullptr) return;
    button->addListener(this);
    buttons.push_back(button);
}

bool RadioButtonContainer::isValid(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < buttons.size();
}

void RadioButtonContainer::setButton(int32_t index, int32_t state, bool pressed) {
    Button* button = buttons[static_cast<size_t>(index)];
    button->setState(state);
    button->pressed = pressed;
}

void RadioButtonContainer::select(int32_t index) {
    const int32_t old = selectedIndex;
    selectedIndex = index;
    // The old button is switched off before the new one is switched on, so selecting the index
    // already selected leaves it on and pressed.
    if (isValid(old)) setButton(old, 0, false);
    if (isValid(index)) setButton(index, 1, true);
    // This is thrown even when the index is unchanged or invalid.
    throwEvent(actionSelectionChanged, index, old);
}

void RadioButtonContainer::selectButton(Button* button) {
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i] == button) {
            select(static_cast<int32_t>(i));
            return;
        }
    }
}

void RadioButtonContainer::actionPerformed(const ActionEvent& event) {
    // Both primary and secondary clicks select the clicked button.
    if (event.type == actionButtonClicked || event.type == actionButtonSecondaryClicked) {
        int32_t found = -1;
        for (size_t i = 0; i < buttons.size(); ++i) {
            if (static_cast<ActionThrower*>(buttons[i]) == event.sender) {
                found = static_cast<int32_t>(i);
                break;
            }
        }
        // A click from a button not in the list changes nothing and is not forwarded.
        if (found < 0) return;
        // The clicked button keeps the state its own pointer handling gave it.
        for (size_t i = 0; i < buttons.size(); ++i) {
            if (static_cast<int32_t>(i) != found) setButton(static_cast<int32_t>(i), 0, false);
        }
        const int32_t old = selectedIndex;
        selectedIndex = found;
        throwEvent(actionSelectionChanged, found, old);
        return;
    }
    if (event.type == actionButtonOff) {
        // Only the selected button switching itself off clears the selection; an off event from
        // any other button is swallowed.
        if (isValid(selectedIndex) &&
            static_cast<ActionThrower*>(buttons[static_cast<size_t>(selectedIndex)]) == event.sender) {
            const int32_t old = selectedIndex;
            selectedIndex = -1;
            throwEvent(actionSelectionCleared, old, 0);
        }
        return;
    }
    // Every event type not handled above is relayed to the group's listeners.
    forwardEvent(event);
}

} // namespace TESK
