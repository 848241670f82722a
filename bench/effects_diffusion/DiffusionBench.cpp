#include "dsp/effects/diffusion/AllpassEffect1.h"
#include "dsp/effects/diffusion/NestedAPEffect1.h"
#include "dsp/effects/diffusion/RandomPhaseEffect1.h"
#include "dsp/effects/diffusion/RandomPhaseEffect2.h"
#include "dsp/effects/diffusion/RandomPhaseEffect3.h"
#include "dsp/effects/diffusion/RandomPhaseEffect4.h"
#include "dsp/effects/diffusion/RandomPhaseEffect5.h"
#include "dsp/effects/diffusion/RandomPhaseEffect8.h"

#include "bench/EffectPathBench.h"

#include <benchmark/benchmark.h>

// Cost of one stereo sample through each diffuser, driven as the engine drives an effect path: 64-frame
// blocks, per sample a virtual isTransparent and an in-place processSample through the base pointer. The
// "perSample" counter is the time of one stereo sample. The "Moving" variants change the depth at every
// block, as an expression following a knob does, so the diffusers keep gliding (and RandomPhaseEffect8
// keeps recomputing its set-up).

namespace {

using TESK::bench::benchEffect;

void BM_AllpassEffect1_process(benchmark::State& state) {
    benchEffect<TESK::AllpassEffect1>(state, -1, 0, 0, 0.6f, 0.0073f);
}

void BM_NestedAPEffect1_process(benchmark::State& state) {
    TESK::NestedAPEffect1 effect(0.6f, 0.5f, 0.011f, 0.004f);
    const float modulation[] = {0.002f, 0.3f};
    effect.setModulators(modulation, 2);
    TESK::bench::EffectPath path(0.5);
    TESK::bench::benchInstalled(state, effect, path);
}

void BM_RandomPhaseEffect1_process(benchmark::State& state) {
    benchEffect<TESK::RandomPhaseEffect1>(state, -1, 0, 0, 0.5f, 8.0f, 2.0f, 0.7f, 0.8f);
}

void BM_RandomPhaseEffect2_process(benchmark::State& state) {
    benchEffect<TESK::RandomPhaseEffect2>(state, -1, 0, 0, 0.5f, 8.0f, 2.0f, 0.7f, 0.8f, 3000.0f);
}

void BM_RandomPhaseEffect3_process(benchmark::State& state) {
    benchEffect<TESK::RandomPhaseEffect3>(state, -1, 0, 0, 2.0f, 10.0f, 4.0f, 0.7f, 0.8f, 4500.0f);
}

void BM_RandomPhaseEffect3_processMoving(benchmark::State& state) {
    benchEffect<TESK::RandomPhaseEffect3>(state, 1, 5.0f, 10.0f, 2.0f, 10.0f, 4.0f, 0.7f, 0.8f, 4500.0f);
}

void BM_RandomPhaseEffect4_process(benchmark::State& state) {
    benchEffect<TESK::RandomPhaseEffect4>(state, -1, 0, 0, 2.0f, 10.0f, 4.0f, 0.7f, 0.8f, 1500.0f);
}

void BM_RandomPhaseEffect4_processMoving(benchmark::State& state) {
    benchEffect<TESK::RandomPhaseEffect4>(state, 1, 5.0f, 10.0f, 2.0f, 10.0f, 4.0f, 0.7f, 0.8f, 1500.0f);
}

void BM_RandomPhaseEffect5_process(benchmark::State& state) {
    benchEffect<TESK::RandomPhaseEffect5>(state, -1, 0, 0, 2.0f, 10.0f, 4.0f, 0.7f, 0.8f, 1500.0f);
}

void BM_RandomPhaseEffect8_process(benchmark::State& state) {
    benchEffect<TESK::RandomPhaseEffect8>(state, -1, 0, 0, 2.0f, 10.0f, 4.0f, 0.7f, 0.8f, 1500.0f);
}

void BM_RandomPhaseEffect8_processMoving(benchmark::State& state) {
    benchEffect<TESK::RandomPhaseEffect8>(state, 1, 5.0f, 10.0f, 2.0f, 10.0f, 4.0f, 0.7f, 0.8f, 1500.0f);
}

} // namespace

BENCHMARK(BM_AllpassEffect1_process);
BENCHMARK(BM_NestedAPEffect1_process);
BENCHMARK(BM_RandomPhaseEffect1_process);
BENCHMARK(BM_RandomPhaseEffect2_process);
BENCHMARK(BM_RandomPhaseEffect3_process);
BENCHMARK(BM_RandomPhaseEffect3_processMoving);
BENCHMARK(BM_RandomPhaseEffect4_process);
BENCHMARK(BM_RandomPhaseEffect4_processMoving);
BENCHMARK(BM_RandomPhaseEffect5_process);
BENCHMARK(BM_RandomPhaseEffect8_process);
BENCHMARK(BM_RandomPhaseEffect8_processMoving);
