#include "bench/reverb/ReverbBenchKit.h"
#include "reverb/effects/FDNSuperReverbClass.h"
#include "reverb/effects/ReverbEffect4.h"
#include "reverb/effects/ReverbEffect7.h"
#include "tests/reverb/support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

// Cost of the twin four-line reverb and the cascaded reverb as the engine runs them: in place, in host calls
// of 512 frames at 44.1 kHz (counters as in ReverbBench.cpp), plus the rebuild of the cascaded network alone
// and the one call that first builds its extra stages, with the bytes that call allocates.

namespace {

using namespace TESK::bench;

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
    timeCalls(state, effect, [&](int64_t calls) {
        if (handOver) effect.params[16] = 1.0f + static_cast<float>(calls & 255) * 0.01f;
    });
}
BENCHMARK(BM_ReverbEffect4_handOverCall)->Arg(1)->Arg(0)->UseManualTime();

void BM_ReverbEffect4_instanceBytes(benchmark::State& state) {
    instanceBytes<TESK::ReverbEffect4>(state);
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
// restarts up to every extra stage. The network has been grown to its largest first (that call is below).
void BM_ReverbEffect7_handOverCall(benchmark::State& state) {
    const bool handOver = state.range(0) != 0;
    TESK::ReverbEffect7 effect(16);
    configureCascade(effect, true);
    effect.delaySpread = 1.0f;
    Audio().call(effect); // grows the network to its largest
    timeCalls(state, effect, [&](int64_t calls) {
        if (!handOver) return;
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
// ms from the arguments. {16, 8, 1000} grows it to the largest the caps allow (every extra stage); {4, 2,
// 110} is a typical line. Reports the bytes the call allocated and still holds.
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

// Sizes 4 and 16 after construction and the host's rate, before any extra stage.
void BM_ReverbEffect7_instanceBytes(benchmark::State& state, int32_t size) {
    instanceBytes<TESK::ReverbEffect7>(state, size);
}
BENCHMARK_CAPTURE(BM_ReverbEffect7_instanceBytes, size4, 4)->Arg(44100)->Arg(96000)->Iterations(5);
BENCHMARK_CAPTURE(BM_ReverbEffect7_instanceBytes, size16, 16)->Arg(44100)->Arg(96000)->Iterations(5);
} // namespace
