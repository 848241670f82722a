#include "graphics/buffered/OfflineEditorFrame.h"

#include "engine/instance/PluginInterface.h"
#include "graphics/buffered/BufferedGraphics.h"
#include "graphics/EditorBackground.h"
#include "platform/vst/OfflineEditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace TESK {

namespace {

// Exactly the pixels a drawing clipped to the area may touch (x from ceil(left) up to, not including,
// right), so a clear never wipes a pixel the widgets will not paint again.
void clearToBackground(PluginInterface& instance, const Rect& area) {
    const float s = instance.getWidgetScale();
    const int32_t width = BufferedGraphics::bufferWidth(instance);
    const int32_t height = BufferedGraphics::bufferHeight(instance);
    // fmax and fmin drop a NaN side in favour of the buffer edge.
    const float left = std::fmax(std::ceil(area.left * s), 0.0f);
    const float top = std::fmax(std::ceil(area.top * s), 0.0f);
    const float right = std::fmin(std::ceil(area.right * s), static_cast<float>(width));
    const float bottom = std::fmin(std::ceil(area.bottom * s), static_cast<float>(height));
    if (!(left < right && top < bottom)) return;
    auto* pixels = static_cast<uint8_t*>(instance.pixelBuffer);
    const auto x0 = static_cast<size_t>(left), x1 = static_cast<size_t>(right);
    for (auto y = static_cast<size_t>(top); y < static_cast<size_t>(bottom); ++y) {
        uint8_t* row = pixels + y * static_cast<size_t>(width) * 4;
        for (size_t x = x0; x < x1; ++x) std::fill(row + x * 4, row + x * 4 + 3, kEditorBackgroundLevel);
    }
}

} // namespace

void OfflineEditorFrame::drawDirty(PluginInterface& instance) {
    for (Rect& entry : instance.dirtyRects) {
        if (entry.isEmpty()) continue;
        if (instance.pixelBuffer != nullptr) clearToBackground(instance, entry);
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
