#pragma once

#include <cstdint>

namespace TESK {

// Modifier bits of a view event, as the desktop's event records give them.
enum ViewModifier : uint32_t {
    kShiftKeyMask = 1u << 17,
    kControlKeyMask = 1u << 18,
    kAlternateKeyMask = 1u << 19,
    kCommandKeyMask = 1u << 20,
};

// What a view's mouse, wheel and key messages receive: the position in the view's own coordinates (y from
// the top), the modifier bits, the button number (0 primary, 1 secondary, 2 and up the others), the wheel
// deltas and the key's character without modifiers (characterCount 0 when the key gives none).
struct ViewEvent {
    float x = 0.0f;
    float y = 0.0f;
    uint32_t modifierFlags = 0;
    int32_t buttonNumber = 0;
    float deltaX = 0.0f;
    float deltaY = 0.0f;
    uint16_t character = 0;
    int32_t characterCount = 0;
    // The key as the window system gave it, so a key the view does not take can go on to the host.
    uint32_t keyCode = 0;
    uint32_t keyState = 0;
};

// A rectangle in view points: origin and size.
struct ViewRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

} // namespace TESK
