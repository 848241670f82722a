#pragma once

#include "platform/x11/ViewEvent.h"

#include <cstdint>

namespace TESK {

class GLContextFactory;
class NativeView;
class PluginInterface;
class RuntimeObject;
struct RuntimeClass;

// The arguments of initWithFrame:andPluginInterface:andPixelFormat:.
struct PixelFormatHostViewInit {
    ViewRect frame;
    PluginInterface* plugin = nullptr;
    GLContextFactory* pixelFormat = nullptr;
};

// The software backend's pixels shown through OpenGL: an "NSOpenGLView" subclass built at run time with a
// context of its own (sharing nothing). Each drawing draws the dirty rectangles into the pixel buffer,
// then puts the buffer into the window with glDrawPixels (rows read at the drawing's own row length) and
// shows it. Its context stays current after initialisation and viewport updates.
//
// GUI thread only. Nothing in the engine makes one; a software layer's host may.
class PixelFormatHostView {
public:
    static void buildHostViewClass();
    static RuntimeClass* hostViewClass();
    static NativeView* create(const PixelFormatHostViewInit& init);
    // Backing scale, visible rectangle, viewport and a y-up projection; leaves the context current.
    static void updateViewport(NativeView& view);

private:
    static intptr_t initialise(RuntimeObject* self, void* argument);
    static intptr_t viewDidMoveToWindow(RuntimeObject* self, void* argument);
    static intptr_t drawRect(RuntimeObject* self, void* argument);
    static intptr_t reshape(RuntimeObject* self, void* argument);
};

} // namespace TESK
