#pragma once

#include "platform/gl/GLContext.h"

namespace TESK {

// A desktop OpenGL context of EGLOffscreenFactory with its pbuffer drawable. Made only by the factory.
// Destruction releases the context and the pbuffer (clearing the current context first when it is this).
class EGLOffscreenContext : public GLContext {
public:
    // Takes ownership of the EGL handles (EGLDisplay, EGLContext, EGLSurface).
    EGLOffscreenContext(void* display, void* context, void* surface, int width, int height);
    ~EGLOffscreenContext() override;
    EGLOffscreenContext(const EGLOffscreenContext&) = delete;
    EGLOffscreenContext& operator=(const EGLOffscreenContext&) = delete;

    bool makeCurrent() override;
    // A pbuffer has no front buffer to show: finishes the GL work so a read-back sees it.
    void swapBuffers() override;
    int width() const override { return drawableWidth; }
    int height() const override { return drawableHeight; }

    void* eglContext() const { return context; }

private:
    void* display;
    void* context;
    void* surface;
    int drawableWidth;
    int drawableHeight;
};

} // namespace TESK
