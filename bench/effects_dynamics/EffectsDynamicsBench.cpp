#include "dsp/effects/dynamics/Compressor1.h"
#include "dsp/effects/dynamics/Ducker1.h"
#include "dsp/effects/dynamics/Exciter1.h"
#include "dsp/effects/dynamics/Exciter2.h"
#include "dsp/effects/dynamics/NoiseGenerator1.h"
#include "dsp/effects/dynamics/NoiseModulator1.h"
#include "dsp/effects/dynamics/Saturator0.h"
#include "dsp/effects/dynamics/Saturator7.h"

#include "bench/EffectPathBench.h"

#include <benchmark/benchmark.h>

#include <cmath>

// Per-sample cost of the dynamics, saturation, exciter and noise effects, driven as the engine drives them:
// in 64-frame blocks, isTransparent then processSample in place for every sample. The "perSample" counter
// is the time of one stereo sample.

namespace {

// onSample runs before every sample, where the engine writes moving fields.
template <typename Effect, typename OnSample>
void run(benchmark::State& state, Effect& effect, OnSample onSample) {
    effect.setSampleRate(44100.0f);
    effect.reset();
    TESK::bench::EffectPath path(0.8);
    for (auto _ : state) TESK::bench::runBlock(effect, path, onSample);
    TESK::bench::countSamples(state);
}

template <typename Effect> void run(benchmark::State& state, Effect& effect) {
    run(state, effect, [] {});
}

void BM_Saturator0_process(benchmark::State& state) {
    TESK::Saturator0 effect(4.0f, 0.3f, 0.2f, 0.8f);
    run(state, effect);
}
BENCHMARK(BM_Saturator0_process);

void BM_Saturator7_process(benchmark::State& state) {
    TESK::Saturator7 effect(4.0f, 0.3f, 0.2f, 0.8f);
    run(state, effect);
}
BENCHMARK(BM_Saturator7_process);

// The block form, as the engine calls it while no binding moves: 64 samples per call, in place.
void BM_Saturator7_processBlock(benchmark::State& state) {
    TESK::Saturator7 effect(4.0f, 0.3f, 0.2f, 0.8f);
    effect.setSampleRate(44100.0f);
    effect.reset();
    TESK::bench::EffectPath path(0.8);
    for (auto _ : state) {
        path.fill();
        effect.processBlock(path.left.data(), path.right.data(), path.left.data(), path.right.data(),
                            TESK::bench::kBlock);
        benchmark::DoNotOptimize(path.left.data());
        benchmark::DoNotOptimize(path.right.data());
        benchmark::ClobberMemory();
    }
    TESK::bench::countSamples(state);
}
BENCHMARK(BM_Saturator7_processBlock);

// From a knee of 1 the oversampled values are limited without tanh.
void BM_Saturator7_processHardClip(benchmark::State& state) {
    TESK::Saturator7 effect(4.0f, 1.0f, 0.2f, 0.8f);
    run(state, effect);
}
BENCHMARK(BM_Saturator7_processHardClip);

void BM_Compressor1_process(benchmark::State& state) {
    TESK::Compressor1 effect(1.0f, 0.3f, 0.25f, 0.005f, 0.2f, 0.9f);
    run(state, effect);
}
BENCHMARK(BM_Compressor1_process);

// A release time that moves every sample: the coefficient's exp is recomputed each time.
void BM_Compressor1_processMovingRelease(benchmark::State& state) {
    TESK::Compressor1 effect(1.0f, 0.3f, 0.25f, 0.005f, 0.2f, 0.9f);
    run(state, effect, [&effect] { effect.release = effect.release == 0.2f ? 0.2001f : 0.2f; });
}
BENCHMARK(BM_Compressor1_processMovingRelease);

void BM_Ducker1_process(benchmark::State& state) {
    TESK::Ducker1 effect(20.0f, 0.01f, 0.1f);
    run(state, effect, [&effect] { effect.songPosition = std::fmod(effect.songPosition + 4.5e-5f, 64.0f); });
}
BENCHMARK(BM_Ducker1_process);

void BM_Exciter1_process(benchmark::State& state) {
    TESK::Exciter1 effect(4000.0f, 0.5f);
    run(state, effect);
}
BENCHMARK(BM_Exciter1_process);

void BM_Exciter2_process(benchmark::State& state) {
    TESK::Exciter2 effect(0.5f);
    run(state, effect);
}
BENCHMARK(BM_Exciter2_process);

void BM_NoiseGenerator1_process(benchmark::State& state) {
    TESK::NoiseGenerator1 effect(0.1f, 1.0f, 1.0f, 0.0f, 0.5f);
    run(state, effect);
}
BENCHMARK(BM_NoiseGenerator1_process);

// The random leak draws twice per channel.
void BM_NoiseGenerator1_processRandomLeak(benchmark::State& state) {
    TESK::NoiseGenerator1 effect(0.1f, 1.0f, 0.5f, 1.0f, 0.5f);
    run(state, effect);
}
BENCHMARK(BM_NoiseGenerator1_processRandomLeak);

void BM_NoiseModulator1_process(benchmark::State& state) {
    TESK::NoiseModulator1 effect(0.5f, 1.0f, 0.0f, 0.5f);
    run(state, effect);
}
BENCHMARK(BM_NoiseModulator1_process);

} // namespace
