#pragma once

#include "platform/gl/GLContext.h"

#include <cstdint>
#include <memory>

namespace TESK {

// What the graphics layer asks of a pixel format: 8-bit RGBA always, plus these.
struct GLPixelFormatRequest {
    int stencilBits = 8;
    bool doubleBuffer = true;
    bool softwareRenderer = false; // ask for the platform's software rasteriser rather than the hardware
};

// Where a context draws: a native window of the platform (an X11 window id on Linux) or, when none is
// given, an off-screen surface of width x height pixels.
struct GLDrawable {
    uintptr_t nativeWindow = 0;
    int width = 1;
    int height = 1;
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
    // A context with the chosen format drawing into the drawable, sharing the objects of shareWith (may be
    // null; a context of the same factory). Null without a chosen format or when the platform refuses.
    virtual std::unique_ptr<GLContext> createContext(GLContext* shareWith, const GLDrawable& drawable) = 0;
    // Leaves no context current on the calling thread.
    virtual void clearCurrent() = 0;
    // Short name of the platform path, shown after the renderer's name (" (EGL)").
    virtual const char* platformName() const = 0;
    // The window system's visual a native window must be made with to take contexts of the chosen format
    // (an X11 Visual*, its depth in *depth), or null when any window will do or there are no windows.
    virtual void* windowVisual(int* depth) const {
        if (depth != nullptr) *depth = 0;
        return nullptr;
    }
};

} // namespace TESK
