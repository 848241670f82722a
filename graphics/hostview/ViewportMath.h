#pragma once

#include <cstdint>

namespace TESK {

class PluginInterface;

// The arithmetic the OpenGL host views share: the view's size in points and the viewport in backing
// pixels for the instance's visible rectangle, and the clock that names the run-time classes. Pure
// functions; any thread.
class ViewportMath {
public:
    struct Viewport {
        int32_t x = 0, y = 0, width = 0, height = 0; // glViewport arguments
        double viewWidth = 0.0, viewHeight = 0.0;    // W and H: the interface size x widget scale, rounded
    };
    // W = floor(w x s + 0.5), H = floor(h x s + 0.5); X = floor(visible left x b + 0.5),
    // Y = floor((H - visible bottom) x b + 0.5); viewport (-X, -Y, trunc(b x W), trunc(b x H)). The
    // backing scale b is 1 for the pixel-format view (its viewport uses its own measure).
    static Viewport compute(const PluginInterface& plugin, bool unitBacking);
    // The OS layer's millisecond clock when there is one, else a steady clock.
    static uint64_t clockMs();
};

} // namespace TESK
