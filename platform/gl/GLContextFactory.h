#pragma once

#include "platform/gl/GLContext.h"

#include <memory>

namespace TESK {

// What the graphics layer asks of a pixel format: 8-bit RGBA always, plus these.
struct GLPixelFormatRequest {
    int stencilBits = 8;
    bool doubleBuffer = true;
    bool softwareRenderer = false; // ask for the platform's software rasteriser rather than the hardware
};

// The context services of one platform (off-screen EGL here; a window system elsewhere): choose a pixel
// format, create contexts with it, optionally sharing another context's objects, and clear the current
// context. GUI thread only. The factory must outlive its contexts.
class GLContextFactory {
public:
    virtual ~GLContextFactory() = default;

    // Chooses the pixel format later contexts use; false when the platform has none that fits the request
    // (the previous choice, if any, is kept).
    virtual bool choosePixelFormat(const GLPixelFormatRequest& request) = 0;
    // A context with the chosen format whose drawable is width x height pixels, sharing the objects of
    // shareWith (may be null). Null without a chosen format or when the platform refuses.
    virtual std::unique_ptr<GLContext> createContext(GLContext* shareWith, int width, int height) = 0;
    // Leaves no context current on the calling thread.
    virtual void clearCurrent() = 0;
    // Short name of the platform path, shown after the renderer's name (" (EGL)").
    virtual const char* platformName() const = 0;
};

} // namespace TESK
