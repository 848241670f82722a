/*
 * Builds and runs a run-time view class that shows the software backend's pixel buffer through an
 * OpenGL context of its own. create builds the class on first use and sends the initialiser, which
 * stores the instance, initialises the superclass, and makes and starts the context. reshape and
 * drawRect both go through updateViewport. drawRect then renders the dirty parts into the buffer
 * and copies the whole buffer to the window. The one class pointer serves every instance and every
 * superclass call.
 */
#include "graphics/hostview/PixelFormatHostView.h"

#include "engine/instance/PluginInterface.h"
#include "graphics/buffered/BufferedGraphics.h"
#include "graphics/buffered/OfflineEditorFrame.h"
#include "graphics/hostview/HostViewClassBuilder.h"
#include "graphics/hostview/HostViewMethods.h"
#include "graphics/hostview/OpenGLViewSupport.h"
#include "graphics/hostview/ViewportMath.h"
#include "platform/gl/GLContextFactory.h"
#include "platform/x11/NativeView.h"
#include "platform/x11/OpenGLViewInit.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace TESK {

namespace {

// Null until buildHostViewClass runs; each sendSuper here passes it, so the class must be built
// before any instance exists.
RuntimeClass* viewClass = nullptr;

NativeView& nativeOf(RuntimeObject* self) {
    return *static_cast<NativeView*>(self);
}

} // namespace

RuntimeClass* PixelFormatHostView::hostViewClass() {
    return viewClass;
}

void PixelFormatHostView::buildHostViewClass() {
    if (viewClass != nullptr) return;
    HostViewVariant variant;
    variant.superclass = NativeView::openGLViewClass();
    variant.viewDidMoveToWindow = &viewDidMoveToWindow;
    variant.drawRect = &drawRect;
    variant.reshape = &reshape;
    variant.initialiser = "initWithFrame:andPluginInterface:andPixelFormat:";
    variant.initialise = &initialise;
    variant.initialiserTypes = "v@:@^v^v^v";
    viewClass = HostViewClassBuilder::build(variant, ViewportMath::clockMs());
}

NativeView* PixelFormatHostView::create(const PixelFormatHostViewInit& init) {
    buildHostViewClass();
    auto* view = new NativeView(viewClass);
    // Copied to a local because send takes a mutable pointer to its arguments.
    PixelFormatHostViewInit arguments = init;
    view->send("initWithFrame:andPluginInterface:andPixelFormat:", &arguments);
    return view;
}

intptr_t PixelFormatHostView::initialise(RuntimeObject* self, void* argument) {
    const auto& init = *static_cast<const PixelFormatHostViewInit*>(argument);
    NativeView& view = nativeOf(self);
    // Stored before the backing scale is measured, because measureBackingScale looks the instance
    // up from the view.
    self->setIvar<PluginInterface*>("pPluginInterface", init.plugin);
    OpenGLViewInit superInit{init.frame, init.pixelFormat};
    self->sendSuper(viewClass, "initWithFrame:pixelFormat:", &superInit);
    OpenGLViewSupport::measureBackingScale(view);
    // Without a pixel format the view has no context, and later drawings and viewport updates
    // return at once.
    if (init.pixelFormat != nullptr) {
        view.setOpenGLContext(init.pixelFormat->createContext(nullptr, GLDrawable{}));
        OpenGLViewSupport::startContext(view.openGLContext()); // and it stays current
    }
    HostViewMethods::finishInitialisation(self);
    return reinterpret_cast<intptr_t>(self);
}

intptr_t PixelFormatHostView::viewDidMoveToWindow(RuntimeObject* self, void*) {
    OpenGLViewSupport::moveContextToWindow(nativeOf(self), viewClass);
    return 0;
}

void PixelFormatHostView::updateViewport(NativeView& view) {
    PluginInterface& plugin = *HostViewMethods::pluginOf(&view);
    // Reset to 1 first because measureBackingScale never stores 1. Without the reset, a view moved
    // from a double-density screen to a single-density one would keep 2.
    plugin.backingScale = 1.0f;
    plugin.updateWidgetScale();
    OpenGLViewSupport::measureBackingScale(view);
    const ViewRect visible = view.visibleRect();
    // The view gives an origin and a size, and the instance keeps left, top, right and bottom.
    plugin.visibleRect = Rect(visible.x, visible.y, visible.x + visible.width, visible.y + visible.height);
    // false lets the measured backing scale count in the viewport's offset and size.
    const ViewportMath::Viewport viewport = ViewportMath::compute(plugin, false);
    GLContext* context = view.openGLContext();
    if (context == nullptr || !context->makeCurrent()) return;
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, viewport.viewWidth, 0.0, viewport.viewHeight, 0.0, 1.0);
}

intptr_t PixelFormatHostView::drawRect(RuntimeObject* self, void*) {
    NativeView& view = nativeOf(self);
    PluginInterface& plugin = *HostViewMethods::pluginOf(self);
    GLContext* context = view.openGLContext();
    if (context == nullptr || !context->makeCurrent()) return 0;
    updateViewport(view);
    // Read before drawDirty runs, so the copy below happens only when something was dirty at the
    // start of the drawing.
    const bool drawn = HostViewMethods::hasDirtyRect(plugin);
    OfflineEditorFrame::drawDirty(plugin);
    const int32_t rowLength = BufferedGraphics::bufferWidth(plugin);
    const int32_t rows = BufferedGraphics::bufferHeight(plugin);
    if (drawn && plugin.pixelBuffer != nullptr && rowLength > 0) {
        // A swap shows the whole back buffer, so the whole pixel buffer goes in, not only what changed.
        glRasterPos2f(0.0f, static_cast<float>(rows));
        // The raster position sits at y = rows in the y-up projection and the zoom is -1, so the
        // buffer's first row is drawn at the top. With 300 rows, row 0 fills y 299 to 300.
        glPixelZoom(1.0f, -1.0f);
        // Every pack and unpack setting is set explicitly so that state left by other code cannot
        // shift the rows.
        glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
        glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
        glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        glDrawPixels(rowLength, rows, GL_RGBA, GL_UNSIGNED_BYTE, plugin.pixelBuffer);
        // Unpack row length goes back to 0 so later transfers on this context read tightly packed
        // rows.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        context->swapBuffers();
    }
    // The dirty list is emptied whether or not anything was copied.
    for (Rect& entry : plugin.dirtyRects) entry = Rect(0.0f, 0.0f, 0.0f, 0.0f);
    glFlush();
    // Each drawing ends with no context current, unlike initialisation and viewport updates.
    if (GLContextFactory* format = view.getPixelFormat()) format->clearCurrent();
    return 0;
}

intptr_t PixelFormatHostView::reshape(RuntimeObject* self, void*) {
    // The viewport is updated first, then the superclass's reshape runs, then the instance's
    // refresh.
    updateViewport(nativeOf(self));
    self->sendSuper(viewClass, "reshape");
    HostViewMethods::pluginOf(self)->refresh();
    return 0;
}

} // namespace TESK
