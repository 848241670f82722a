#pragma once

#include "graphics/opengl/OpenGLBaseGraphics.h"
#include "platform/gl/EGLOffscreenFactory.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TESK {

// The OpenGL backend with an off-screen window side, for tests and benchmarks: a shared 1 x 1 context
// for resource work and a view context of width x height pixels that shares its textures, both from
// EGLOffscreenFactory, so nothing needs a display. A frame is drawn the way the host view draws it: view
// context current, viewport over the whole drawable, a y-down orthographic projection in interface units
// (pixels / scale), source-over blending; no clear except the one asked for.
//
// isReady() is false when the platform has no off-screen OpenGL; tests then skip. GUI thread only.
class OffscreenGLGraphics : public OpenGLBaseGraphics {
public:
    OffscreenGLGraphics(int width, int height, float scale = 1.0f);
    ~OffscreenGLGraphics() override;

    bool makeContextCurrent() override;
    void clearCurrentContext() override;

    // Makes the view context current, sets up the projection and fills the view with the colour (0..255).
    void beginFrame(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
    // Finishes the frame and leaves no context current.
    void endFrame();
    // The view's pixels as RGBA rows from the top (width x height x 4 bytes); the view context is made
    // current for it.
    std::vector<uint8_t> readPixels();

    int width() const { return pixelWidth; }
    int height() const { return pixelHeight; }

private:
    EGLOffscreenFactory factory;
    std::unique_ptr<GLContext> sharedContext;
    std::unique_ptr<GLContext> viewContext;
    int pixelWidth;
    int pixelHeight;
    float scale;
};

} // namespace TESK
