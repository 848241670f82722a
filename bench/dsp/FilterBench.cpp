/*
 * Times the filter blocks on a fixed 64-frame sine and cosine input, one block per benchmark
 * iteration, with countSamples turning iteration counts into per-sample figures. Each benchmark
 * builds and designs its filter once before the timing loop and then feeds it the same Signal on
 * every iteration, so filter state carries over from block to block. Each output goes through
 * DoNotOptimize so the compiler keeps the filtering work.
 */
#include "dsp/blocks/BiquadFilter.h"
#include "dsp/blocks/DoubleBiquadFilter.h"
#include "dsp/blocks/DynamicFilter.h"
#include "dsp/blocks/LinkwitzRiley4.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// Per-sample cost of the filter blocks, driven in 64-frame blocks as the engine drives its effects. The
// "perSample" counter is the time of one stereo sample.

namespace {

// This length sets both the size of Signal and the sample count in countSamples, so the two always
// match.
constexpr int kBlock = 64;

// These same 64 frames are reused on every iteration. The left channel steps 0.1 rad per frame and
// the right channel 0.13 rad, so the two channels differ.
struct Signal {
    std::vector<float> left, right;
    Signal() : left(kBlock), right(kBlock) {
        for (int i = 0; i < kBlock; ++i) {
            left[i] = static_cast<float>(std::sin(0.1 * i));
            right[i] = static_cast<float>(std::cos(0.13 * i));
        }
    }
};

// kIsIterationInvariantRate multiplies 64 by the iteration count and divides by the elapsed time,
// and kInvert turns that rate into time per sample. For example, 1e6 iterations in 1 s gives 64e6
// samples/s, which reads as about 15.6 ns per stereo sample.
void countSamples(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["perSample"] = benchmark::Counter(kBlock, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

// Set up as the filter effects use it: kept active, redesigned at every retarget, 32-sample glides.
TESK::BiquadFilter effectStyleFilter() {
    // The filter is returned by value, so each benchmark gets its own filter and no state is
    // shared between benchmarks.
    TESK::BiquadFilter filter;
    filter.type = 7;
    filter.gainDb = 6;
    filter.frequency = 1000;
    filter.q = 1;
    filter.keepActive = true;
    filter.calculateCoefficients(false, 44100.0);
    filter.redesignOnRetarget = true;
    filter.fixedRetargetInterval = 32;
    filter.reset();
    return filter;
}

void BM_BiquadFilter_processStereoSample(benchmark::State& state) {
    TESK::BiquadFilter filter = effectStyleFilter();
    Signal in;
    float outL, outR;
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i) {
            filter.processStereoSample(&outL, &outR, in.left[i], in.right[i]);
            benchmark::DoNotOptimize(outL);
            benchmark::DoNotOptimize(outR);
        }
    }
    countSamples(state);
}

// A frequency expression that moves every block: every retarget after a change redesigns.
void BM_BiquadFilter_processStereoSampleMovingFrequency(benchmark::State& state) {
    TESK::BiquadFilter filter = effectStyleFilter();
    Signal in;
    float outL, outR;
    int block = 0;
    for (auto _ : state) {
        // The frequency moves once per block between 500 and 1500 Hz. It starts at 1000 at block
        // 0, reaches 1500 near block 157, and repeats about every 628 blocks.
        filter.frequency = 1000.0f + 500.0f * static_cast<float>(std::sin(0.01 * block++));
        for (int i = 0; i < kBlock; ++i) {
            filter.processStereoSample(&outL, &outR, in.left[i], in.right[i]);
            benchmark::DoNotOptimize(outL);
            benchmark::DoNotOptimize(outR);
        }
    }
    countSamples(state);
}

void BM_BiquadFilter_processStereoBlock(benchmark::State& state) {
    TESK::BiquadFilter filter = effectStyleFilter();
    Signal in;
    std::vector<float> outL(kBlock), outR(kBlock);
    for (auto _ : state) {
        // The whole block goes through in one call, from the Signal arrays into separate output
        // arrays. This is the block counterpart of the per-sample benchmark above.
        filter.processStereoBlock(in.left.data(), in.right.data(), outL.data(), outR.data(), kBlock);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
    }
    countSamples(state);
}

void BM_DoubleBiquadFilter_processInterpolated(benchmark::State& state) {
    TESK::DoubleBiquadFilter filter;
    filter.type = 8;
    filter.gainDb = 3;
    filter.frequency = 400;
    filter.q = 1;
    filter.calculateCoefficients(false, 44100.0);
    filter.reset();
    Signal in;
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i) {
            // The one filter object takes left and then right in turn, so the 128 calls per block
            // run through a single shared state and are counted as 64 stereo samples.
            benchmark::DoNotOptimize(filter.processInterpolated(in.left[i]));
            benchmark::DoNotOptimize(filter.processInterpolated(in.right[i]));
        }
    }
    countSamples(state);
}

void BM_LinkwitzRiley4_processSample(benchmark::State& state) {
    TESK::LinkwitzRiley4 filter;
    filter.frequency = 1000;
    filter.setSampleRate(44100.0f);
    Signal in;
    float outL, outR;
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i) {
            filter.processSample(&outL, &outR, in.left[i], in.right[i]);
            benchmark::DoNotOptimize(outL);
            benchmark::DoNotOptimize(outR);
        }
    }
    countSamples(state);
}

void BM_DynamicFilter_processStereo(benchmark::State& state) {
    TESK::DynamicFilter filter;
    filter.gainDb = 6;
    filter.frequency = 2000;
    filter.q = 2;
    filter.lowpassPosition = 0.5f;
    Signal in;
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i) {
            // processStereo works on l and r in place, so copies are taken and the Signal stays
            // unchanged for the next block.
            float l = in.left[i], r = in.right[i];
            filter.processStereo(l, r);
            benchmark::DoNotOptimize(l);
            benchmark::DoNotOptimize(r);
        }
    }
    countSamples(state);
}

BENCHMARK(BM_BiquadFilter_processStereoSample);
BENCHMARK(BM_BiquadFilter_processStereoSampleMovingFrequency);
BENCHMARK(BM_BiquadFilter_processStereoBlock);
BENCHMARK(BM_DoubleBiquadFilter_processInterpolated);
BENCHMARK(BM_LinkwitzRiley4_processSample);
BENCHMARK(BM_DynamicFilter_processStereo);

} // namespace
