#include "graphics/buffered/BufferedGraphicsMac64.h"

#include "engine/instance/PluginInterface.h"
#include "graphics/buffered/OfflineEditorFrame.h"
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
    instanceOf(widget).parentView = parentView;
    BufferedGraphics::createWindow(parentView, widget, windowData, left, top);
}

void BufferedGraphicsMac64::destroyWindow(void* parentView, Widget* widget) {
    if (widget == nullptr) return;
    PluginInterface& instance = instanceOf(widget);
    instance.hostView = nullptr;
    instance.parentView = nullptr;
    BufferedGraphics::destroyWindow(parentView, widget);
}

void BufferedGraphicsMac64::invalidateViewRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                               void*, int32_t index, Widget* widget) {
    if (widget == nullptr) return;
    PluginInterface& instance = instanceOf(widget);
    Rect& entry =
        instance.dirtyRects[static_cast<size_t>(std::clamp(index, 0, PluginInterface::kDirtyRectCount - 1))];
    entry.unite(Rect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                     static_cast<float>(bottom)));
    const float s = instance.getWidgetScale();
    const float x = std::floor(entry.left * s + 0.5f);
    const float y = std::floor(entry.top * s + 0.5f);
    const float width = std::floor((entry.right - entry.left) * s + 0.5f);
    const float height = std::floor((entry.bottom - entry.top) * s + 0.5f);
    lastRedisplay = Rect(x, y, x + width, y + height);
    redisplay(instance, x, y, width, height);
}

void BufferedGraphicsMac64::updateMouseCursor() {
    const int32_t kind = getCursorRequest();
    if (kind < 1 || kind > 6) return;
    shownCursor = kind;
    showCursor(kind);
}

void BufferedGraphicsMac64::handleForwardedCall(Widget* widget, void* argument) {
    if (widget == nullptr || argument == nullptr) return;
    auto* request = static_cast<EditorPixels*>(argument);
    if (request->recordSize != static_cast<int32_t>(sizeof(EditorPixels))) return;
    OfflineEditorFrame::deliver(instanceOf(widget), *request);
}

void BufferedGraphicsMac64::redisplay(PluginInterface&, float, float, float, float) {}

void BufferedGraphicsMac64::showCursor(int32_t) {}

} // namespace TESK
