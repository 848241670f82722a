#include "bench/reverb/ReverbBenchKit.h"
#include "reverb/effects/AllpassLoopReverb.h"
#include "tests/reverb/support/AllocationCounter.h"
#include "tests/reverb/support/ReverbLineUp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

// Every reverb keyword alike, built from its script line as the engine builds it and run in place, sample
// by sample, in host calls of 512 frames at 44.1 kHz: BM_ReverbLineUp_process at the line's defaults and at
// a 2 s decay ("perSample": ns of one stereo sample); BM_ReverbLineUp_handOverCall, where the decay
// alternates every call between the line's and 2 s (1 s where the line's is 2 s) so every hand-over has
// something to recompute ("worstCallNs" the slowest single call in thread CPU time, "p99CallNs" the 99th
// percentile); BM_ReverbLineUp_instanceBytes, the memory one instance holds once built at 44.1 kHz
// ("bytesHeld").

namespace {

using TESK::test::effectFromLine;
using TESK::test::kReverbLineUp;
using TESK::test::LinedEffect;
using TESK::test::ReverbLineUpEntry;
using TESK::test::withArgument;

using TESK::bench::Audio;
using TESK::bench::perSample;

// The line's decay time and the one the hand-over benchmark alternates it with.
float lineDecay(const ReverbLineUpEntry& entry) {
    const TESK::EffectLine::Arguments parts = TESK::test::splitLineArguments(entry.arguments);
    return parts[static_cast<size_t>(entry.decayArgument)].toFloat();
}
float otherDecay(const ReverbLineUpEntry& entry) {
    return lineDecay(entry) == 2.0f ? 1.0f : 2.0f;
}

void BM_ReverbLineUp_process(benchmark::State& state, const ReverbLineUpEntry* entry, bool twoSeconds) {
    const std::string arguments =
        twoSeconds ? withArgument(entry->arguments, entry->decayArgument, "2") : entry->arguments;
    LinedEffect built = effectFromLine(entry->keyword, arguments);
    if (!built.effect) {
        state.SkipWithError("the engine builds nothing from the line");
        return;
    }
    Audio audio;
    for (auto _ : state) audio.call(*built.effect);
    perSample(state);
}

void BM_ReverbLineUp_handOverCall(benchmark::State& state, const ReverbLineUpEntry* entry) {
    LinedEffect built = effectFromLine(entry->keyword, entry->arguments);
    if (!built.effect) {
        state.SkipWithError("the engine builds nothing from the line");
        return;
    }
    float* decay = built.field(entry->decayArgument);
    const float decays[2] = {*decay, otherDecay(*entry)};
    TESK::bench::timeCalls(state, *built.effect, [&](int64_t call) { *decay = decays[call & 1]; });
}

void BM_ReverbLineUp_instanceBytes(benchmark::State& state, const ReverbLineUpEntry* entry) {
    TESK::test::AllocationCounter counter;
    int64_t bytes = 0;
    for (auto _ : state) {
        counter.start();
        LinedEffect built = effectFromLine(entry->keyword, entry->arguments);
        bytes = counter.heldBytes();
        counter.stop();
    }
    state.counters["bytesHeld"] = static_cast<double>(bytes);
}

// The largest network a loop reverb line builds: 64 elements, most of them allpasses, lines and
// modulated allpasses in the loop.
void BM_AllpassLoopReverb_process(benchmark::State& state) {
    std::string arguments = "2, 0, 1, kTapInLeft, 1, kTapInRight, 1, kLoopPoint";
    const char* elements[] = {"kAllpass, 0.0%d3, 0.6", "kModulatedAllpass, 0.0%d7, 0.5, 0, 0.001, 0.7",
                              "kDelayLine, 0.0%d1", "kHighCutFilter, 9000"};
    for (int i = 0; i < 59; ++i) {
        char element[64];
        std::snprintf(element, sizeof(element), elements[i % 4], 1 + i % 9);
        arguments += std::string(", ") + element;
    }
    arguments += ", kTapOutLeft, 0.5, kTapOutRight, -0.5";
    LinedEffect built = effectFromLine("AllpassLoopReverb", arguments);
    Audio audio;
    for (auto _ : state) audio.call(*built.effect);
    perSample(state);
    state.counters["elements"] =
        static_cast<double>(static_cast<const TESK::AllpassLoopReverb&>(*built.effect).elementCount);
}
BENCHMARK(BM_AllpassLoopReverb_process)->Name("BM_AllpassLoopReverb_process/sixtyFourElements");

// One set of benchmarks per entry of the line-up, named after its keyword.
const bool kRegistered = [] {
    for (const ReverbLineUpEntry& entry : kReverbLineUp) {
        const std::string name = entry.keyword;
        benchmark::RegisterBenchmark(("BM_ReverbLineUp_process/" + name + "/defaults").c_str(),
                                     BM_ReverbLineUp_process, &entry, false);
        benchmark::RegisterBenchmark(("BM_ReverbLineUp_process/" + name + "/decay2s").c_str(),
                                     BM_ReverbLineUp_process, &entry, true);
        const std::string decays = "/decay" + std::to_string(lineDecay(entry)).substr(0, 3) + "and" +
                                   std::to_string(otherDecay(entry)).substr(0, 3) + "s";
        benchmark::RegisterBenchmark(("BM_ReverbLineUp_handOverCall/" + name + decays).c_str(),
                                     BM_ReverbLineUp_handOverCall, &entry)
            ->UseManualTime();
        benchmark::RegisterBenchmark(("BM_ReverbLineUp_instanceBytes/" + name).c_str(),
                                     BM_ReverbLineUp_instanceBytes, &entry)
            ->Iterations(5);
    }
    return true;
}();

} // namespace
