#include "dsp/effects/Bitcrusher2.h"
#include "dsp/effects/Drive1.h"
#include "dsp/effects/FilterEffect.h"
#include "dsp/effects/Gain1.h"
#include "dsp/effects/LinkwitzRileyEffect4.h"
#include "dsp/effects/StereoExpander1.h"

#include "bench/EffectPathBench.h"

#include <benchmark/benchmark.h>

// Cost of one stereo sample through each effect, driven as the engine drives an effect path: 64-frame
// blocks, per sample a virtual isTransparent and an in-place processSample through the base pointer. The
// "perSample" counter is the time of one stereo sample. The "Moving" variants change one bound field at
// every block, as an expression that follows a knob or an LFO does.

namespace {

using TESK::bench::benchEffect;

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
