#pragma once

#include "platform/gl/GLContext.h"

namespace TESK {

// A GLX context of GLXFactory with its drawable: a pbuffer until it is given an X window, the window from
// then on. Made only by the factory. Destruction releases the context and its drawables (clearing the
// current context first when it is this one).
class GLXWindowContext : public GLContext {
public:
    // Takes ownership of the context (GLXContext) and the pbuffer (GLXPbuffer, may be 0).
    GLXWindowContext(void* display, void* config, void* context, unsigned long pbuffer, int width,
                     int height);
    ~GLXWindowContext() override;
    GLXWindowContext(const GLXWindowContext&) = delete;
    GLXWindowContext& operator=(const GLXWindowContext&) = delete;

    bool makeCurrent() override;
    // Swaps a window's buffers; finishes the GL work of a pbuffer.
    void swapBuffers() override;
    bool setNativeWindow(uintptr_t window) override;
    void setSwapInterval(int interval) override;
    int width() const override;
    int height() const override;

    void* glxContext() const { return context; }

private:
    void* display;
    void* config;
    void* context;
    unsigned long pbuffer;
    unsigned long glxWindow = 0; // GLXWindow over the X window, once given
    int pbufferWidth;
    int pbufferHeight;
};

} // namespace TESK
