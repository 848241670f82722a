/*
 * Makes offscreen desktop OpenGL contexts through Mesa's surfaceless EGL platform, with no window
 * system. The constructor opens and initialises the display only when the client extension is
 * listed. choosePixelFormat must then succeed before createContext can make a context, optionally
 * sharing with another context of this kind, together with a pbuffer of the drawable's size, and
 * hand both to an EGLOffscreenContext. Each step fails by returning false or null, which leaves
 * display or config null.
 */
#include "platform/gl/EGLOffscreenFactory.h"

#include "platform/gl/EGLOffscreenContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

namespace TESK {

namespace {

// Matches whole space-separated words only, so a name that merely begins a longer extension name
// does not count; after each partial hit the search moves on by one character.
bool hasWord(const char* list, const char* word) {
    if (list == nullptr) return false;
    const size_t length = std::strlen(word);
    for (const char* at = std::strstr(list, word); at != nullptr; at = std::strstr(at + 1, word)) {
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}

} // namespace

EGLOffscreenFactory::EGLOffscreenFactory() {
    // Querying with EGL_NO_DISPLAY lists the client extensions; without this one, display stays
    // null and every other method fails.
    if (!hasWord(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) return;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) return;
    EGLDisplay opened = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (opened == EGL_NO_DISPLAY) return;
    EGLint major = 0, minor = 0;
    if (eglInitialize(opened, &major, &minor) != EGL_TRUE) return;
    display = opened;
}

EGLOffscreenFactory::~EGLOffscreenFactory() {
    // Only the calling thread's EGL state is released; the display is not terminated.
    if (display != nullptr) eglReleaseThread();
}

bool EGLOffscreenFactory::choosePixelFormat(const GLPixelFormatRequest& request) {
    if (display == nullptr) return false;
    // Stencil bits come from the request; the colour is fixed at 8 bits per channel with alpha,
    // and the config must support pbuffers and desktop OpenGL.
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_STENCIL_SIZE,
                                 request.stencilBits,
                                 EGL_NONE};
    EGLConfig chosen = nullptr;
    EGLint found = 0;
    // Only the first matching config is taken.
    if (eglChooseConfig(display, attributes, &chosen, 1, &found) != EGL_TRUE || found < 1) return false;
    config = chosen;
    return true;
}

std::unique_ptr<GLContext> EGLOffscreenFactory::createContext(GLContext* shareWith,
                                                              const GLDrawable& drawable) {
    const int width = drawable.width, height = drawable.height;
    // Only windowless drawables of at least 1x1 are served, because the drawable is a pbuffer.
    if (display == nullptr || config == nullptr || drawable.nativeWindow != 0 || width < 1 || height < 1)
        return nullptr;
    // Binds desktop OpenGL for this thread, so eglCreateContext makes an OpenGL context rather
    // than an OpenGL ES one.
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) return nullptr;
    EGLContext share = EGL_NO_CONTEXT;
    // Sharing happens only with contexts of this kind; any other GLContext gives an unshared
    // context.
    if (auto* shared = dynamic_cast<EGLOffscreenContext*>(shareWith)) share = shared->eglContext();
    EGLContext context = eglCreateContext(display, config, share, nullptr);
    if (context == EGL_NO_CONTEXT) return nullptr;
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, size);
    if (surface == EGL_NO_SURFACE) {
        // The context is destroyed here because no object owns it yet.
        eglDestroyContext(display, context);
        return nullptr;
    }
    return std::make_unique<EGLOffscreenContext>(display, context, surface, width, height);
}

void EGLOffscreenFactory::clearCurrent() {
    if (display != nullptr) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

} // namespace TESK
