#pragma once

// What the reverb benchmarks share: a 512-frame host call run in place as the engine runs it, the thread's
// CPU clock, the per-sample counter, the timing of single calls and the memory of an instance.

#include "dsp/effects/EffectBase.h"
#include "tests/reverb/support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

namespace TESK::bench {

inline constexpr int kCall = 512;

// One host call's input (two different tones) and the buffers it is processed in.
struct Audio {
    std::vector<float> inL, inR, left, right;
    Audio() : inL(kCall), inR(kCall), left(kCall), right(kCall) {
        for (int i = 0; i < kCall; ++i) {
            inL[i] = static_cast<float>(std::sin(0.1 * i));
            inR[i] = static_cast<float>(std::cos(0.13 * i));
        }
    }
    void call(EffectBase& effect) {
        std::copy(inL.begin(), inL.end(), left.begin());
        std::copy(inR.begin(), inR.end(), right.begin());
        for (int i = 0; i < kCall; ++i) effect.processSample(&left[i], &right[i], left[i], right[i]);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    // The same call per sample, or through the block form (as the engine runs an effect whose bindings rest).
    void call(EffectBase& effect, bool block) {
        if (!block) return call(effect);
        std::copy(inL.begin(), inL.end(), left.begin());
        std::copy(inR.begin(), inR.end(), right.begin());
        effect.processBlock(left.data(), right.data(), left.data(), right.data(), kCall);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
};

// Nanoseconds of CPU time of the calling thread.
inline double threadNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// "perSample": the time of one stereo sample of a benchmark whose iterations are host calls.
inline void perSample(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kCall);
    state.counters["perSample"] = benchmark::Counter(kCall, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}

// Times single host calls (manual time) and reports the slowest ("worstCallNs") and the 99th percentile
// ("p99CallNs"); before each call change(call number) may move the effect's fields.
template <class Change> void timeCalls(benchmark::State& state, EffectBase& effect, Change change) {
    Audio audio;
    std::vector<double> times;
    times.reserve(1 << 22);
    int64_t calls = 0;
    for (auto _ : state) {
        change(++calls);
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

// "bytesHeld": the memory one instance (constructed from arguments) holds after construction and a host rate
// of state.range(0).
template <class Effect, class... Arguments>
void instanceBytes(benchmark::State& state, Arguments... arguments) {
    test::AllocationCounter counter;
    int64_t bytes = 0;
    for (auto _ : state) {
        counter.start();
        auto* effect = new Effect(arguments...);
        effect->setSampleRate(static_cast<float>(state.range(0)));
        bytes = counter.heldBytes();
        counter.stop();
        delete effect;
    }
    state.counters["bytesHeld"] = static_cast<double>(bytes);
}

} // namespace TESK::bench
