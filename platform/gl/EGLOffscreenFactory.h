#pragma once

#include "platform/gl/GLContextFactory.h"

namespace TESK {

// Off-screen OpenGL through Mesa's EGL on its surfaceless platform: needs no display, no X server and no
// GPU (Mesa's software rasteriser serves when there is no render node). Contexts are desktop OpenGL
// (compatibility profile, so the fixed-function pipeline is there) and draw into pbuffers. GL calls go
// through the system's vendor-neutral OpenGL library, the same one a window-system context uses, so both
// kinds can live in one process.
//
// GUI thread only. Opening the display allocates inside Mesa once per factory; the display stays
// initialised for the life of the process (EGL keeps one per platform, and other factories may use it).
class EGLOffscreenFactory : public GLContextFactory {
public:
    // Opens the surfaceless display; isAvailable() tells whether that worked.
    EGLOffscreenFactory();
    ~EGLOffscreenFactory() override;

    bool isAvailable() const { return display != nullptr; }

    // Picks an RGBA8 config with at least the requested stencil that renders desktop OpenGL into pbuffers.
    // Double buffering does not apply to pbuffers and is not required. A software request is met by any
    // config: surfaceless EGL without a render node is Mesa's software rasteriser already.
    bool choosePixelFormat(const GLPixelFormatRequest& request) override;
    // Off-screen drawables only: a native window is refused (null).
    std::unique_ptr<GLContext> createContext(GLContext* shareWith, const GLDrawable& drawable) override;
    void clearCurrent() override;
    const char* platformName() const override { return " (EGL)"; }

private:
    void* display = nullptr; // EGLDisplay
    void* config = nullptr;  // EGLConfig; null until chosen
};

} // namespace TESK
