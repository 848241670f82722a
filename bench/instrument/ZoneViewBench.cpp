#include "graphics/GraphicsAPI.h"
#include "instrument/SampleDataHolder.h"

#include <benchmark/benchmark.h>

// Cost of drawing a zone's view on the GUI thread, without the rows (a light zone) and through the headless
// drawing interface, so only the zone's own work counts: the envelope curves and the 41 filter responses of
// 118 points each.

namespace {

void BM_SampleDataHolder_drawPanels(benchmark::State& state) {
    TESK::GraphicsAPI* previous = TESK::globalGraphics;
    TESK::GraphicsAPI headless(60);
    TESK::globalGraphics = &headless;
    {
        TESK::SampleDataHolder zone;
        const TESK::Rect clip(0.0f, 0.0f, TESK::SampleDataHolder::kViewWidth,
                              TESK::SampleDataHolder::kViewHeight);
        for (auto _ : state) {
            zone.draw(&zone, clip);
            benchmark::ClobberMemory();
        }
    }
    TESK::globalGraphics = previous;
}

} // namespace

BENCHMARK(BM_SampleDataHolder_drawPanels);
