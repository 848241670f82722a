/*
 * Turns the instance's size, widget scale, backing scale and visible rectangle into glViewport
 * arguments and a projection size, and supplies a millisecond clock.
 */
#include "graphics/hostview/ViewportMath.h"

#include "core/os/OSApi.h"
#include "engine/instance/PluginInterface.h"

#include <chrono>
#include <cmath>

namespace TESK {

ViewportMath::Viewport ViewportMath::compute(const PluginInterface& plugin, bool unitBacking) {
    const float s = plugin.getWidgetScale();
    const float b = unitBacking ? 1.0f : plugin.backingScale;
    // Take width 400.7, scale 1.5, backing 2, visible left 0 and a visible bottom equal to H. That
    // gives W 600, X 0, Y 0 and a viewport width of 1200.
    const float w = std::trunc(plugin.rect.getWidth()), h = std::trunc(plugin.rect.getHeight());
    const float W = std::floor(w * s + 0.5f), H = std::floor(h * s + 0.5f);
    const float X = std::floor(plugin.visibleRect.left * b + 0.5f);
    const float Y = std::floor((H - plugin.visibleRect.bottom) * b + 0.5f);
    Viewport viewport;
    viewport.x = static_cast<int32_t>(-X);
    viewport.y = static_cast<int32_t>(-Y);
    viewport.width = static_cast<int32_t>(b * W);
    viewport.height = static_cast<int32_t>(b * H);
    viewport.viewWidth = W;
    viewport.viewHeight = H;
    return viewport;
}

uint64_t ViewportMath::clockMs() {
    if (globalOS != nullptr) return globalOS->getTimeMs();
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace TESK
