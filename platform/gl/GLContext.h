#pragma once

#include <cstdint>

namespace TESK {

// One OpenGL rendering context with the drawable it renders into. Contexts made by the same factory with
// sharing share their textures, so resources uploaded with one are drawable with every other.
//
// GUI thread only (a context is current on one thread at a time). Destroying a context that is current
// leaves no context current.
class GLContext {
public:
    virtual ~GLContext() = default;

    // Makes this context and its drawable current on the calling thread; false when the platform refuses,
    // and then no context is current.
    virtual bool makeCurrent() = 0;
    // Presents what was drawn (a buffer swap on a double-buffered window, a finish off-screen).
    virtual void swapBuffers() = 0;
    // Makes a native window (an X11 window id) the drawable from now on; false when this kind of context
    // draws only off-screen.
    virtual bool setNativeWindow(uintptr_t) { return false; }
    // Waits for the display's refresh before each buffer swap (1) or not (0); nothing off-screen.
    virtual void setSwapInterval(int) {}
    // Drawable size in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;
};

} // namespace TESK
