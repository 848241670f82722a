/*
 * Turns one XEvent into a selector and a ViewEvent. Position and modifiers are copied from the
 * button, motion or key part of the event, chosen by its type. The key's character is not read
 * here: the caller passes it in. Events a view does not handle keep a null selector.
 */
#include "platform/x11/X11EventMapper.h"

#include <X11/Xlib.h>

namespace TESK {

// For example, state ShiftMask|Mod4Mask gives kShiftKeyMask|kCommandKeyMask, that is bits 17 and
// 20. Any X bits not tested here are dropped.
uint32_t X11EventMapper::modifiersOf(uint32_t state) {
    uint32_t flags = 0;
    if (state & ShiftMask) flags |= kShiftKeyMask;
    if (state & ControlMask) flags |= kControlKeyMask;
    if (state & Mod1Mask) flags |= kAlternateKeyMask;
    if (state & Mod4Mask) flags |= kCommandKeyMask;
    return flags;
}

MappedEvent X11EventMapper::map(const void* xevent, uint16_t character, int32_t characterCount) {
    const XEvent& e = *static_cast<const XEvent*>(xevent);
    MappedEvent out;
    switch (e.type) {
        case ButtonPress:
        case ButtonRelease: {
            const bool press = e.type == ButtonPress;
            out.event.x = static_cast<float>(e.xbutton.x);
            out.event.y = static_cast<float>(e.xbutton.y);
            out.event.modifierFlags = modifiersOf(e.xbutton.state);
            // X's middle button 2 keeps buttonNumber 2 with the plain mouse selectors, while X's
            // button 3 becomes buttonNumber 1 with the right-mouse selectors.
            switch (e.xbutton.button) {
                case Button1:
                    out.selector = press ? "mouseDown:" : "mouseUp:";
                    out.event.buttonNumber = 0;
                    break;
                case Button2:
                    out.selector = press ? "mouseDown:" : "mouseUp:";
                    out.event.buttonNumber = 2;
                    break;
                case Button3:
                    out.selector = press ? "rightMouseDown:" : "rightMouseUp:";
                    out.event.buttonNumber = 1;
                    break;
                case Button4:
                case Button5:
                    // A wheel button's release keeps the null selector, so each notch gives one
                    // scrollWheel: from its press alone.
                    if (press) {
                        out.selector = "scrollWheel:";
                        out.event.deltaY = e.xbutton.button == Button4 ? 1.0f : -1.0f;
                    }
                    break;
                // Xlib has no names for buttons 6 and 7. Button 6 gives deltaX +1 and button 7
                // gives -1, with deltaY left at 0.
                case 6:
                case 7:
                    if (press) {
                        out.selector = "scrollWheel:";
                        out.event.deltaX = e.xbutton.button == 6 ? 1.0f : -1.0f;
                    }
                    break;
                // Buttons 8 and up still fill position and modifiers, but the selector stays null.
                default:
                    break;
            }
            break;
        }
        case MotionNotify:
            out.event.x = static_cast<float>(e.xmotion.x);
            out.event.y = static_cast<float>(e.xmotion.y);
            out.event.modifierFlags = modifiersOf(e.xmotion.state);
            // Button 1 is tested first, so motion with buttons 1 and 3 both held becomes
            // mouseDragged:.
            if (e.xmotion.state & Button1Mask)
                out.selector = "mouseDragged:";
            else if (e.xmotion.state & Button3Mask)
                out.selector = "rightMouseDragged:";
            else
                out.selector = "mouseMoved:";
            break;
        case KeyPress:
            out.selector = "keyDown:";
            out.event.x = static_cast<float>(e.xkey.x);
            out.event.y = static_cast<float>(e.xkey.y);
            out.event.modifierFlags = modifiersOf(e.xkey.state);
            out.event.character = character;
            out.event.characterCount = characterCount;
            // The raw keycode and state are kept so a key the view hands to its superclass can be
            // sent on to the host's window.
            out.event.keyCode = e.xkey.keycode;
            out.event.keyState = e.xkey.state;
            break;
        // KeyRelease, Expose and every other type return the default record with a null selector.
        default:
            break;
    }
    return out;
}

} // namespace TESK
