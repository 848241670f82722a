/*
 * Checks the off-screen EGL context factory, which needs no display window. A pixel format must be
 * chosen before any context can be created. A context made with a shared parent sees that parent's
 * textures. A view context draws into its own drawable of the requested size. The second test
 * checks that destroying the context that is current leaves no context current on the thread.
 */
#include "platform/gl/EGLOffscreenFactory.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace TESK {

namespace {
// Mesa's software rasteriser on the calling thread: its own threads outlive the test and stop
// LeakSanitizer.
const bool mesaSoftwareOnTheCallingThread =
    (setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0), setenv("LP_NUM_THREADS", "0", 0), true);
} // namespace

TEST(EGLOffscreenFactoryTest, ContextsShareTexturesAndDrawWithoutADisplay) {
    EGLOffscreenFactory factory;
    ASSERT_TRUE(factory.isAvailable()) << "no surfaceless EGL display";
    // GLDrawable is built here from a zero first field, a width and a height, as the 8 x 6 view
    // checked below bears out.
    EXPECT_EQ(factory.createContext(nullptr, GLDrawable{0, 4, 4}), nullptr)
        << "no context before a pixel format is chosen";
    ASSERT_TRUE(factory.choosePixelFormat(GLPixelFormatRequest{}));

    // A default GLDrawable gives a context with no size of its own, used here only as the parent
    // that the view shares with.
    auto shared = factory.createContext(nullptr, GLDrawable{});
    ASSERT_NE(shared, nullptr);
    auto view = factory.createContext(shared.get(), GLDrawable{0, 8, 6});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->width(), 8);
    EXPECT_EQ(view->height(), 6);
    // A zero width is refused, and so is a nonzero first field, which would name a window the
    // factory cannot have off-screen.
    EXPECT_EQ(factory.createContext(nullptr, GLDrawable{0, 0, 6}), nullptr);
    EXPECT_EQ(factory.createContext(nullptr, GLDrawable{0x1234, 8, 6}), nullptr) << "no windows off-screen";

    // A texture made with the shared context is a texture in the view's context too.
    ASSERT_TRUE(shared->makeCurrent());
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    ASSERT_TRUE(view->makeCurrent());
    EXPECT_EQ(glIsTexture(texture), GL_TRUE);

    // The view draws into its own 8 x 6 drawable.
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Pixel (7, 5) is the top-right corner of the 8 x 6 drawable, so a green value there shows the
    // clear covered the whole area; the 8 x 6 viewport shows the factory sized it from the
    // drawable.
    view->swapBuffers();
    GLubyte corner[4] = {};
    glReadPixels(7, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
    EXPECT_EQ(corner[1], 255);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 8);
    EXPECT_EQ(viewport[3], 6);

    // The texture is deleted through the context that made it, and clearCurrent runs again so no
    // context is left current when the factory goes out of scope.
    factory.clearCurrent();
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    ASSERT_TRUE(shared->makeCurrent());
    glDeleteTextures(1, &texture);
    factory.clearCurrent();
}

TEST(EGLOffscreenFactoryTest, DestroyingTheCurrentContextLeavesNoneCurrent) {
    EGLOffscreenFactory factory;
    ASSERT_TRUE(factory.choosePixelFormat(GLPixelFormatRequest{}));
    auto context = factory.createContext(nullptr, GLDrawable{0, 2, 2});
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(context->makeCurrent());
    // Resetting the owning pointer destroys the context while it is still current on this thread.
    context.reset();
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
}

} // namespace TESK
