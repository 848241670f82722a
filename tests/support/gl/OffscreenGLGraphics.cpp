/*
 * Creates a software-rendered pair of off-screen OpenGL contexts: a resource context, and a view
 * context that shares its objects. It then draws frames into the view with the host's y-down
 * projection and reads them back as top-down RGBA rows. beginFrame and readPixels each make the
 * view context current themselves, and endFrame and the constructor leave no context current.
 */
#include "tests/support/gl/OffscreenGLGraphics.h"

#include <GL/gl.h>

#include <cstring>

namespace TESK {

OffscreenGLGraphics::OffscreenGLGraphics(int width, int height, float scale)
    : pixelWidth(width), pixelHeight(height), scale(scale) {
    GLPixelFormatRequest request;
    request.softwareRenderer = true;
    // Any failed step returns early and leaves the later contexts null; the methods that use a
    // context check it for null first.
    if (!factory.choosePixelFormat(request)) return;
    sharedContext = factory.createContext(nullptr, GLDrawable{});
    if (sharedContext == nullptr) return;
    viewContext = factory.createContext(sharedContext.get(), GLDrawable{0, width, height});
    if (viewContext == nullptr) return;
    // The name is read with the shared context current: the GL_RENDERER string, or "OpenGL" when
    // there is none, followed by the factory's platform name.
    if (initOpenGL() && sharedContext->makeCurrent()) {
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        rendererName = TextHolder(renderer != nullptr ? renderer : "OpenGL");
        rendererName.append(factory.platformName());
        clearCurrentContext();
    }
}

OffscreenGLGraphics::~OffscreenGLGraphics() {
    // Textures are released only when a shared context was made, while it still exists; the view
    // context, which shares its objects, is reset before it.
    if (sharedContext != nullptr) releaseTextures();
    viewContext.reset();
    sharedContext.reset();
}

bool OffscreenGLGraphics::makeContextCurrent() {
    return sharedContext != nullptr && sharedContext->makeCurrent();
}

void OffscreenGLGraphics::clearCurrentContext() {
    factory.clearCurrent();
}

void OffscreenGLGraphics::beginFrame(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (viewContext == nullptr || !viewContext->makeCurrent()) return;
    glViewport(0, 0, pixelWidth, pixelHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Top 0 and bottom height / scale make y grow downwards in interface units, so 800 x 600
    // pixels at scale 2 give a 400 x 300 unit view.
    glOrtho(0.0, pixelWidth / scale, pixelHeight / scale, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_FLAT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // With scissoring off, the clear below covers the whole drawable.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void OffscreenGLGraphics::endFrame() {
    if (viewContext == nullptr) return;
    viewContext->swapBuffers();
    clearCurrentContext();
}

std::vector<uint8_t> OffscreenGLGraphics::readPixels() {
    // Zero-filled, so a missing or failing view context still yields width x height x 4 bytes.
    std::vector<uint8_t> pixels(size_t(pixelWidth) * pixelHeight * 4, 0);
    if (viewContext == nullptr || !viewContext->makeCurrent()) return pixels;
    glFinish();
    std::vector<uint8_t> bottomUp(pixels.size());
    // Rows are packed with no padding, so each is exactly width x 4 bytes, as the row copy below
    // assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, pixelWidth, pixelHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    const size_t row = size_t(pixelWidth) * 4;
    // OpenGL returns the bottom row first, so output row y takes row height - 1 - y; with height
    // 3, row 0 comes from row 2.
    for (int y = 0; y < pixelHeight; ++y)
        std::memcpy(&pixels[size_t(y) * row], &bottomUp[size_t(pixelHeight - 1 - y) * row], row);
    return pixels;
}

} // namespace TESK
