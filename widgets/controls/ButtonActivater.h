#pragma once

#include "core/widget/Widget.h"

namespace TESK {

class Button;

// An invisible listener that shows a target widget when one button is clicked and hides it when another
// is clicked (primary or secondary clicks). It swallows clicks from any other sender and relays every
// other event; without a target it relays everything.
//
// Empty rectangle, placed in no tree; owns nothing and does not leave the buttons' listener lists when
// destroyed, so it must outlive them or be removed by its owner. GUI thread only.
class ButtonActivater : public Widget {
public:
    // Joins the listeners of each button given (either may be null).
    ButtonActivater(Widget* target, Button* showButton, Button* hideButton);
    ~ButtonActivater() override;

    void actionPerformed(const ActionEvent& event) override;

    Button* showButton;
    Button* hideButton;
    Widget* target;
};

} // namespace TESK
