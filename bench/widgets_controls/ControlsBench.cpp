#include "widgets/controls/OscilloscopeView.h"

#include "graphics/GraphicsAPI.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace TESK {
namespace {

// A graphics layer that only keeps the last point, so the benchmark measures the view's own work.
class SinkGraphics : public GraphicsAPI {
public:
    SinkGraphics() : GraphicsAPI(60) {}
    void drawPolyline(const float* xs, const float* ys, int32_t count, Widget*, const Rect&, float, float,
                      float, float, int32_t, bool) override {
        last = xs[count - 1] + ys[count - 1];
    }
    float last = 0.0f;
};

// One frame of an oscilloscope view: peak search and the 1024 trace points.
void BM_OscilloscopeView_draw(benchmark::State& state) {
    auto* graphics = new SinkGraphics();
    globalGraphics = graphics;
    graphics->retain(true);
    static float capture[OscilloscopeView::kChannels][OscilloscopeView::kLength];
    for (int i = 0; i < OscilloscopeView::kLength; ++i) capture[0][i] = 0.8f * std::sin(0.03f * float(i));
    OscilloscopeView view(capture, Rect(300, 50, 500, 150), Color(255, 255, 255, 255), 0, 0, 1, 1.5f);
    const Rect clip(0, 0, 1000, 1000);
    for (auto _ : state) {
        view.draw(nullptr, clip);
        benchmark::DoNotOptimize(graphics->last);
    }
    graphics->release(true);
}
BENCHMARK(BM_OscilloscopeView_draw);

} // namespace
} // namespace TESK
