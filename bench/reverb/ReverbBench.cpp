#include "reverb/effects/FDNReverb4Effect.h"
#include "reverb/effects/FDNReverbEffect16.h"
#include "reverb/effects/FDNReverbEffectMultiChannel16.h"
#include "reverb/effects/ReverbEffect4.h"
#include "reverb/effects/FDNSuperReverbClass.h"
#include "reverb/effects/ReverbEffect7.h"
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

constexpr int kCall = 512;

struct Audio {
    std::vector<float> inL, inR, left, right;
    Audio() : inL(kCall), inR(kCall), left(kCall), right(kCall) {
        for (int i = 0; i < kCall; ++i) {
            inL[i] = static_cast<float>(std::sin(0.1 * i));
            inR[i] = static_cast<float>(std::cos(0.13 * i));
        }
    }
    void call(TESK::EffectBase& effect) {
        std::copy(inL.begin(), inL.end(), left.begin());
        std::copy(inR.begin(), inR.end(), right.begin());
        for (int i = 0; i < kCall; ++i) effect.processSample(&left[i], &right[i], left[i], right[i]);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    // One call per sample, or through the block form (as the engine runs an effect whose bindings rest).
    void call(TESK::EffectBase& effect, bool block) {
        if (!block) return call(effect);
        effect.processBlock(inL.data(), inR.data(), left.data(), right.data(), kCall);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
};

// Nanoseconds of CPU time of the calling thread.
double threadNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

void configure(TESK::FDNReverb4Effect& effect, float decay, float size) {
    effect.decayTime = decay;
    effect.size = size;
    effect.dry = 1.0f;
    effect.wet = 0.5f;
    effect.seed = 1.0f;
    effect.setSampleRate(44100.0f);
    effect.reset();
}

void perSample(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kCall);
    state.counters["perSample"] = benchmark::Counter(kCall, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}

// The benchmark loop of the single-call measures: one 512-frame call per iteration, each preceded by
// change(call number) when handOver is set, timed in CPU time of the thread. Reports perSample, the worst
// call and the 99th percentile of the calls: thread CPU time leaves out the time the scheduler gave others;
// the 99th percentile also leaves out the interrupts and cache misses of a rare call, which the worst call
// keeps.
template <class Change>
void timeCalls(benchmark::State& state, TESK::EffectBase& effect, Audio& audio, bool handOver,
               Change change) {
    std::vector<double> times;
    times.reserve(1 << 22);
    int64_t calls = 0;
    for (auto _ : state) {
        if (handOver) change(++calls);
        const double start = threadNs();
        audio.call(effect);
        const double ns = threadNs() - start;
        if (times.size() < times.capacity()) times.push_back(ns);
        state.SetIterationTime(ns * 1e-9);
    }
    perSample(state);
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["worstCallNs"] = times.back();
        state.counters["p99CallNs"] = times[times.size() * 99 / 100];
    }
}

// FDNReverb4Effect(1.0, size, 1, 0.5, 1) per sample and through the block form (as the engine runs an effect
// whose bindings hold still), at the default line unit and at the largest the effect takes (lines up to
// 0.47 s: more memory traffic, the same work).
void BM_FDNReverb4Effect_process(benchmark::State& state, float size, bool block) {
    TESK::FDNReverb4Effect effect;
    configure(effect, 1.0f, size);
    Audio audio;
    for (auto _ : state) audio.call(effect, block);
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
    Audio audio;
    timeCalls(state, effect, audio, handOver, [&](int64_t calls) {
        effect.seed = static_cast<float>(calls);
        effect.size = (calls & 1) != 0 ? TESK::FDNReverb4Effect::kMaxSize : 0.0f;
    });
}
BENCHMARK(BM_FDNReverb4Effect_handOverCall)->Arg(1)->Arg(0)->UseManualTime();

// Memory of one instance: construction (44.1 kHz) and a host rate of 44.1 or 96 kHz.
void BM_FDNReverb4Effect_instanceBytes(benchmark::State& state) {
    const auto rate = static_cast<float>(state.range(0));
    TESK::test::AllocationCounter counter;
    int64_t bytes = 0;
    for (auto _ : state) {
        counter.start();
        auto* effect = new TESK::FDNReverb4Effect();
        effect->setSampleRate(rate);
        bytes = counter.heldBytes();
        counter.stop();
        delete effect;
    }
    state.counters["bytesHeld"] = static_cast<double>(bytes);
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
    for (auto _ : state) audio.call(effect, block);
    perSample(state);
}

// Single calls in which every hand-over rebuilds the networks (a new seed each time, the hand-over
// falls into every second 512-frame call), against calls that only process.
template <class Effect> void handOverSixteen(benchmark::State& state) {
    const bool handOver = state.range(0) != 0;
    Effect effect;
    configureSixteen(effect, false);
    Audio audio;
    timeCalls(state, effect, audio, handOver,
              [&](int64_t calls) { effect.seed = static_cast<float>(2 + (calls & 255)); });
}

// Memory one instance holds after construction and the host's rate.
template <class Effect> void bytesSixteen(benchmark::State& state) {
    TESK::test::AllocationCounter counter;
    int64_t bytes = 0;
    for (auto _ : state) {
        counter.start();
        auto* effect = new Effect();
        effect->setSampleRate(static_cast<float>(state.range(0)));
        bytes = counter.heldBytes();
        counter.stop();
        delete effect;
    }
    state.counters["bytesHeld"] = static_cast<double>(bytes);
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
    bytesSixteen<TESK::FDNReverbEffect16>(state);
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
    bytesSixteen<TESK::FDNReverbEffectMultiChannel16>(state);
}
BENCHMARK(BM_FDNReverbEffectMultiChannel16_instanceBytes)->Arg(48000)->Arg(96000)->Iterations(5);

// The twin four-line reverb at 44.1 kHz. "room": two diffusion stages, the first loop, slow modulation
// (a typical line); "worst": all three diffusion stages, all three loops, every stage at the longest line,
// modulation on every modulator.
void configureTwin(TESK::ReverbEffect4& effect, bool worst) {
    const float room[] = {0.0005f, 0.7f,  0.0003f, 1.3f, 0.005f, 0.012f, 0.007f, 0.017f, 0.0f, 0.0f, 0.03f,
                          0.07f,   0.04f, 0.09f,   0.0f, 0.0f,   2.0f,   2.0f,   0.0f,   0.0f, 0.0f};
    const float most[] = {0.002f, 0.7f, 0.001f, 1.3f, 0.01f, 0.3f, 0.01f, 0.3f, 0.01f, 0.3f, 0.1f,
                          0.3f,   0.1f, 0.3f,   0.1f, 0.3f,  2.0f, 2.0f,  2.0f, 0.5f,  0.5f};
    std::copy(std::begin(worst ? most : room), std::end(worst ? most : room), effect.params);
    effect.setSampleRate(44100.0f);
    effect.reset();
}

void BM_ReverbEffect4_process(benchmark::State& state, bool worst) {
    TESK::ReverbEffect4 effect;
    configureTwin(effect, worst);
    Audio audio;
    for (auto _ : state) audio.call(effect);
    perSample(state);
}
BENCHMARK_CAPTURE(BM_ReverbEffect4_process, room, false);
BENCHMARK_CAPTURE(BM_ReverbEffect4_process, worst, true);

// Single calls in which every hand-over rebuilds both engines (a new decay time each time; the hand-over
// falls into every second call), against calls that only process.
void BM_ReverbEffect4_handOverCall(benchmark::State& state) {
    const bool handOver = state.range(0) != 0;
    TESK::ReverbEffect4 effect;
    configureTwin(effect, true);
    Audio audio;
    timeCalls(state, effect, audio, handOver,
              [&](int64_t calls) { effect.params[16] = 1.0f + static_cast<float>(calls & 255) * 0.01f; });
}
BENCHMARK(BM_ReverbEffect4_handOverCall)->Arg(1)->Arg(0)->UseManualTime();

void BM_ReverbEffect4_instanceBytes(benchmark::State& state) {
    TESK::test::AllocationCounter counter;
    int64_t bytes = 0;
    for (auto _ : state) {
        counter.start();
        auto* effect = new TESK::ReverbEffect4();
        effect->setSampleRate(static_cast<float>(state.range(0)));
        bytes = counter.heldBytes();
        counter.stop();
        delete effect;
    }
    state.counters["bytesHeld"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReverbEffect4_instanceBytes)->Arg(44100)->Arg(96000)->Iterations(5);

// The cascaded reverb at 44.1 kHz: the script line's defaults (size 4, no extra stage), or the worst case
// the caps allow (size 16, every extra stage).
void configureCascade(TESK::ReverbEffect7& effect, bool worst) {
    if (worst) effect.extraStageCount = static_cast<float>(TESK::FDNSuperReverbClass<16>::kMaxExtraStages);
    effect.setSampleRate(44100.0f);
    effect.reset();
}

void BM_ReverbEffect7_process(benchmark::State& state, int32_t size, bool worst, bool block) {
    TESK::ReverbEffect7 effect(size);
    configureCascade(effect, worst);
    Audio audio;
    audio.call(effect); // the first hand-over builds the extra stages
    for (auto _ : state) audio.call(effect, block);
    perSample(state);
}
BENCHMARK_CAPTURE(BM_ReverbEffect7_process, defaults, 4, false, false);
BENCHMARK_CAPTURE(BM_ReverbEffect7_process, defaultsBlock, 4, false, true);
BENCHMARK_CAPTURE(BM_ReverbEffect7_process, worst, 16, true, false);
BENCHMARK_CAPTURE(BM_ReverbEffect7_process, worstBlock, 16, true, true);

// Single calls at size 16 in which every hand-over rebuilds the network: the count swings between none and
// every extra stage and the spread between short and the longest line, so each rebuild draws all delays and
// clears up to every extra stage. The network has been grown to its largest first (that call is below).
void BM_ReverbEffect7_handOverCall(benchmark::State& state) {
    const bool handOver = state.range(0) != 0;
    TESK::ReverbEffect7 effect(16);
    configureCascade(effect, true);
    effect.delaySpread = 1.0f;
    Audio audio;
    audio.call(effect);
    timeCalls(state, effect, audio, handOver, [&](int64_t calls) {
        effect.extraStageCount = (calls & 2) != 0 ? 8.0f : 0.0f;
        effect.delaySpread = (calls & 4) != 0 ? 0.3f : 0.05f;
        effect.seed = static_cast<float>(calls);
    });
}
BENCHMARK(BM_ReverbEffect7_handOverCall)->Arg(1)->Arg(0)->UseManualTime();

// One rebuild of the grown size-16 network alone (every extra stage; the spread alternates between short and
// the longest line), without the samples around it.
void BM_ReverbEffect7_rebuild(benchmark::State& state) {
    TESK::ReverbEffect7 effect(16);
    configureCascade(effect, true);
    effect.delaySpread = 1.0f;
    Audio audio;
    audio.call(effect);
    int64_t rebuilds = 0;
    for (auto _ : state) {
        effect.engine->delaySpread = (++rebuilds & 1) != 0 ? 0.3f : 0.05f;
        effect.engine->rebuildNetwork();
    }
}
BENCHMARK(BM_ReverbEffect7_rebuild);

// The one call whose hand-over first builds extra stages in a fresh network: size, extra stages and spread in
// ms from the arguments. {16, 8, 1000} grows it to the largest the caps allow (every extra stage, every line
// at the longest delay); {4, 2, 110} is a typical line. Reports the bytes the call allocated and still holds.
void BM_ReverbEffect7_growCall(benchmark::State& state) {
    TESK::test::AllocationCounter counter;
    int64_t grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* effect = new TESK::ReverbEffect7(static_cast<int32_t>(state.range(0)));
        configureCascade(*effect, false);
        effect->extraStageCount = static_cast<float>(state.range(1));
        effect->delaySpread = static_cast<float>(state.range(2)) * 0.001f;
        Audio audio;
        counter.start();
        state.ResumeTiming();
        const double start = threadNs();
        audio.call(*effect);
        state.SetIterationTime((threadNs() - start) * 1e-9);
        state.PauseTiming();
        grown = counter.heldBytes();
        counter.stop();
        delete effect;
        state.ResumeTiming();
    }
    state.counters["bytesGrown"] = static_cast<double>(grown);
}
BENCHMARK(BM_ReverbEffect7_growCall)->Args({16, 8, 1000})->Args({4, 2, 110})->UseManualTime()->Iterations(5);

void BM_ReverbEffect7_instanceBytes(benchmark::State& state) {
    TESK::test::AllocationCounter counter;
    int64_t bytes = 0;
    for (auto _ : state) {
        counter.start();
        auto* effect = new TESK::ReverbEffect7(static_cast<int32_t>(state.range(0)));
        effect->setSampleRate(static_cast<float>(state.range(1)));
        bytes = counter.heldBytes();
        counter.stop();
        delete effect;
    }
    state.counters["bytesHeld"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReverbEffect7_instanceBytes)
    ->Args({4, 44100})
    ->Args({4, 96000})
    ->Args({16, 44100})
    ->Args({16, 96000})
    ->Iterations(5);

} // namespace
