/*
 * Builds the GLX-backed OpenGL graphics layer and manages its editor views. The constructor
 * acquires the shared X connection, picks a pixel format, names the renderer after the request
 * that succeeded and makes one context for all views. createWindow sizes the host's parent window
 * and places an OpenGLHostView in it, and destroyWindow removes it again. invalidateViewRect and
 * setClipRect turn interface coordinates into view or backing pixels. The destructor tears things
 * down in reverse: textures, current context, context, pixel format, then the connection.
 */
#include "graphics/opengl/OpenGLMacCocoaSoftwareGraphics.h"

#include "core/os/Log.h"
#include "engine/instance/PluginInterface.h"
#include "graphics/RendererPreference.h"
#include "graphics/hostview/HostViewPlacement.h"
#include "graphics/hostview/OpenGLHostView.h"
#include "platform/gl/GLXFactory.h"
#include "platform/x11/NativeView.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11ErrorTrap.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace TESK {

namespace {

constexpr unsigned char kNameKey = 0x5C;
// "TESK OpenGL", each byte exclusive-or kNameKey.
constexpr unsigned char kScrambledName[] = {0x08, 0x19, 0x0F, 0x17, 0x7C, 0x13, 0x2C, 0x39, 0x32, 0x1B, 0x10};

// Precondition: every Widget handed to this layer is a PluginInterface, because the static_cast
// does not check the type.
PluginInterface& pluginOf(Widget* instance) {
    return *static_cast<PluginInterface*>(instance);
}

} // namespace

const char* OpenGLMacCocoaSoftwareGraphics::baseName() {
    // A function-local static is built once, even with concurrent first calls, so the returned
    // pointer stays valid for the rest of the program.
    static const std::string name = [] {
        std::string text;
        // Each byte of the table is XORed with kNameKey to give one character of the name.
        for (unsigned char c : kScrambledName) text.push_back(static_cast<char>(c ^ kNameKey));
        return text;
    }();
    return name.c_str();
}

// Stays empty when no X connection or pixel format can be had, so rendererName is then just the
// base name.
OpenGLMacCocoaSoftwareGraphics::OpenGLMacCocoaSoftwareGraphics() {
    std::string name = baseName();
    connection = X11Connection::acquire();
    if (connection != nullptr) {
        auto factory = std::make_unique<GLXFactory>(connection->display());
        GLPixelFormatRequest hardware;
        GLPixelFormatRequest software;
        software.softwareRenderer = true;
        // By default the hardware request is tried first. When preferHardwareRenderer is false the
        // two requests swap, so the software one goes first.
        const GLPixelFormatRequest* order[2] = {&hardware, &software};
        if (!preferHardwareRenderer) std::swap(order[0], order[1]);
        for (const GLPixelFormatRequest* request : order) {
            // The first request the factory accepts wins. The factory is then moved into
            // pixelFormat and the loop must break, because factory is null after the move.
            if (!factory->isAvailable() || !factory->choosePixelFormat(*request)) continue;
            // Example: preferHardwareRenderer false and the software request accepted gives the
            // base name plus " SW (GLX)".
            name += request->softwareRenderer ? " SW (GLX)" : " HW (GLX)";
            pixelFormat = std::move(factory);
            break;
        }
    }
    rendererName = TextHolder(name.c_str());
    // Without a pixel format there is no context to make: GL set-up is skipped (initOpenGL logs it) rather
    // than issuing GL calls with nothing current.
    if (pixelFormat != nullptr) {
        // A server whose GLX refuses the context must not end the host through Xlib's default handler.
        X11ErrorTrap trap(connection->display());
        // A null share and an empty drawable make the context that every view's context shares
        // textures with.
        sharedContext = pixelFormat->createContext(nullptr, GLDrawable{});
        // A context that raised an X error is dropped, so makeContextCurrent then reports false.
        if (trap.failed()) sharedContext.reset();
    }
    // Runs even without a context.
    initOpenGL();
}

OpenGLMacCocoaSoftwareGraphics::~OpenGLMacCocoaSoftwareGraphics() {
    // Textures go first, while the context still exists. The GLX objects are then destroyed before
    // the connection they were made on is released.
    releaseTextures();
    clearCurrentContext();
    sharedContext.reset();
    pixelFormat.reset();
    if (connection != nullptr) connection->releaseConnection();
}

bool OpenGLMacCocoaSoftwareGraphics::makeContextCurrent() {
    // False when no context was made, so callers skip their GL work.
    return sharedContext != nullptr && sharedContext->makeCurrent();
}

void OpenGLMacCocoaSoftwareGraphics::clearCurrentContext() {
    if (pixelFormat != nullptr) pixelFormat->clearCurrent();
}

