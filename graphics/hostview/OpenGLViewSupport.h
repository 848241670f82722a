#pragma once

#include <cstdint>

namespace TESK {

class GLContext;
class NativeView;
struct RuntimeClass;

// What the two OpenGL host views share: measuring the backing density, the GL state their own context
// starts with, and handing the context the view's window. GUI thread only.
class OpenGLViewSupport {
public:
    // Asks for a best-resolution surface and measures the backing width of one point; stores it as the
    // instance's backing scale (and updates the widget scale) when it is not 1 and differs. Nothing when
    // the view cannot do either.
    static void measureBackingScale(NativeView& view);
    // With the context current: swap interval 1, flat shading, clear colour 0, source-over blending. The
    // context stays current; false when it cannot be made current.
    static bool startContext(GLContext* context);
    // viewDidMoveToWindow of both: the superclass's (cls: the variant's class), then the context draws into
    // the view's window (into its own pbuffer without one).
    static void moveContextToWindow(NativeView& view, const RuntimeClass* cls);
};

} // namespace TESK
