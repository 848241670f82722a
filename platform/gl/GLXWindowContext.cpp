/*
 * Wraps one GLX context and its drawables. The factory's pbuffer serves until setNativeWindow
 * wraps an X window; from then on makeCurrent, swapBuffers and the size queries use the window.
 * Passing window 0 drops the window and returns to the pbuffer.
 */
#include "platform/gl/GLXWindowContext.h"

#include <GL/glx.h>

namespace TESK {

namespace {

Display* xdisplayOf(void* display) {
    return static_cast<Display*>(display);
}

} // namespace

GLXWindowContext::GLXWindowContext(void* display, void* config, void* context, unsigned long pbuffer,
                                   int width, int height)
    : display(display), config(config), context(context), pbuffer(pbuffer), pbufferWidth(width),
      pbufferHeight(height) {}

GLXWindowContext::~GLXWindowContext() {
    Display* x = xdisplayOf(display);
    // The context is released from being current before anything is destroyed. The context itself
    // goes last, after the drawables it rendered into.
    if (glXGetCurrentContext() == static_cast<::GLXContext>(context))
        glXMakeContextCurrent(x, None, None, nullptr);
    if (glxWindow != 0) glXDestroyWindow(x, glxWindow);
    if (pbuffer != 0) glXDestroyPbuffer(x, pbuffer);
    glXDestroyContext(x, static_cast<::GLXContext>(context));
}

bool GLXWindowContext::makeCurrent() {
    // The window wins over the pbuffer, and with neither there is nothing to draw into. The same
    // drawable serves for drawing and reading.
    const GLXDrawable drawable = glxWindow != 0 ? glxWindow : pbuffer;
    if (drawable == 0) return false;
    return glXMakeContextCurrent(xdisplayOf(display), drawable, drawable,
                                 static_cast<::GLXContext>(context)) == True;
}

void GLXWindowContext::swapBuffers() {
    if (glxWindow != 0)
        glXSwapBuffers(xdisplayOf(display), glxWindow);
    else
        glFinish();
}

bool GLXWindowContext::setNativeWindow(uintptr_t window) {
    Display* x = xdisplayOf(display);
    if (glxWindow != 0) {
        // Clearing the current context first keeps GL from drawing into a destroyed window.
        if (glXGetCurrentDrawable() == glxWindow) glXMakeContextCurrent(x, None, None, nullptr);
        glXDestroyWindow(x, glxWindow);
        glxWindow = 0;
    }
    if (window == 0) return true;
    glxWindow = glXCreateWindow(x, static_cast<GLXFBConfig>(config), static_cast<Window>(window), nullptr);
    return glxWindow != 0;
}

void GLXWindowContext::setSwapInterval(int interval) {
    if (glxWindow == 0) return;
    using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
    // Looked up once per process; without the extension the request does nothing.
    static const auto swapInterval = reinterpret_cast<SwapIntervalExt>(
        glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
    if (swapInterval != nullptr) swapInterval(xdisplayOf(display), glxWindow, interval);
}

int GLXWindowContext::width() const {
    // A pbuffer keeps the size it was made with. A window's size is asked of the X server each
    // time, so it follows resizes.
    if (glxWindow == 0) return pbufferWidth;
    unsigned value = 0;
    glXQueryDrawable(xdisplayOf(display), glxWindow, GLX_WIDTH, &value);
    return static_cast<int>(value);
}

int GLXWindowContext::height() const {
    if (glxWindow == 0) return pbufferHeight;
    unsigned value = 0;
    glXQueryDrawable(xdisplayOf(display), glxWindow, GLX_HEIGHT, &value);
    return static_cast<int>(value);
}

} // namespace TESK
