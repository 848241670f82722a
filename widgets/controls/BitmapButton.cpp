/*
 * Draws a button purely from bitmap names. Each state number is mapped to a name slot, an empty
 * slot falls back to the normal name, and draw places that bitmap at the button's top-left corner.
 */
#include "widgets/controls/BitmapButton.h"

#include "graphics/GraphicsAPI.h"

namespace TESK {

namespace {

// Name slot of each state 0..7.
constexpr BitmapButton::NameSlot kSlotOfState[Button::kStateCount] = {
    BitmapButton::kNormalName,  BitmapButton::kOnName,     BitmapButton::kOnHoverName,
    BitmapButton::kPressedName, BitmapButton::kHoverName,  BitmapButton::kBlockedName,
    BitmapButton::kState6Name,  BitmapButton::kState7Name,
};

} // namespace

BitmapButton::BitmapButton(const Rect& rect, const char* normal, const char* hover, const char* on,
                           const char* onHover, const char* pressed, const char* blocked, const char* state6,
                           const char* state7)
    : Button(rect, nullptr, kNormal, false) {
    // The array follows the constructor's parameter order, which is also the NameSlot order.
    const char* names[kNameCount] = {normal, hover, on, onHover, pressed, blocked, state6, state7};
    for (int32_t slot = 0; slot < kNameCount; ++slot)
        bitmapNames[static_cast<size_t>(slot)].assign(names[slot]);
    setRect(rect);
}

BitmapButton::~BitmapButton() = default;

const TextHolder* BitmapButton::bitmapForState(int32_t someState) const {
    if (someState < 0 || someState >= kStateCount) return nullptr;
    const TextHolder& own = bitmapNames[static_cast<size_t>(kSlotOfState[someState])];
    // If the normal name is itself empty, that empty name is what gets returned.
    return own.isEmpty() ? &bitmapNames[kNormalName] : &own;
}

void BitmapButton::draw(Widget* root, const Rect& clip) {
    const TextHolder* name = bitmapForState(state);
    GraphicsAPI* graphics = globalGraphics;
    if (name == nullptr || graphics == nullptr) return;
    const Rect absolute = getAbsoluteRect();
    graphics->drawBitmap(name->getText(), root, clip, 0, 0, absolute.left, absolute.top, 1.0f, 255.0f, 255.0f,
                         255.0f, 255.0f, 0.0f);
}

} // namespace TESK
