#include "bench/reverb/ReverbBenchKit.h"
#include "reverb/effects/AllpassReverb1.h"
#include "reverb/effects/Reverb3.h"

#include <benchmark/benchmark.h>

#include <cstdint>

// The six-line reverbs at 44.1 kHz in 512-frame host calls, per sample as the engine runs them.
// "perSample" is one stereo sample; "worstCallNs" the slowest single call of a run in which every call
// hands over a new decay time and band setting (and, for Reverb3, pre-delay and input diffusion; for
// AllpassReverb1 post-delay and modulation depths); "bytesHeld" the memory one instance holds.

namespace {

using namespace TESK::bench;

enum class Reverb3Setting { defaults, everythingOn, allpassNetwork };

void configure(TESK::Reverb3& reverb, Reverb3Setting setting) {
    reverb.wet = 0.4f;
    if (setting == Reverb3Setting::everythingOn) {
        reverb.earlyReflections = 1.0f;
        reverb.networkChoice = 0.5f;
        reverb.secondDiffusion = 1.0f;
        reverb.lineAllpasses = 1.0f;
    } else if (setting == Reverb3Setting::allpassNetwork) {
        reverb.earlyReflections = 1.0f;
        reverb.networkChoice = TESK::Reverb3::kAllpassChoice;
    }
    reverb.setSampleRate(44100.0f);
    reverb.reset();
}

void configure(TESK::AllpassReverb1& reverb, bool modulated) {
    reverb.wet = 0.4f;
    if (modulated) {
        reverb.network.modDepth1 = 0.002f;
        reverb.network.modDepth2 = 0.0005f;
    }
    reverb.setSampleRate(44100.0f);
    reverb.reset();
}

// Reverb3 at the script line's defaults (tapped-input network without diffusion, no reflections), with
// early reflections, both diffusion stages and the in-loop all-passes on, and on the all-pass network with
// early reflections.
void BM_Reverb3_process(benchmark::State& state, Reverb3Setting setting) {
    TESK::Reverb3 reverb;
    configure(reverb, setting);
    Audio audio;
    for (auto _ : state) audio.call(reverb);
    perSample(state);
}
BENCHMARK_CAPTURE(BM_Reverb3_process, defaults, Reverb3Setting::defaults);
BENCHMARK_CAPTURE(BM_Reverb3_process, everythingOn, Reverb3Setting::everythingOn);
BENCHMARK_CAPTURE(BM_Reverb3_process, allpassNetwork, Reverb3Setting::allpassNetwork);

// AllpassReverb1 at its defaults (all-passes on, no modulation) and with both modulators moving.
void BM_AllpassReverb1_process(benchmark::State& state, bool modulated) {
    TESK::AllpassReverb1 reverb;
    configure(reverb, modulated);
    Audio audio;
    for (auto _ : state) audio.call(reverb);
    perSample(state);
}
BENCHMARK_CAPTURE(BM_AllpassReverb1_process, defaults, false);
BENCHMARK_CAPTURE(BM_AllpassReverb1_process, modulated, true);

// Single calls with a hand-over in every call (argument 1): decay and both band factors above 1 (so the
// band-overlap search runs), a new pre-delay and a new input diffusion size (re-sizing the input and
// diffusion lines within their rings), everything on; with 0 the same settings stay, for comparison.
void BM_Reverb3_handOverCall(benchmark::State& state) {
    const bool handOver = state.range(0) != 0;
    TESK::Reverb3 reverb;
    reverb.lowDecayFactor = 1.5f;
    reverb.highDecayFactor = 1.2f;
    configure(reverb, Reverb3Setting::everythingOn);
    timeCalls(state, reverb, [&](int64_t call) {
        if (!handOver) return;
        const float odd = (call & 1) != 0 ? 1.0f : 0.0f;
        reverb.decayTime = 1.0f + odd;
        reverb.lowDecayFactor = 1.5f + odd;
        reverb.preDelay = 0.01f + 0.5f * odd;
        reverb.networkChoice = 0.2f + 0.8f * odd;
    });
}
BENCHMARK(BM_Reverb3_handOverCall)->Arg(1)->Arg(0)->UseManualTime();

// The same for AllpassReverb1: decay, bands, post-delay and modulation depths move in every call.
void BM_AllpassReverb1_handOverCall(benchmark::State& state) {
    const bool handOver = state.range(0) != 0;
    TESK::AllpassReverb1 reverb;
    reverb.lowDecayFactor = 1.5f;
    reverb.highDecayFactor = 1.2f;
    configure(reverb, true);
    timeCalls(state, reverb, [&](int64_t call) {
        if (!handOver) return;
        const float odd = (call & 1) != 0 ? 1.0f : 0.0f;
        reverb.decayTime = 1.0f + odd;
        reverb.lowDecayFactor = 1.5f + odd;
        reverb.postDelay = 0.01f + 0.5f * odd;
        reverb.network.modDepth1 = 0.002f + 0.02f * odd;
    });
}
BENCHMARK(BM_AllpassReverb1_handOverCall)->Arg(1)->Arg(0)->UseManualTime();

// Memory of one instance: construction and a host rate of 48 or 96 kHz.
void BM_Reverb3_instanceBytes(benchmark::State& state) {
    instanceBytes<TESK::Reverb3>(state);
}
BENCHMARK(BM_Reverb3_instanceBytes)->Arg(48000)->Arg(96000)->Iterations(5);
void BM_AllpassReverb1_instanceBytes(benchmark::State& state) {
    instanceBytes<TESK::AllpassReverb1>(state);
}
BENCHMARK(BM_AllpassReverb1_instanceBytes)->Arg(48000)->Arg(96000)->Iterations(5);

} // namespace
