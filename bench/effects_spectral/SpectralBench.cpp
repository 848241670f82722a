#include "dsp/effects/spectral/Choir1.h"
#include "dsp/effects/spectral/MultibandClass.h"
#include "dsp/effects/spectral/PitchShifter1.h"
#include "dsp/effects/spectral/StringPhasingEffect.h"

#include "bench/EffectPathBench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

// Cost of one stereo sample through each effect, driven as the engine drives an effect path: 64-frame
// blocks, per sample a virtual isTransparent and an in-place processSample through the base pointer. The
// "perSample" counter is the time of one stereo sample. The equalisers are also timed as the script
// interpreter builds them (table and band print included) and on a change of rate.

namespace {

using TESK::bench::kBlock;

constexpr int kSourceBlocks = 256;

// Two sines per channel, loud enough to make the equalisers work, computed once; each block takes the next
// stretch of them.
TESK::bench::EffectPath twoSines() {
    return TESK::bench::EffectPath(kSourceBlocks, [](int i, float& left, float& right) {
        left = static_cast<float>(0.5 * std::sin(0.031 * i) + 0.2 * std::sin(0.71 * i));
        right = static_cast<float>(0.5 * std::cos(0.029 * i) + 0.2 * std::sin(0.53 * i));
    });
}

// Standard output goes to /dev/null while alive: the equalisers print their band table when built.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        const int sink = open("/dev/null", O_WRONLY);
        if (sink >= 0) {
            dup2(sink, STDOUT_FILENO);
            close(sink);
        }
    }
    ~QuietStdout() {
        std::fflush(stdout);
        if (saved >= 0) {
            dup2(saved, STDOUT_FILENO);
            close(saved);
        }
    }

private:
    int saved = -1;
};

// Settles for a second of audio first, so that equalisers and pitch shifters are in their working state.
void benchEffect(benchmark::State& state, TESK::EffectBase& effect) {
    effect.setSampleRate(44100.0f);
    effect.reset();
    TESK::bench::EffectPath path = twoSines();
    for (int block = 0; block < 44100 / kBlock; ++block) TESK::bench::runBlock(effect, path);
    for (auto _ : state) TESK::bench::runBlock(effect, path);
    TESK::bench::countSamples(state);
}

template <class Equaliser> std::unique_ptr<Equaliser> quietEqualiser() {
    QuietStdout quiet;
    return std::make_unique<Equaliser>();
}

void BM_MultibandClass16_process(benchmark::State& s) {
    auto e = quietEqualiser<TESK::MultibandClass16>();
    benchEffect(s, *e);
}
void BM_MultibandClass31_process(benchmark::State& s) {
    auto e = quietEqualiser<TESK::MultibandClass31>();
    benchEffect(s, *e);
}

template <class Equaliser> void constructEqualiser(benchmark::State& state) {
    QuietStdout quiet;
    for (auto _ : state) {
        auto e = std::make_unique<Equaliser>();
        benchmark::DoNotOptimize(e.get());
    }
}
void BM_MultibandClass16_construct(benchmark::State& s) {
    constructEqualiser<TESK::MultibandClass16>(s);
}
void BM_MultibandClass31_construct(benchmark::State& s) {
    constructEqualiser<TESK::MultibandClass31>(s);
}

// Filters and interaction table rebuilt for a new rate.
template <class Equaliser> void rateChange(benchmark::State& state) {
    auto e = quietEqualiser<Equaliser>();
    bool high = false;
    for (auto _ : state) {
        e->setSampleRate((high = !high) ? 48000.0f : 44100.0f);
        benchmark::DoNotOptimize(e.get());
    }
}
void BM_MultibandClass16_setSampleRate(benchmark::State& s) {
    rateChange<TESK::MultibandClass16>(s);
}
void BM_MultibandClass31_setSampleRate(benchmark::State& s) {
    rateChange<TESK::MultibandClass31>(s);
}

void BM_StringPhasingEffect_process(benchmark::State& s) {
    TESK::StringPhasingEffect e;
    e.cutoff = 3000.0f;
    benchEffect(s, e);
}

void BM_PitchShifter1_process(benchmark::State& s) {
    TESK::PitchShifter1 e;
    e.ratio = 1.5f;
    e.grainTime = 0.05f;
    benchEffect(s, e);
}

// voiceCount from the benchmark's argument.
void BM_Choir1_process(benchmark::State& s) {
    auto e = std::make_unique<TESK::Choir1>();
    e->voiceCount = static_cast<float>(s.range(0));
    e->detune = 0.1f;
    e->delaySpread = 0.03f;
    e->stereoDelay = 0.01f;
    benchEffect(s, *e);
}

} // namespace

BENCHMARK(BM_MultibandClass16_process);
BENCHMARK(BM_MultibandClass31_process);
BENCHMARK(BM_MultibandClass16_construct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultibandClass31_construct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultibandClass16_setSampleRate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultibandClass31_setSampleRate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringPhasingEffect_process);
BENCHMARK(BM_PitchShifter1_process);
BENCHMARK(BM_Choir1_process)->Arg(2)->Arg(16);
