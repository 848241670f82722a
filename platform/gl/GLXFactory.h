#pragma once

#include "platform/gl/GLContextFactory.h"

namespace TESK {

// OpenGL on an X server through GLX: contexts of one chosen frame-buffer configuration that draw into X
// windows (double-buffered, shown by a buffer swap) or, before a window is given and for resource work,
// into small pbuffers. GL calls go through the system's vendor-neutral OpenGL library, as with the
// off-screen factory.
//
// A software request is met by the same configuration: GLX has no per-configuration renderer choice, and
// Mesa picks its rasteriser per process (LIBGL_ALWAYS_SOFTWARE).
//
// GUI thread only. The X connection is the caller's and must outlive the factory and its contexts.
class GLXFactory : public GLContextFactory {
public:
    // display: an open X11 Display*. isAvailable() tells whether the server has GLX 1.3 or later.
    explicit GLXFactory(void* display);
    ~GLXFactory() override;
    GLXFactory(const GLXFactory&) = delete;
    GLXFactory& operator=(const GLXFactory&) = delete;

    bool isAvailable() const { return available; }

    bool choosePixelFormat(const GLPixelFormatRequest& request) override;
    // A drawable with a native window draws into that window; without one, into a pbuffer of its size
    // (the context can be given a window later with setNativeWindow).
    std::unique_ptr<GLContext> createContext(GLContext* shareWith, const GLDrawable& drawable) override;
    void clearCurrent() override;
    const char* platformName() const override { return " (GLX)"; }
    void* windowVisual(int* depth) const override;

private:
    void* display;              // Display*
    void* config = nullptr;     // GLXFBConfig; null until chosen
    void* visualInfo = nullptr; // XVisualInfo* of the chosen configuration
    bool available = false;
};

} // namespace TESK
