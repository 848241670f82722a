#pragma once

#include "platform/x11/ViewEvent.h"

#include <cstdint>

namespace TESK {

// Which view message an X event becomes, with its record.
struct MappedEvent {
    const char* selector = nullptr; // null: the event means nothing to a view
    ViewEvent event;
};

// Turns X input events into the view messages of the desktop's event model:
//   button 1 press/release -> mouseDown: / mouseUp:, button 3 -> rightMouseDown: / rightMouseUp:,
//   buttons 4 and 5 (wheel up and down) -> scrollWheel: with deltaY +1 and -1, buttons 6 and 7 (sideways)
//   -> scrollWheel: with deltaX and deltaY 0, button 2 -> mouseDown:/mouseUp: with buttonNumber 2;
//   motion with button 1 held -> mouseDragged:, with button 3 -> rightMouseDragged:, else mouseMoved:;
//   key press -> keyDown: with the character of the key without modifiers (none for keys without one).
// Shift, Control, Mod1 (Alt) and Mod4 (Super) give the shift, control, alternate and command bits.
// Stateless; any thread.
class X11EventMapper {
public:
    // xevent points at an XEvent. character is the key's character (for key presses; 0 when none).
    static MappedEvent map(const void* xevent, uint16_t character, int32_t characterCount);
    static uint32_t modifiersOf(uint32_t xstate);
};

} // namespace TESK
