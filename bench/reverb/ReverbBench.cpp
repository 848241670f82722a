#include "reverb/effects/FDNReverb4Effect.h"
#include "tests/reverb/support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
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
    Audio audio;
    std::vector<double> times;
    times.reserve(1 << 22);
    int64_t calls = 0;
    for (auto _ : state) {
        if (handOver) {
            effect.seed = static_cast<float>(++calls);
            effect.size = (calls & 1) != 0 ? TESK::FDNReverb4Effect::kMaxSize : 0.0f;
        }
        const double start = threadNs();
        audio.call(effect);
        const double ns = threadNs() - start;
        if (times.size() < times.capacity()) times.push_back(ns);
        state.SetIterationTime(ns * 1e-9);
    }
    perSample(state);
    // Thread CPU time leaves out the time the scheduler gave others; the 99th percentile also leaves out
    // the interrupts and cache misses of a rare call, which the worst call keeps.
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["worstCallNs"] = times.back();
        state.counters["p99CallNs"] = times[times.size() * 99 / 100];
    }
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

} // namespace
