#pragma once

// The driver the effect benchmarks share: an effect run as the engine runs an effect path, in 64-frame blocks
// of fresh input (the engine copies the host's audio into its path buffers), per sample the field writes,
// isTransparent and an in-place processSample. The "perSample" counter is the time of one stereo sample.

#include "dsp/effects/EffectBase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace TESK::bench {

constexpr int kBlock = 64;

// The path's buffers and the input they are filled from: sourceBlocks blocks made by signal(i, left, right)
// for sample i, taken in turn.
struct EffectPath {
    template <class Signal>
    EffectPath(int sourceBlocks, Signal signal)
        : sourceLeft(kBlock * sourceBlocks), sourceRight(kBlock * sourceBlocks), left(kBlock), right(kBlock),
          blocks(sourceBlocks) {
        for (int i = 0; i < kBlock * sourceBlocks; ++i) signal(i, sourceLeft[i], sourceRight[i]);
    }
    // One block of a sine on the left and a cosine on the right at amplitude.
    explicit EffectPath(double amplitude)
        : EffectPath(1, [amplitude](int i, float& l, float& r) {
              l = static_cast<float>(amplitude * std::sin(0.1 * i));
              r = static_cast<float>(amplitude * std::cos(0.13 * i));
          }) {}

    void fill() {
        const int from = kBlock * next;
        next = (next + 1) % blocks;
        std::copy(sourceLeft.begin() + from, sourceLeft.begin() + from + kBlock, left.begin());
        std::copy(sourceRight.begin() + from, sourceRight.begin() + from + kBlock, right.begin());
    }

    std::vector<float> sourceLeft, sourceRight, left, right;
    int blocks;
    int next = 0;
};

// One block through the effect; onSample runs before every sample, where the engine writes moving fields.
template <class Effect, class OnSample> void runBlock(Effect& effect, EffectPath& path, OnSample onSample) {
    path.fill();
    for (int i = 0; i < kBlock; ++i) {
        onSample();
        if (effect.isTransparent()) continue;
        effect.processSample(&path.left[i], &path.right[i], path.left[i], path.right[i]);
    }
    benchmark::DoNotOptimize(path.left.data());
    benchmark::DoNotOptimize(path.right.data());
    benchmark::ClobberMemory();
}
template <class Effect> void runBlock(Effect& effect, EffectPath& path) {
    runBlock(effect, path, [] {});
}

inline void countSamples(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["perSample"] = benchmark::Counter(kBlock, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

// The effect installed at 44.1 kHz and run block after block through its base class, as the engine calls
// it; fieldIndex < 0: parameters fixed, otherwise that argument field sweeps between low and high once per
// block, as an expression following a knob or an LFO does.
inline void benchInstalled(benchmark::State& state, EffectBase& effect, EffectPath& path, int fieldIndex = -1,
                           float low = 0.0f, float high = 0.0f) {
    effect.setSampleRate(44100.0f);
    effect.reset();
    float* field = fieldIndex >= 0 ? effect.argumentField(fieldIndex) : nullptr;
    int block = 0;
    for (auto _ : state) {
        if (field != nullptr) {
            const float phase = 0.5f + 0.5f * static_cast<float>(std::sin(0.05 * block++));
            *field = low + (high - low) * phase;
        }
        runBlock(effect, path);
    }
    countSamples(state);
}

// The same for an effect built from its script arguments, on a sine and cosine at 0.5.
template <class Effect, class... Arguments>
void benchEffect(benchmark::State& state, int fieldIndex, float low, float high, Arguments... arguments) {
    Effect concrete(arguments...);
    EffectPath path(0.5);
    benchInstalled(state, concrete, path, fieldIndex, low, high);
}

} // namespace TESK::bench
