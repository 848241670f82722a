#pragma once

#include "core/widget/Widget.h"

#include <cstdint>
#include <vector>

namespace TESK {

class Button;

// Keeps at most one of its buttons selected. It is invisible: it neither draws nor takes input nor places
// the buttons in the tree (their owner does); it only listens to them and sets their states. A click on a
// button selects it and clears the others; the selected button switching itself off clears the selection.
// Button events it does not act on are relayed to its own listeners.
//
// Buttons are not owned; the container stays among their listeners, so a button that outlives it must be rid
// of it first (removeListener). GUI thread only.
class RadioButtonContainer : public Widget {
public:
    RadioButtonContainer();
    ~RadioButtonContainer() override;

    // Reserved hooks that do nothing.
    virtual void reservedHookA();
    virtual void reservedHookB();
    // Listens to the button and appends it.
    virtual void addButton(Button* button);

    // Stores any index; only valid positions change buttons (the old one off, the new one on and pressed).
    // Throws actionSelectionChanged (a = index, b = previous index).
    void select(int32_t index);
    // select with the button's position; nothing for a button not in the list.
    void selectButton(Button* button);

    void actionPerformed(const ActionEvent& event) override;

    int32_t selectedIndex = -1;
    std::vector<Button*> buttons;

private:
    bool isValid(int32_t index) const;
    void setButton(int32_t index, int32_t state, bool pressed);
};

} // namespace TESK
