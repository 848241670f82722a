#pragma once

#include <cstdint>

namespace TESK {

class PluginInterface;
class RuntimeObject;

// The methods every host-view variant shares: the input handlers that turn the view's events into the
// instance's mouse, wheel and key calls, the GUI tick of the view's timer, the timer itself, and the plain
// answers. Registered by HostViewClassBuilder; each takes the view and the message's argument (a
// ViewEvent for the input handlers).
//
// GUI thread only. Nothing here allocates but startAnimation (its timer).
class HostViewMethods {
public:
    static PluginInterface* pluginOf(RuntimeObject* self);
    // Button code of a press or drag: 4 with shift, control, alternate or command held, else 1.
    static int32_t buttonCode(uint32_t modifierFlags);
    // Whether any of shift, control, alternate or command is held.
    static bool hasModifier(uint32_t modifierFlags);

    static intptr_t interfaceVersion(RuntimeObject* self, void* argument);
    // stopAnimation, then the superclass's dealloc.
    static intptr_t dealloc(RuntimeObject* self, void* argument);
    static intptr_t update(RuntimeObject* self, void* argument);
    // One GUI tick of the instance.
    static intptr_t idle(RuntimeObject* self, void* argument);
    static intptr_t mouseDown(RuntimeObject* self, void* argument);
    static intptr_t mouseUp(RuntimeObject* self, void* argument);
    static intptr_t mouseMoved(RuntimeObject* self, void* argument);
    static intptr_t mouseDragged(RuntimeObject* self, void* argument);
    static intptr_t rightMouseDown(RuntimeObject* self, void* argument);
    static intptr_t rightMouseUp(RuntimeObject* self, void* argument);
    static intptr_t rightMouseMoved(RuntimeObject* self, void* argument);
    static intptr_t rightMouseDragged(RuntimeObject* self, void* argument);
    // Characters 1..127 without control, alternate or command go to the instance (127 as 8); a key the
    // instance does not take, any other key and a key without a character go to the superclass, and so
    // to the host.
    static intptr_t keyDown(RuntimeObject* self, void* argument);
    // A vertical delta of 0 does nothing.
    static intptr_t scrollWheel(RuntimeObject* self, void* argument);
    static intptr_t yes(RuntimeObject* self, void* argument);
    // X11 windows deliver motion events whenever the view selected them: nothing to switch on.
    static intptr_t changedWindow(RuntimeObject* self, void* argument);
    // A repeating timer at 1 / frame rate (single precision), sending idle, also in the common modes.
    static intptr_t startAnimation(RuntimeObject* self, void* argument);
    static intptr_t stopAnimation(RuntimeObject* self, void* argument);
    // Whether any of the instance's dirty rectangles is not empty.
    static bool hasDirtyRect(const PluginInterface& plugin);
    // The shared end of every initialiser: startAnimation, then a redisplay of the whole view.
    static void finishInitialisation(RuntimeObject* self);
};

} // namespace TESK
