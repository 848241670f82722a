#pragma once

#include "widgets/controls/Button.h"

#include <array>

namespace TESK {

// A Button that shows one registered bitmap per state instead of a frame and children: the step buttons
// that scripts place beside parameter editors ("AddStepUpButton", "AddStepDownButton"). A state whose
// bitmap name is empty shows the normal bitmap; states outside 0..7 show nothing. No secondary presses.
//
// GUI thread only; allocates only for its names.
class BitmapButton : public Button {
public:
    // The order of the names, as the constructor takes them.
    enum NameSlot : int32_t {
        kNormalName = 0, // state 0
        kHoverName,      // state 4
        kOnName,         // state 1
        kOnHoverName,    // state 2
        kPressedName,    // state 3
        kBlockedName,    // state 5
        kState6Name,
        kState7Name,
        kNameCount
    };

    BitmapButton(const Rect& rect, const char* normal, const char* hover, const char* on, const char* onHover,
                 const char* pressed, const char* blocked, const char* state6, const char* state7);
    ~BitmapButton() override;

    // The bitmap of the current state at the top-left corner; nothing else.
    void draw(Widget* root, const Rect& clip) override;

    // The name drawn in a state: its own, or the normal one when that is empty; null outside 0..7.
    const TextHolder* bitmapForState(int32_t someState) const;

    std::array<TextHolder, kNameCount> bitmapNames;
};

} // namespace TESK
