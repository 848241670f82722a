/*
 * Helpers shared by the OpenGL host views. They measure the backing density into the instance,
 * give a new context its starting GL state, and point the context at the view's window after a
 * move. The two view methods work through runtime messages to the view; startContext only sets the
 * current GL state.
 */
#include "graphics/hostview/OpenGLViewSupport.h"

#include "engine/instance/PluginInterface.h"
#include "graphics/EditorBackground.h"
#include "graphics/hostview/HostViewMethods.h"
#include "platform/gl/GLContext.h"
#include "platform/x11/NativeView.h"

#include <GL/gl.h>

namespace TESK {

void OpenGLViewSupport::measureBackingScale(NativeView& view) {
    PluginInterface& plugin = *HostViewMethods::pluginOf(&view);
    // Each capability is checked before its message is sent, and a view lacking either leaves the
    // stored scale as it was.
    if (!view.respondsTo("setWantsBestResolutionOpenGLSurface:")) return;
    intptr_t yes = 1;
    view.send("setWantsBestResolutionOpenGLSurface:", &yes);
    if (!view.respondsTo("convertRectToBacking:")) return;
    ViewRect unit{0.0f, 0.0f, 1.0f, 1.0f};
    view.send("convertRectToBacking:", &unit);
    // A double-density screen gives a width of 2, which is stored and rescales the widgets. A
    // width of 1 changes nothing, so putting the scale back to 1 is left to the caller.
    if (unit.width == 1.0f) return;
    if (unit.width != plugin.backingScale) {
        plugin.backingScale = unit.width;
        plugin.updateWidgetScale();
    }
}

bool OpenGLViewSupport::startContext(GLContext* context) {
    if (context == nullptr || !context->makeCurrent()) return false;
    context->setSwapInterval(1);
    glShadeModel(GL_FLAT);
    // The editor's background, the same on every window side; each drawing starts by clearing to it.
    const float level = static_cast<float>(kEditorBackgroundLevel) / 255.0f;
    glClearColor(level, level, level, 1.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return true;
}

void OpenGLViewSupport::moveContextToWindow(NativeView& view, const RuntimeClass* cls) {
    view.sendSuper(cls, "viewDidMoveToWindow");
    // changedWindow: is sent only when there is a window, but the context is always handed the
    // view's window id.
    if (view.hasWindow()) view.send("changedWindow:");
    if (GLContext* context = view.openGLContext()) context->setNativeWindow(view.windowId());
}

} // namespace TESK