void OpenGLMacCocoaSoftwareGraphics::createWindow(void* parentView, Widget* instance, void**, int32_t left,
                                                  int32_t top) {
    if (instance == nullptr) return;
    PluginInterface& plugin = pluginOf(instance);
    plugin.parentView = parentView;
    // The size is truncated to whole units. At widget scale 1.5, an 800 x 600 interface sizes the
    // parent to 1200 x 900.
    const float w = std::trunc(plugin.rect.getWidth()), h = std::trunc(plugin.rect.getHeight());
    const float s = plugin.getWidgetScale();
    logMessage("OpenGLMacCocoaSoftwareGraphics::createWindow(%d, %d, %d, %d, %f)", left, top,
               static_cast<int>(w), static_cast<int>(h), static_cast<double>(s));
    if (!isUsable()) {
        // Resets the parent before throwing, so the plugin is not left pointing at a window with
        // no view in it.
        plugin.parentView = nullptr;
        throw std::runtime_error("The editor cannot be shown: no OpenGL on this display");
    }
    const auto parent = reinterpret_cast<uintptr_t>(parentView);
    NativeView::resizeParent(parent, w * s, h * s);
    // The view class must exist before create is called.
    OpenGLHostView::buildHostViewClass();
    NativeView* view = nullptr;
    {
        // A view context the server refuses leaves a view that draws nothing, not a host ended by Xlib.
        X11ErrorTrap trap(connection->display());
        view = OpenGLHostView::create(OpenGLHostViewInit{ViewRect{0.0f, 0.0f, w * s, h * s}, &plugin,
                                                         sharedContext.get(), pixelFormat.get()});
    }
    // Adds the view to openViews, which destroyWindow and updateMouseCursor use.
    HostViewPlacement::place(view, plugin, parent, openViews);
    view->send("prepareOpenGL");
    GLContext* context = view->openGLContext();
    // The view's context is made current once, after prepareOpenGL, and then released, so no
    // context stays current when this returns.
    if (context != nullptr) context->makeCurrent();
    clearCurrentContext();
}

void OpenGLMacCocoaSoftwareGraphics::destroyWindow(void*, Widget* instance) {
    if (instance == nullptr) return;
    HostViewPlacement::remove(pluginOf(instance), openViews);
}

void OpenGLMacCocoaSoftwareGraphics::invalidateViewRect(int32_t left, int32_t top, int32_t right,
                                                        int32_t bottom, void*, int32_t index,
                                                        Widget* instance) {
    if (instance == nullptr) return;
    PluginInterface& plugin = pluginOf(instance);
    Rect& entry =
        plugin.dirtyRects[static_cast<size_t>(std::clamp(index, 0, PluginInterface::kDirtyRectCount - 1))];
    // The new area is united with the slot's pending area, so repeated requests grow one rectangle
    // rather than replacing it.
    Rect united = entry;
    united.unite(Rect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                      static_cast<float>(bottom)));
    plugin.adjustCoordinate(instance, &united.left);
    plugin.adjustCoordinate(instance, &united.top);
    plugin.adjustCoordinate(instance, &united.right);
    plugin.adjustCoordinate(instance, &united.bottom);
    entry = united;
    auto* view = static_cast<NativeView*>(plugin.hostView);
    if (view == nullptr) return;
    const float s = plugin.getWidgetScale();
    // Converts to a view x, y, width and height rounded half up. Example: left 10.3, top 20, right
    // 110, bottom 70 at scale 1.5 gives 15, 30, 150, 75.
    view->setNeedsDisplayInRect(ViewRect{std::floor(united.left * s + 0.5f),
                                         std::floor(united.top * s + 0.5f),
                                         std::floor((united.right - united.left) * s + 0.5f),
                                         std::floor((united.bottom - united.top) * s + 0.5f)});
}

void OpenGLMacCocoaSoftwareGraphics::setClipRect(const Rect& clip, Widget* instance) {
    if (instance == nullptr) return;
    PluginInterface& plugin = pluginOf(instance);
    float left = clip.left, top = clip.top, right = clip.right, bottom = clip.bottom;
    plugin.adjustCoordinate(instance, &left);
    plugin.adjustCoordinate(instance, &top);
    plugin.adjustCoordinate(instance, &right);
    plugin.adjustCoordinate(instance, &bottom);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Unlike invalidateViewRect, this includes the backing scale, because glScissor works in
    // framebuffer pixels.
    const float s = plugin.backingScale * plugin.getWidgetScale();
    const float H = std::trunc(plugin.rect.getHeight());
    const auto vx = static_cast<float>(viewport[0]), vy = static_cast<float>(viewport[1]);
    // GL's origin is the bottom-left corner, so y is measured up from H - bottom. Example: H 300,
    // clip 10, 20, 110, 70, scale 2, viewport at 0, 0 gives x 20, y 460, width 200, height 100.
    // Negative sizes clamp to 0, because glScissor rejects them.
    glScissor(static_cast<GLint>(std::floor(vx + 0.5f + s * left)),
              static_cast<GLint>(std::floor(vy + 0.5f + (H - bottom) * s)),
              std::max<GLint>(0, static_cast<GLint>(std::floor((right - left) * s + 0.5f))),
              std::max<GLint>(0, static_cast<GLint>(std::floor((bottom - top) * s + 0.5f))));
    glEnable(GL_SCISSOR_TEST);
}

void OpenGLMacCocoaSoftwareGraphics::updateMouseCursor() {
    // Applies the current cursor request to every open view.
    HostViewPlacement::showCursor(openViews, getCursorRequest());
}

} // namespace TESK
