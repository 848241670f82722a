/*
 * Builds the OpenGL variant of the host-view class once and makes its views. The initialiser
 * stores the instance, runs the superclass's pixel-format initialiser and resets the backing
 * scale. Given a pixel format, it also creates a context sharing the given one. drawRect runs only
 * while a dirty rectangle exists: it sets the viewport and projection from the visible rectangle,
 * clears, draws the whole interface, swaps and empties the dirty list. updateViewport and drawRect
 * each make the view's context current first and clear it through the pixel format afterwards.
 */
#include "graphics/hostview/OpenGLHostView.h"

#include "core/os/OSApi.h"
#include "engine/instance/PluginInterface.h"
#include "graphics/HighResolutionFlag.h"
#include "graphics/hostview/HostViewClassBuilder.h"
#include "graphics/hostview/HostViewMethods.h"
#include "graphics/hostview/OpenGLViewSupport.h"
#include "graphics/hostview/ViewportMath.h"
#include "platform/gl/GLContextFactory.h"
#include "platform/x11/NativeView.h"
#include "platform/x11/OpenGLViewInit.h"

#include <GL/gl.h>

#include <cmath>

namespace TESK {

namespace {

RuntimeClass* viewClass = nullptr;

NativeView& nativeOf(RuntimeObject* self) {
    return *static_cast<NativeView*>(self);
}

} // namespace

RuntimeClass* OpenGLHostView::hostViewClass() {
    return viewClass;
}

void OpenGLHostView::buildHostViewClass() {
    if (viewClass != nullptr) return;
    HostViewVariant variant;
    variant.superclass = NativeView::openGLViewClass();
    variant.viewDidMoveToWindow = &viewDidMoveToWindow;
    variant.drawRect = &drawRect;
    variant.reshape = &reshape;
    variant.initialiser = "initWithFrame:andPluginInterface:andDummyContext:andPixelFormat:";
    variant.initialise = &initialise;
    variant.initialiserTypes = "v@:@^v^v^v";
    viewClass = HostViewClassBuilder::build(variant, ViewportMath::clockMs());
}

NativeView* OpenGLHostView::create(const OpenGLHostViewInit& init) {
    buildHostViewClass();
    auto* view = new NativeView(viewClass);
    OpenGLHostViewInit arguments = init;
    view->send("initWithFrame:andPluginInterface:andDummyContext:andPixelFormat:", &arguments);
    return view;
}

intptr_t OpenGLHostView::initialise(RuntimeObject* self, void* argument) {
    const auto& init = *static_cast<const OpenGLHostViewInit*>(argument);
    NativeView& view = nativeOf(self);
    self->setIvar<PluginInterface*>("pPluginInterface", init.plugin);
    OpenGLViewInit superInit{init.frame, init.pixelFormat};
    self->sendSuper(viewClass, "initWithFrame:pixelFormat:", &superInit);
    updateBackingScale(view);
    if (init.pixelFormat != nullptr) {
        // The new context shares objects with init.sharedContext. A null pixel format leaves the
        // view without a context, and drawing then returns early.
        view.setOpenGLContext(init.pixelFormat->createContext(init.sharedContext, GLDrawable{}));
        if (OpenGLViewSupport::startContext(view.openGLContext())) init.pixelFormat->clearCurrent();
    }
    HostViewMethods::finishInitialisation(self);
    return reinterpret_cast<intptr_t>(self);
}

intptr_t OpenGLHostView::viewDidMoveToWindow(RuntimeObject* self, void*) {
    OpenGLViewSupport::moveContextToWindow(nativeOf(self), viewClass);
    return 0;
}

void OpenGLHostView::updateBackingScale(NativeView& view) {
    PluginInterface& plugin = *HostViewMethods::pluginOf(&view);
    // Reset to 1 before any measurement, so with high resolution off the instance keeps a backing
    // scale of 1.
    plugin.backingScale = 1.0f;
    plugin.updateWidgetScale();
    if (!allowHighResolution) return;
    OpenGLViewSupport::measureBackingScale(view);
}

void OpenGLHostView::updateViewport(NativeView& view) {
    updateBackingScale(view);
    PluginInterface& plugin = *HostViewMethods::pluginOf(&view);
    const ViewRect visible = view.visibleRect();
    // Converted from origin and size to edges: x 10 and width 300 give left 10 and right 310.
    plugin.visibleRect = Rect(visible.x, visible.y, visible.x + visible.width, visible.y + visible.height);
    const ViewportMath::Viewport viewport = ViewportMath::compute(plugin, false);
    GLContext* context = view.openGLContext();
    // Without a current context no GL call is made, so the viewport and projection stay as they
    // were.
    if (context == nullptr || !context->makeCurrent()) return;
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom and top are given as viewHeight and 0, so y grows downward as in the flipped view,
    // with y = 0 at the top edge.
    glOrtho(0.0, viewport.viewWidth, viewport.viewHeight, 0.0, -1.0, 1.0);
    if (GLContextFactory* format = view.getPixelFormat()) format->clearCurrent();
}

intptr_t OpenGLHostView::drawRect(RuntimeObject* self, void*) {
    NativeView& view = nativeOf(self);
    PluginInterface& plugin = *HostViewMethods::pluginOf(self);
    // With nothing dirty, nothing is drawn or swapped.
    if (!HostViewMethods::hasDirtyRect(plugin)) return 0;
    updateViewport(view);
    GLContext* context = view.openGLContext();
    if (context == nullptr || !context->makeCurrent()) return 0;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // The whole view is drawn on every frame, and what a swap leaves in the back buffer is undefined:
    // without the clear, uncovered areas keep old frames and blended edges pile up.
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    // The whole truncated interface is drawn, not just the dirty rectangles: 400.7 by 300.2 draws
    // 0..400 by 0..300.
    const float w = std::trunc(plugin.rect.getWidth()), h = std::trunc(plugin.rect.getHeight());
    plugin.draw(&plugin, Rect(0.0f, 0.0f, w, h));
    // A swap interval of 0 lets swapBuffers return without waiting for the display's refresh.
    context->setSwapInterval(0);
    context->swapBuffers();
    // Emptied only after the swap, so a frame whose context could not be made current keeps its
    // dirty rectangles for the next drawRect.
    for (Rect& entry : plugin.dirtyRects) entry = Rect(0.0f, 0.0f, 0.0f, 0.0f);
    if (GLContextFactory* format = view.getPixelFormat()) format->clearCurrent();
    return 0;
}

intptr_t OpenGLHostView::reshape(RuntimeObject* self, void*) {
    updateViewport(nativeOf(self));
    self->sendSuper(viewClass, "reshape");
    HostViewMethods::pluginOf(self)->refresh();
    return 0;
}

} // namespace TESK
