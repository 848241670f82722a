#pragma once

#include "platform/x11/ViewEvent.h"

#include <cstdint>

namespace TESK {

class GLContext;
class GLContextFactory;
class NativeView;
class PluginInterface;
class RuntimeObject;
struct RuntimeClass;

// The arguments of initWithFrame:andPluginInterface:andDummyContext:andPixelFormat:.
struct OpenGLHostViewInit {
    ViewRect frame;
    PluginInterface* plugin = nullptr;
    GLContext* sharedContext = nullptr;      // the graphics layer's context, whose textures the view draws
    GLContextFactory* pixelFormat = nullptr; // the graphics layer's chosen format
};

// The editor's OpenGL view in the host's window: an "NSOpenGLView" subclass built at run time, with its
// own context sharing the graphics layer's textures. Its timer ticks the instance at the frame rate; it
// draws the whole widget tree into its window when anything is dirty (nothing otherwise), with a y-down
// orthographic projection of the view's size, and swaps.
//
// GUI thread only. Made by OpenGLMacCocoaSoftwareGraphics::createWindow; the class is built once per
// process.
class OpenGLHostView {
public:
    static void buildHostViewClass();
    // The class; null until built.
    static RuntimeClass* hostViewClass();
    // A new view (one reference, the caller's) initialised with init; builds the class first.
    static NativeView* create(const OpenGLHostViewInit& init);
    // Backing scale: 1, then the view's backing density when high resolution is allowed and the view can
    // tell it.
    static void updateBackingScale(NativeView& view);
    // Backing scale, visible rectangle, viewport and projection; leaves no context current.
    static void updateViewport(NativeView& view);

private:
    static intptr_t initialise(RuntimeObject* self, void* argument);
    static intptr_t viewDidMoveToWindow(RuntimeObject* self, void* argument);
    static intptr_t drawRect(RuntimeObject* self, void* argument);
    static intptr_t reshape(RuntimeObject* self, void* argument);
};

} // namespace TESK
