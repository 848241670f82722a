#include "dsp/effects/Bitcrusher2.h"
#include "dsp/effects/Drive1.h"
#include "dsp/effects/FilterEffect.h"
#include "dsp/effects/Gain1.h"
#include "dsp/effects/LinkwitzRileyEffect4.h"
#include "dsp/effects/StereoExpander1.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Cost of one stereo sample through each effect, driven as the engine drives an effect path: 64-frame
// blocks, per sample a virtual isTransparent and an in-place processSample through the base pointer. The
// "perSample" counter is the time of one stereo sample. The "Moving" variants change one bound field at
// every block, as an expression that follows a knob or an LFO does.

namespace {

constexpr int kBlock = 64;

struct Path {
    std::vector<float> sourceLeft, sourceRight, left, right;
    Path() : sourceLeft(kBlock), sourceRight(kBlock), left(kBlock), right(kBlock) {
        for (int i = 0; i < kBlock; ++i) {
            sourceLeft[i] = static_cast<float>(0.5 * std::sin(0.1 * i));
            sourceRight[i] = static_cast<float>(0.5 * std::cos(0.13 * i));
        }
    }
};

void runBlock(TESK::EffectBase& effect, Path& path) {
    // Fresh input every block, as the engine copies the host's audio into the path buffers.
    std::copy(path.sourceLeft.begin(), path.sourceLeft.end(), path.left.begin());
    std::copy(path.sourceRight.begin(), path.sourceRight.end(), path.right.begin());
    for (int i = 0; i < kBlock; ++i) {
        if (effect.isTransparent()) continue;
        effect.processSample(&path.left[i], &path.right[i], path.left[i], path.right[i]);
    }
    benchmark::DoNotOptimize(path.left.data());
    benchmark::DoNotOptimize(path.right.data());
}

void countSamples(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["perSample"] = benchmark::Counter(kBlock, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

// fieldIndex < 0: parameters fixed; otherwise that argument field sweeps between low and high.
template <class Effect, class... Arguments>
void benchEffect(benchmark::State& state, int fieldIndex, float low, float high, Arguments... arguments) {
    Effect concrete(arguments...);
    TESK::EffectBase& effect = concrete;
    effect.setSampleRate(44100.0f);
    effect.reset();
    Path path;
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

void BM_Gain1_process(benchmark::State& s) {
    benchEffect<TESK::Gain1>(s, -1, 0, 0, -6.0f);
}
void BM_Gain1_processMoving(benchmark::State& s) {
    benchEffect<TESK::Gain1>(s, 0, -12.0f, -1.0f, -6.0f);
}
void BM_Drive1_process(benchmark::State& s) {
    benchEffect<TESK::Drive1>(s, -1, 0, 0, 0.5f);
}
void BM_StereoExpander1_process(benchmark::State& s) {
    benchEffect<TESK::StereoExpander1>(s, -1, 0, 0, 1.5f);
}

void BM_FilterLP1_process(benchmark::State& s) {
    benchEffect<TESK::FilterLP1>(s, -1, 0, 0, 2000.0f);
}
void BM_FilterLP1_processMoving(benchmark::State& s) {
    benchEffect<TESK::FilterLP1>(s, 0, 500.0f, 5000.0f, 2000.0f);
}
void BM_FilterLP2_process(benchmark::State& s) {
    benchEffect<TESK::FilterLP2>(s, -1, 0, 0, 2000.0f);
}
void BM_FilterLP2_processMoving(benchmark::State& s) {
    benchEffect<TESK::FilterLP2>(s, 0, 500.0f, 5000.0f, 2000.0f);
}
void BM_FilterHP1_process(benchmark::State& s) {
    benchEffect<TESK::FilterHP1>(s, -1, 0, 0, 200.0f);
}
void BM_FilterHP2_process(benchmark::State& s) {
    benchEffect<TESK::FilterHP2>(s, -1, 0, 0, 200.0f);
}
void BM_FilterHP2_processMoving(benchmark::State& s) {
    benchEffect<TESK::FilterHP2>(s, 0, 50.0f, 2000.0f, 200.0f);
}
void BM_FilterLS2_process(benchmark::State& s) {
    benchEffect<TESK::FilterLS2>(s, -1, 0, 0, 300.0f, 6.0f);
}
void BM_FilterHS2_process(benchmark::State& s) {
    benchEffect<TESK::FilterHS2>(s, -1, 0, 0, 6000.0f, -6.0f);
}
void BM_FilterHS2_processMoving(benchmark::State& s) {
    benchEffect<TESK::FilterHS2>(s, 1, -12.0f, 12.0f, 6000.0f, -6.0f);
}
void BM_FilterPeakingBand2_process(benchmark::State& s) {
    benchEffect<TESK::FilterPeakingBand2>(s, -1, 0, 0, 1000.0f, 6.0f, 1.0f);
}
void BM_FilterPeakingBand2_processMoving(benchmark::State& s) {
    benchEffect<TESK::FilterPeakingBand2>(s, 0, 300.0f, 3000.0f, 1000.0f, 6.0f, 1.0f);
}
void BM_FilterBandPass2_process(benchmark::State& s) {
    benchEffect<TESK::FilterBandPass2>(s, -1, 0, 0, 1000.0f, 2.0f);
}
void BM_LinkwitzRileyEffect4_process(benchmark::State& s) {
    benchEffect<TESK::LinkwitzRileyEffect4>(s, -1, 0, 0, 0.0f, 1000.0f);
}
void BM_LinkwitzRileyEffect4_processMoving(benchmark::State& s) {
    benchEffect<TESK::LinkwitzRileyEffect4>(s, 1, 300.0f, 3000.0f, 0.0f, 1000.0f);
}
// An expression below the clamp range: the field is clamped back every sample, without a redesign.
void BM_LinkwitzRileyEffect4_processClamped(benchmark::State& s) {
    benchEffect<TESK::LinkwitzRileyEffect4>(s, 1, 1.0f, 5.0f, 0.0f, 5.0f);
}
void BM_Bitcrusher2_process(benchmark::State& s) {
    benchEffect<TESK::Bitcrusher2>(s, -1, 0, 0, 0.2f, 4.0f, 0.5f);
}
void BM_Bitcrusher2_processMoving(benchmark::State& s) {
    benchEffect<TESK::Bitcrusher2>(s, 1, 1.0f, 8.0f, 0.2f, 4.0f, 0.5f);
}

BENCHMARK(BM_Gain1_process);
BENCHMARK(BM_Gain1_processMoving);
BENCHMARK(BM_Drive1_process);
BENCHMARK(BM_StereoExpander1_process);
BENCHMARK(BM_FilterLP1_process);
BENCHMARK(BM_FilterLP1_processMoving);
BENCHMARK(BM_FilterLP2_process);
BENCHMARK(BM_FilterLP2_processMoving);
BENCHMARK(BM_FilterHP1_process);
BENCHMARK(BM_FilterHP2_process);
BENCHMARK(BM_FilterHP2_processMoving);
BENCHMARK(BM_FilterLS2_process);
BENCHMARK(BM_FilterHS2_process);
BENCHMARK(BM_FilterHS2_processMoving);
BENCHMARK(BM_FilterPeakingBand2_process);
BENCHMARK(BM_FilterPeakingBand2_processMoving);
BENCHMARK(BM_FilterBandPass2_process);
BENCHMARK(BM_LinkwitzRileyEffect4_process);
BENCHMARK(BM_LinkwitzRileyEffect4_processMoving);
BENCHMARK(BM_LinkwitzRileyEffect4_processClamped);
BENCHMARK(BM_Bitcrusher2_process);
BENCHMARK(BM_Bitcrusher2_processMoving);

} // namespace
