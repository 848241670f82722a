#include "dsp/effects/modulation/BarberPolePhaser1.h"
#include "dsp/effects/modulation/Chorus2.h"
#include "dsp/effects/modulation/Delay1.h"
#include "dsp/effects/modulation/Flanger1.h"
#include "dsp/effects/modulation/Phaser1.h"

#include "bench/EffectPathBench.h"

#include <benchmark/benchmark.h>

// Per-sample cost of the modulation effects through processSample, driven in place in 64-frame blocks as
// the engine drives its effect paths, at 44.1 kHz with typical script settings. The "perSample" counter is
// the time of one stereo sample.

namespace {

template <typename Effect> void runEffect(benchmark::State& state, Effect& effect) {
    effect.setSampleRate(44100.0f);
    effect.reset();
    TESK::bench::EffectPath path(1.0);
    for (auto _ : state) TESK::bench::runBlock(effect, path);
    TESK::bench::countSamples(state);
}

void BM_Chorus2_process(benchmark::State& state) {
    TESK::Chorus2 effect(3.0f, 0.002f, 0.5f, 0.5f);
    runEffect(state, effect);
}
BENCHMARK(BM_Chorus2_process);

void BM_Delay1_process(benchmark::State& state) {
    TESK::Delay1 effect(0.5f, 0.1f, 0.3f, 1000.0f, 0.7f, 1.0f, 0.7f);
    runEffect(state, effect);
}
BENCHMARK(BM_Delay1_process);

void BM_Flanger1_process(benchmark::State& state) {
    TESK::Flanger1 effect(0.2f, 2.0f, 0.5f, 1.0f);
    runEffect(state, effect);
}
BENCHMARK(BM_Flanger1_process);

void BM_Phaser1_process(benchmark::State& state) {
    TESK::Phaser1 effect(0.2f, 1.0f, 0.5f, 0.5f);
    runEffect(state, effect);
}
BENCHMARK(BM_Phaser1_process);

void BM_BarberPolePhaser1_process(benchmark::State& state) {
    TESK::BarberPolePhaser1 effect(0.2f, 36.0f, 24.0f, 0.5f, 1.0f, 8.0f, 0.0f, 1.0f);
    runEffect(state, effect);
}
BENCHMARK(BM_BarberPolePhaser1_process);

} // namespace
