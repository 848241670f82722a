#include "graphics/buffered/OfflineEditorFrame.h"

#include "engine/instance/PluginInterface.h"
#include "graphics/buffered/BufferedGraphics.h"
#include "platform/vst/OfflineEditor.h"

#include <cstring>

namespace TESK {

void OfflineEditorFrame::drawDirty(PluginInterface& instance) {
    for (Rect& entry : instance.dirtyRects) {
        if (entry.isEmpty()) continue;
        instance.draw(&instance, Rect(entry.left, entry.top, entry.right, entry.bottom));
    }
    for (Rect& entry : instance.dirtyRects) entry = Rect(0.0f, 0.0f, 0.0f, 0.0f);
}

void OfflineEditorFrame::deliver(PluginInterface& instance, EditorPixels& request) {
    if (instance.pixelBuffer == nullptr) return;
    for (int32_t tick = 0; tick < request.ticks; ++tick) {
        instance.timerTick();
        drawDirty(instance);
    }
    drawDirty(instance);
    if (instance.pixelBuffer == nullptr) return; // a tick may have closed the window
    request.width = BufferedGraphics::bufferWidth(instance);
    request.height = BufferedGraphics::bufferHeight(instance);
    const int64_t bytes = static_cast<int64_t>(request.width) * request.height * 4;
    request.copied = 0;
    if (request.pixels != nullptr && request.capacity >= bytes) {
        std::memcpy(request.pixels, instance.pixelBuffer, static_cast<size_t>(bytes));
        request.copied = 1;
    }
    request.answered = 1;
}

} // namespace TESK
