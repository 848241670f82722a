/*
 * Owns one EGL context and its pbuffer surface but never terminates the display. Destruction
 * unbinds the context when it is current, then destroys the surface and the context; makeCurrent
 * binds both to the calling thread.
 */
#include "platform/gl/EGLOffscreenContext.h"

#include <EGL/egl.h>
#include <GL/gl.h>

namespace TESK {

EGLOffscreenContext::EGLOffscreenContext(void* display, void* context, void* surface, int width, int height)
    : display(display), context(context), surface(surface), drawableWidth(width), drawableHeight(height) {}

EGLOffscreenContext::~EGLOffscreenContext() {
    if (eglGetCurrentContext() == static_cast<EGLContext>(context))
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(display, static_cast<EGLSurface>(surface));
    eglDestroyContext(display, static_cast<EGLContext>(context));
}

bool EGLOffscreenContext::makeCurrent() {
    if (eglMakeCurrent(display, surface, surface, context) == EGL_TRUE) return true;
    // After a failed bind nothing stays current, so later GL calls on this thread reach no earlier
    // context.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    return false;
}

void EGLOffscreenContext::swapBuffers() {
    if (eglGetCurrentContext() == static_cast<EGLContext>(context)) glFinish();
}

} // namespace TESK
