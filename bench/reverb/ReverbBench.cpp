#include "reverb/effects/FDNReverb4Effect.h"
#include "reverb/effects/FDNReverbEffect16.h"
#include "reverb/effects/FDNReverbEffectMultiChannel16.h"
#include "bench/reverb/ReverbBenchKit.h"
#include "tests/reverb/support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <type_traits>
#include <vector>

// Cost of the reverbs as the engine runs them: in place, in host calls of 512 frames at 44.1 kHz, with the
// settings of a typical script line. "perSample" is the time of one stereo sample; "worstCallNs" the slowest
// single 512-frame call (and the 99th percentile of the calls), in CPU time of the thread, of a run in which
// every call contains a hand-over that draws new line lengths; "bytesHeld" the memory one instance holds
// after construction and the host's rate.

namespace {

using namespace TESK::bench;

void configure(TESK::FDNReverb4Effect& effect, float decay, float size) {
    effect.decayTime = decay;
    effect.size = size;
    effect.dry = 1.0f;
    effect.wet = 0.5f;
    effect.seed = 1.0f;
    effect.setSampleRate(44100.0f);
    effect.reset();
}

// FDNReverb4Effect(1.0, size, 1, 0.5, 1) per sample and through the block form (as the engine runs an effect
// whose bindings hold still), at the default line unit and at the largest the effect takes (lines up to
// 0.47 s: more memory traffic, the same work).
void BM_FDNReverb4Effect_process(benchmark::State& state, float size, bool block) {
    TESK::FDNReverb4Effect effect;
    configure(effect, 1.0f, size);
    Audio audio;
    for (auto _ : state) {
        if (block) {
            effect.processBlock(audio.inL.data(), audio.inR.data(), audio.left.data(), audio.right.data(),
                                kCall);
            benchmark::DoNotOptimize(audio.left.data());
            benchmark::DoNotOptimize(audio.right.data());
        } else {
            audio.call(effect);
        }
    }
    perSample(state);
}
BENCHMARK_CAPTURE(BM_FDNReverb4Effect_process, defaultSize, 0.005f, false);
BENCHMARK_CAPTURE(BM_FDNReverb4Effect_process, defaultSizeBlock, 0.005f, true);
BENCHMARK_CAPTURE(BM_FDNReverb4Effect_process, largestSize, TESK::FDNReverb4Effect::kMaxSize, false);
BENCHMARK_CAPTURE(BM_FDNReverb4Effect_process, largestSizeBlock, TESK::FDNReverb4Effect::kMaxSize, true);

// Times of single calls. With the argument 1 every call brings a new seed and alternates the unit between
// its smallest and largest, so each call contains a hand-over that re-sizes all eight lines and recomputes
// their gains; with 0 nothing changes, for comparison on the same machine.
void BM_FDNReverb4Effect_handOverCall(benchmark::State& state) {
    const bool handOver = state.range(0) != 0;
    TESK::FDNReverb4Effect effect;
    configure(effect, 1.0f, 0.005f);
    timeCalls(state, effect, [&](int64_t calls) {
        if (!handOver) return;
        effect.seed = static_cast<float>(calls);
        effect.size = (calls & 1) != 0 ? TESK::FDNReverb4Effect::kMaxSize : 0.0f;
    });
}
BENCHMARK(BM_FDNReverb4Effect_handOverCall)->Arg(1)->Arg(0)->UseManualTime();

// Memory of one instance: construction (44.1 kHz) and a host rate of 44.1 or 96 kHz.
void BM_FDNReverb4Effect_instanceBytes(benchmark::State& state) {
    instanceBytes<TESK::FDNReverb4Effect>(state);
}
BENCHMARK(BM_FDNReverb4Effect_instanceBytes)->Arg(44100)->Arg(96000)->Iterations(20);

// The sixteen-line reverbs at 48 kHz: the script line's defaults (dry 1, decay 2 s, lines from the first
// table, direct input; shelves and modulation off), or the worst case: tapped input, random prime lengths,
// both shelves and both modulators on, and for the multichannel reverb a cross shelf of -6 dB.
template <class Effect> void configureSixteen(Effect& effect, bool worst) {
    effect.dry = 1.0f;
    effect.decayTime = 2.0f;
    if (worst) {
        effect.tappedInput = 1.0f;
        effect.seed = 7.0f;
        effect.lowDecayFactor = 1.5f;
        effect.highDecayFactor = 0.5f;
        effect.lowInputCompensation = 1.0f;
        effect.highInputCompensation = 1.0f;
        effect.modSemitones1 = 0.1f;
        effect.modSemitones2 = 0.1f;
    }
    if constexpr (std::is_same_v<Effect, TESK::FDNReverbEffectMultiChannel16>) effect.crossShelfGain = -6.0f;
    effect.setSampleRate(48000.0f);
    effect.reset();
}

// Per stereo sample, in 512-frame calls, per sample or through the block form.
template <class Effect> void processSixteen(benchmark::State& state, bool worst, bool block) {
    Effect effect;
    configureSixteen(effect, worst);
    Audio audio;
    for (auto _ : state) {
        if (block) {
            effect.processBlock(audio.inL.data(), audio.inR.data(), audio.left.data(), audio.right.data(),
                                kCall);
            benchmark::DoNotOptimize(audio.left.data());
        } else {
            audio.call(effect);
        }
    }
    perSample(state);
}

// Single calls in which every hand-over rebuilds the networks (a new seed each time, the hand-over
// falls into every second 512-frame call), against calls that only process.
template <class Effect> void handOverSixteen(benchmark::State& state) {
    const bool handOver = state.range(0) != 0;
    Effect effect;
    configureSixteen(effect, false);
    timeCalls(state, effect, [&](int64_t calls) {
        if (handOver) effect.seed = static_cast<float>(2 + (calls & 255));
    });
}

void BM_FDNReverbEffect16_process(benchmark::State& state, bool worst, bool block) {
    processSixteen<TESK::FDNReverbEffect16>(state, worst, block);
}
BENCHMARK_CAPTURE(BM_FDNReverbEffect16_process, defaults, false, false);
BENCHMARK_CAPTURE(BM_FDNReverbEffect16_process, defaultsBlock, false, true);
BENCHMARK_CAPTURE(BM_FDNReverbEffect16_process, worst, true, false);
BENCHMARK_CAPTURE(BM_FDNReverbEffect16_process, worstBlock, true, true);

void BM_FDNReverbEffect16_handOverCall(benchmark::State& state) {
    handOverSixteen<TESK::FDNReverbEffect16>(state);
}
BENCHMARK(BM_FDNReverbEffect16_handOverCall)->Arg(1)->Arg(0)->UseManualTime();

void BM_FDNReverbEffect16_instanceBytes(benchmark::State& state) {
    instanceBytes<TESK::FDNReverbEffect16>(state);
}
BENCHMARK(BM_FDNReverbEffect16_instanceBytes)->Arg(48000)->Arg(96000)->Iterations(5);

void BM_FDNReverbEffectMultiChannel16_process(benchmark::State& state, bool worst, bool block) {
    processSixteen<TESK::FDNReverbEffectMultiChannel16>(state, worst, block);
}
BENCHMARK_CAPTURE(BM_FDNReverbEffectMultiChannel16_process, defaults, false, false);
BENCHMARK_CAPTURE(BM_FDNReverbEffectMultiChannel16_process, worst, true, false);

void BM_FDNReverbEffectMultiChannel16_handOverCall(benchmark::State& state) {
    handOverSixteen<TESK::FDNReverbEffectMultiChannel16>(state);
}
BENCHMARK(BM_FDNReverbEffectMultiChannel16_handOverCall)->Arg(1)->Arg(0)->UseManualTime();

void BM_FDNReverbEffectMultiChannel16_instanceBytes(benchmark::State& state) {
    instanceBytes<TESK::FDNReverbEffectMultiChannel16>(state);
}
BENCHMARK(BM_FDNReverbEffectMultiChannel16_instanceBytes)->Arg(48000)->Arg(96000)->Iterations(5);

} // namespace
