/*
 * Drives GLX on a caller-owned X connection. The constructor checks the GLX version,
 * choosePixelFormat picks one frame-buffer configuration and keeps its X visual, and createContext
 * makes GLXWindowContext objects from that configuration. windowVisual hands the kept visual to
 * whoever makes the host's window, so the window and the contexts agree on format.
 */
#include "platform/gl/GLXFactory.h"

#include "platform/gl/GLXWindowContext.h"

#include <GL/glx.h>

namespace TESK {

GLXFactory::GLXFactory(void* xdisplay) : display(xdisplay) {
    int major = 0, minor = 0;
    // GLX 1.3 brings frame-buffer configurations, pbuffers and glXCreateNewContext, all used
    // below; 1.4 passes, 1.2 fails.
    available = display != nullptr && glXQueryVersion(static_cast<Display*>(display), &major, &minor) &&
                (major > 1 || (major == 1 && minor >= 3));
}

GLXFactory::~GLXFactory() {
    if (visualInfo != nullptr) XFree(visualInfo);
}

bool GLXFactory::choosePixelFormat(const GLPixelFormatRequest& request) {
    if (!available) return false;
    auto* xdisplay = static_cast<Display*>(display);
    // Asking for both window and pbuffer drawables lets one configuration serve a context before
    // and after it gets a window. Double buffering must match the request exactly.
    const int attributes[] = {GLX_X_RENDERABLE,
                              True,
                              GLX_DRAWABLE_TYPE,
                              GLX_WINDOW_BIT | GLX_PBUFFER_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_X_VISUAL_TYPE,
                              GLX_TRUE_COLOR,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              GLX_STENCIL_SIZE,
                              request.stencilBits,
                              GLX_DOUBLEBUFFER,
                              request.doubleBuffer ? True : False,
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(xdisplay, DefaultScreen(xdisplay), attributes, &count);
    // When nothing matches, the earlier configuration and visual stay in force.
    if (configs == nullptr || count < 1) {
        if (configs != nullptr) XFree(configs);
        return false;
    }
    // The first configuration with a visual of the screen's depth, so the window sits in the host's
    // window without a depth change; else the first one.
    GLXFBConfig chosen = configs[0];
    for (int i = 0; i < count; ++i) {
        XVisualInfo* info = glXGetVisualFromFBConfig(xdisplay, configs[i]);
        const bool screenDepth =
            info != nullptr && info->depth == DefaultDepth(xdisplay, DefaultScreen(xdisplay));
        if (info != nullptr) XFree(info);
        if (screenDepth) {
            chosen = configs[i];
            break;
        }
    }
    XFree(configs);
    // A configuration without a visual could take no window, so it is refused and the previous
    // choice kept. The old visual is freed only once the new one is in hand.
    XVisualInfo* info = glXGetVisualFromFBConfig(xdisplay, chosen);
    if (info == nullptr) return false;
    if (visualInfo != nullptr) XFree(visualInfo);
    visualInfo = info;
    config = chosen;
    return true;
}

std::unique_ptr<GLContext> GLXFactory::createContext(GLContext* shareWith, const GLDrawable& drawable) {
    // Needs a chosen configuration and a drawable of at least 1 x 1 pixels.
    if (!available || config == nullptr || drawable.width < 1 || drawable.height < 1) return nullptr;
    auto* xdisplay = static_cast<Display*>(display);
    auto fbconfig = static_cast<GLXFBConfig>(config);
    ::GLXContext share = nullptr;
    // Only another GLX context can share objects; any other kind of shareWith gives an unshared
    // context.
    if (auto* shared = dynamic_cast<GLXWindowContext*>(shareWith))
        share = static_cast<::GLXContext>(shared->glxContext());
    ::GLXContext context = glXCreateNewContext(xdisplay, fbconfig, GLX_RGBA_TYPE, share, True);
    if (context == nullptr) return nullptr;
    const int size[] = {GLX_PBUFFER_WIDTH, drawable.width, GLX_PBUFFER_HEIGHT, drawable.height, None};
    // A pbuffer is made even when a window is given, so the context can fall back to it if the
    // window is taken away. A failed pbuffer (0) is passed on.
    const GLXPbuffer pbuffer = glXCreatePbuffer(xdisplay, fbconfig, size);
    auto made = std::make_unique<GLXWindowContext>(display, config, context, pbuffer, drawable.width,
                                                   drawable.height);
    // Returning null here destroys made, which releases the context and the pbuffer.
    if (drawable.nativeWindow != 0 && !made->setNativeWindow(drawable.nativeWindow)) return nullptr;
    return made;
}

void GLXFactory::clearCurrent() {
    if (available) glXMakeContextCurrent(static_cast<Display*>(display), None, None, nullptr);
}

void* GLXFactory::windowVisual(int* depth) const {
    auto* info = static_cast<XVisualInfo*>(visualInfo);
    if (depth != nullptr) *depth = info != nullptr ? info->depth : 0;
    return info != nullptr ? info->visual : nullptr;
}

} // namespace TESK
