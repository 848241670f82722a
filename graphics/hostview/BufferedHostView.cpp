/*
 * Builds the software backend's run-time view class once per process and makes its views. create
 * builds the class if needed, allocates a NativeView of it and sends the combined initialiser,
 * which stores the instance, runs the superclass initialiser and starts the timer. Input and ticks
 * come from HostViewMethods. This variant's drawRect draws the dirty rectangles into the pixel
 * buffer and presents it, and reshape refreshes the instance.
 */
#include "graphics/hostview/BufferedHostView.h"

#include "engine/instance/PluginInterface.h"
#include "graphics/buffered/BufferedGraphics.h"
#include "graphics/buffered/OfflineEditorFrame.h"
#include "graphics/hostview/HostViewClassBuilder.h"
#include "graphics/hostview/HostViewMethods.h"
#include "graphics/hostview/ViewportMath.h"
#include "platform/x11/NativeView.h"

#include <algorithm>
#include <cmath>

namespace TESK {

namespace {

RuntimeClass* viewClass = nullptr;

} // namespace

RuntimeClass* BufferedHostView::hostViewClass() {
    return viewClass;
}

void BufferedHostView::buildHostViewClass() {
    // Later calls return at once, so all views share one class.
    if (viewClass != nullptr) return;
    HostViewVariant variant;
    variant.superclass = NativeView::viewClass();
    variant.viewDidMoveToWindow = &viewDidMoveToWindow;
    variant.drawRect = &drawRect;
    variant.reshape = &reshape;
    variant.initialiser = "initWithFrame:andPluginInterface:";
    variant.initialise = &initialise;
    variant.initialiserTypes = "v@:@^v^v";
    viewClass = HostViewClassBuilder::build(variant, ViewportMath::clockMs());
}

NativeView* BufferedHostView::create(const BufferedHostViewInit& init) {
    buildHostViewClass();
    auto* view = new NativeView(viewClass);
    BufferedHostViewInit arguments = init;
    view->send("initWithFrame:andPluginInterface:", &arguments);
    return view;
}

intptr_t BufferedHostView::initialise(RuntimeObject* self, void* argument) {
    const auto& init = *static_cast<const BufferedHostViewInit*>(argument);
    // Stored before the superclass initialiser runs, so anything it triggers that reads
    // pPluginInterface already finds the instance.
    self->setIvar<PluginInterface*>("pPluginInterface", init.plugin);
    ViewRect frame = init.frame;
    self->sendSuper(viewClass, "initWithFrame:", &frame);
    if (self->respondsTo("convertRectToBacking:")) {
        // A unit rectangle converted to backing coordinates has the display scale as its width: a
        // width of 2 sets a display scale of 2, while 1 leaves the instance's scale alone.
        ViewRect unit{0.0f, 0.0f, 1.0f, 1.0f};
        self->send("convertRectToBacking:", &unit);
        if (unit.width != 1.0f) init.plugin->setDisplayScale(unit.width);
    }
    HostViewMethods::finishInitialisation(self);
    return reinterpret_cast<intptr_t>(self);
}

intptr_t BufferedHostView::viewDidMoveToWindow(RuntimeObject* self, void*) {
    self->sendSuper(viewClass, "viewDidMoveToWindow");
    if (static_cast<NativeView*>(self)->hasWindow()) self->send("changedWindow:");
    return 0;
}

intptr_t BufferedHostView::drawRect(RuntimeObject* self, void*) {
    PluginInterface& plugin = *HostViewMethods::pluginOf(self);
    OfflineEditorFrame::drawDirty(plugin);
    if (plugin.pixelBuffer == nullptr) return 0;
    const float s = plugin.getWidgetScale();
    // The presented size is the truncated interface size times the widget scale, capped at the
    // buffer: a 300.6-wide interface at scale 1.5 shows 300 x 1.5 = 450 pixels, while rows still
    // step by the buffer's full row length.
    const float w = std::trunc(plugin.rect.getWidth()), h = std::trunc(plugin.rect.getHeight());
    const int32_t rowLength = BufferedGraphics::bufferWidth(plugin);
    const int32_t width = std::min(static_cast<int32_t>(w * s), rowLength);
    const int32_t height = std::min(static_cast<int32_t>(h * s), BufferedGraphics::bufferHeight(plugin));
    static_cast<NativeView*>(self)->present(static_cast<const uint8_t*>(plugin.pixelBuffer), rowLength, width,
                                            height);
    return 0;
}

intptr_t BufferedHostView::reshape(RuntimeObject* self, void*) {
    self->sendSuper(viewClass, "reshape");
    HostViewMethods::pluginOf(self)->refresh();
    return 0;
}

} // namespace TESK
