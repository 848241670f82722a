/*
 * Connects the buffered backend to a host window and to offline hosts. createWindow sizes the
 * parent to the interface times the widget scale and places a host view before the base class
 * allocates the pixel buffer. destroyWindow removes the view before the base class frees that
 * buffer. invalidateViewRect unites each redraw request into one of the instance's dirty
 * rectangles and turns the united rectangle into rounded view pixels, which it records in
 * lastRedisplay and hands to redisplay. openViews is shared by view placement, removal and cursor
 * display.
 */
#include "graphics/buffered/BufferedGraphicsMac64.h"

#include "engine/instance/PluginInterface.h"
#include "graphics/buffered/OfflineEditorFrame.h"
#include "graphics/hostview/BufferedHostView.h"
#include "graphics/hostview/HostViewPlacement.h"
#include "platform/x11/NativeView.h"
#include "platform/vst/OfflineEditor.h"

#include <algorithm>
#include <cmath>

namespace TESK {

BufferedGraphicsMac64::BufferedGraphicsMac64() {
    rendererName = TextHolder("Buffered Graphics");
}

void BufferedGraphicsMac64::createWindow(void* parentView, Widget* widget, void** windowData, int32_t left,
                                         int32_t top) {
    if (widget == nullptr) return;
    PluginInterface& instance = instanceOf(widget);
    instance.parentView = parentView;
    // A null parent is a host without a display: the pixels are drawn all the same and taken out through
    // handleForwardedCall.
    if (parentView != nullptr) {
        const auto parent = reinterpret_cast<uintptr_t>(parentView);
        const float s = instance.getWidgetScale();
        // Width is truncated before scaling: 400.7 wide at scale 1.5 gives 400 x 1.5 = 600 view
        // pixels.
        const float width = std::trunc(instance.rect.getWidth()) * s;
        const float height = std::trunc(instance.rect.getHeight()) * s;
        NativeView::resizeParent(parent, width, height);
        NativeView* view =
            BufferedHostView::create(BufferedHostViewInit{ViewRect{0.0f, 0.0f, width, height}, &instance});
        HostViewPlacement::place(view, instance, parent, openViews);
    }
    // Runs with or without a parent, so a host without a display still gets a buffer and a clip.
    BufferedGraphics::createWindow(parentView, widget, windowData, left, top);
}

void BufferedGraphicsMac64::destroyWindow(void* parentView, Widget* widget) {
    if (widget == nullptr) return;
    // The view presents the buffer, so it is taken away before the base call frees that buffer.
    HostViewPlacement::remove(instanceOf(widget), openViews);
    BufferedGraphics::destroyWindow(parentView, widget);
}

void BufferedGraphicsMac64::invalidateViewRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                               void*, int32_t index, Widget* widget) {
    if (widget == nullptr) return;
    PluginInterface& instance = instanceOf(widget);
    // An index out of range lands on the nearest end, so 40 uses the last slot and -3 uses slot 0.
    Rect& entry =
        instance.dirtyRects[static_cast<size_t>(std::clamp(index, 0, PluginInterface::kDirtyRectCount - 1))];
    entry.unite(Rect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                     static_cast<float>(bottom)));
    const float s = instance.getWidgetScale();
    // The whole united entry is redisplayed, not only the new rectangle. Origin and size are
    // rounded separately: left 10.3, right 110.3 at scale 1.5 give x = floor(15.45 + 0.5) = 15 and
    // width = floor(150 + 0.5) = 150.
    const float x = std::floor(entry.left * s + 0.5f);
    const float y = std::floor(entry.top * s + 0.5f);
    const float width = std::floor((entry.right - entry.left) * s + 0.5f);
    const float height = std::floor((entry.bottom - entry.top) * s + 0.5f);
    lastRedisplay = Rect(x, y, x + width, y + height);
    redisplay(instance, x, y, width, height);
}

void BufferedGraphicsMac64::updateMouseCursor() {
    const int32_t kind = getCursorRequest();
    // A rejected kind leaves shownCursor and the visible cursor unchanged.
    if (kind < 1 || kind > 6) return;
    shownCursor = kind;
    showCursor(kind);
}

void BufferedGraphicsMac64::handleForwardedCall(Widget* widget, void* argument) {
    if (widget == nullptr || argument == nullptr) return;
    auto* request = static_cast<EditorPixels*>(argument);
    // A record whose declared size differs from this build's EditorPixels is not read further.
    if (request->recordSize != static_cast<int32_t>(sizeof(EditorPixels))) return;
    OfflineEditorFrame::deliver(instanceOf(widget), *request);
}

void BufferedGraphicsMac64::redisplay(PluginInterface& instance, float x, float y, float width,
                                      float height) {
    // hostView is null without a window, so only lastRedisplay changes.
    if (auto* view = static_cast<NativeView*>(instance.hostView))
        view->setNeedsDisplayInRect(ViewRect{x, y, width, height});
}

void BufferedGraphicsMac64::showCursor(int32_t kind) {
    HostViewPlacement::showCursor(openViews, kind);
}

} // namespace TESK
