#pragma once

#include "graphics/opengl/OpenGLBaseGraphics.h"

#include <memory>
#include <vector>

namespace TESK {

class GLContext;
class GLContextFactory;
class NativeView;
class X11Connection;

// The graphics layer start-up makes: the OpenGL backend bound to the host's X server through GLX. It
// chooses the pixel format (hardware first when preferHardwareRenderer is set, then the software request),
// owns the context whose textures every editor view shares, puts an OpenGLHostView into the host's parent
// window when an editor opens and takes it out when it closes, unites redraw requests into the instance's
// dirty rectangles and asks the view to redisplay them, scissors with the view's real pixel density and
// shows the requested X cursor over the open views.
//
// isUsable() is false when there is no X server, no GLX or no context: start-up then uses a layer that
// needs no display instead, and createWindow of an unusable layer throws.
//
// GUI thread only, no lock. Holds the shared X connection from construction to destruction.
class OpenGLMacCocoaSoftwareGraphics : public OpenGLBaseGraphics {
public:
    OpenGLMacCocoaSoftwareGraphics();
    ~OpenGLMacCocoaSoftwareGraphics() override;

    bool isUsable() const { return isReady(); }

    // Sizes the parent window to the interface times the widget scale and adds the view. Throws
    // std::runtime_error when the layer is unusable or the view's window cannot be made.
    void createWindow(void* parentView, Widget* instance, void** windowData, int32_t left,
                      int32_t top) override;
    void destroyWindow(void* parentView, Widget* instance) override;
    void updateMouseCursor() override;
    // The redraw index is held to 0..31.
    void invalidateViewRect(int32_t left, int32_t top, int32_t right, int32_t bottom, void* parentView,
                            int32_t index, Widget* instance) override;
    // Scissors in backing pixels from the viewport's origin: s = backing scale x widget scale.
    void setClipRect(const Rect& clip, Widget* instance) override;
    bool makeContextCurrent() override;
    void clearCurrentContext() override;

    // The renderer name's base, kept scrambled in the binary.
    static const char* baseName();

private:
    X11Connection* connection = nullptr;
    std::unique_ptr<GLContextFactory> pixelFormat; // null when none could be chosen
    std::unique_ptr<GLContext> sharedContext;
    std::vector<NativeView*> openViews; // not owned: the views of the open editors
};

} // namespace TESK
