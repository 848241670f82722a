/*
 * Times the delay, allpass, one-pole, modulator, LFO, resampler and soft-clip blocks on one
 * 64-sample mono sine, one block per iteration. Several benchmarks write out the owners' buffer
 * indexing inline instead of calling a method, so they time that access pattern itself. Each
 * object is set up once before its timing loop and keeps its state across iterations. countSamples
 * reports the per-sample figure, except for the resize benchmark, which times one resize per
 * iteration.
 */
#include "dsp/blocks/Allpass.h"
#include "dsp/blocks/EfficientDelayLine.h"
#include "dsp/blocks/HermiteLFO.h"
#include "dsp/blocks/OnePoleFilter.h"
#include "dsp/blocks/ResampleFilter16X.h"
#include "dsp/blocks/StereoResampleFilter16X.h"
#include "dsp/blocks/SineModulator.h"
#include "dsp/blocks/SoftClip.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// Per-sample cost of the delay, allpass, oscillator and oversampling blocks, run in 64-sample blocks as the
// engine runs its effects. The "perSample" counter is the time of one (mono) sample.

namespace {

// This length sets both the size of testSignal and the sample count in countSamples.
constexpr int kBlock = 64;

// The sine steps 0.1 rad per sample with a peak of 1. The clipping benchmarks scale it by 2 or 3
// to push it well past the 0.5 shoulder.
std::vector<float> testSignal() {
    std::vector<float> signal(kBlock);
    for (int i = 0; i < kBlock; ++i) signal[i] = static_cast<float>(std::sin(0.1 * i));
    return signal;
}

// Inverting the iteration-invariant rate gives time per sample. For example, 1e6 iterations in 1 s
// gives 64e6 samples/s, or about 15.6 ns per sample.
void countSamples(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["perSample"] = benchmark::Counter(kBlock, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

// resize sizes the ring from delayTime. The line is returned by value, so each benchmark owns its
// own buffer.
TESK::EfficientDelayLine lineOf(float seconds) {
    TESK::EfficientDelayLine line;
    line.delayTime = seconds;
    line.resize();
    return line;
}

// Write and fixed read, as the fixed-delay owners do.
void BM_EfficientDelayLine_writeAndRead(benchmark::State& state) {
    TESK::EfficientDelayLine line = lineOf(0.01f);
    const std::vector<float> in = testSignal();
    for (auto _ : state) {
        for (float x : in) {
            // Both indices only ever grow, and each is wrapped into the ring by ANDing it with
            // mask.
            line.buffer[(line.writeIndex++) & line.mask] = x;
            benchmark::DoNotOptimize(line.buffer[(line.readIndex++) & line.mask]);
        }
    }
    countSamples(state);
}

void BM_EfficientDelayLine_exchangeRingBlock(benchmark::State& state) {
    TESK::EfficientDelayLine line = lineOf(0.01f);
    std::vector<float> block = testSignal();
    for (auto _ : state) {
        // block is not refilled between iterations, so whatever the call leaves in it becomes the
        // next iteration's input.
        TESK::exchangeRingBlock(line, block.data(), kBlock);
        benchmark::DoNotOptimize(block.data());
    }
    countSamples(state);
}

// A resize that keeps the ring size, as owners call on every parameter change.
void BM_EfficientDelayLine_resizeSameSize(benchmark::State& state) {
    TESK::EfficientDelayLine line = lineOf(0.01f);
    float t = 0.0f;
    for (auto _ : state) {
        // t climbs in 1e-6 steps until it passes 0.0005 and then drops back to 0. delayTime
        // therefore walks from 0.009 s to about 0.0095 s over roughly 500 iterations and then
        // repeats.
        line.delayTime = 0.009f + t;
        t = t > 0.0005f ? 0.0f : t + 1e-6f;
        line.resize();
        // This benchmark has no countSamples, because each iteration is one resize and not a block
        // of samples.
        benchmark::DoNotOptimize(line.delaySamples);
    }
}

void BM_OnePoleFilter_stereoStep(benchmark::State& state) {
    TESK::OnePoleFilter filter;
    filter.cutoff = 3000;
    filter.design();
    const std::vector<float> in = testSignal();
    for (auto _ : state) {
        for (float x : in) {
            // memories[1] and memories[2] hold the separate state of the two channels, and the
            // second channel gets the negated input. stepDenormalOffset runs once per stereo
            // frame, after both channels.
            benchmark::DoNotOptimize(filter.process(x, filter.memories[1]));
            benchmark::DoNotOptimize(filter.process(-x, filter.memories[2]));
            filter.stepDenormalOffset();
        }
    }
    countSamples(state);
}

void BM_SineModulator_processSample(benchmark::State& state) {
    TESK::SineModulator modulator;
    modulator.depth = 0.003f;
    modulator.rate = 0.7f;
    const std::vector<float> in = testSignal();
    for (auto _ : state) {
        for (float x : in) benchmark::DoNotOptimize(modulator.processSample(x));
    }
    countSamples(state);
}

// One allpass stage as its owners run it, with a fixed delay.
void BM_Allpass_stage(benchmark::State& state) {
    TESK::Allpass stage;
    stage.line.delayTime = 0.0031f;
    stage.setSampleRate(44100);
    TESK::EfficientDelayLine& line = stage.line;
    const std::vector<float> in = testSignal();
    for (auto _ : state) {
        for (float x : in) {
            // This is the allpass written out: v = x − g·d goes into the line, and g·v + d comes
            // out. For example, g = 0.5, d = 0.2 and x = 1 give v = 0.9 and an output of 0.65.
            const float d = line.buffer[(line.readIndex++) & line.mask];
            const float v = x - stage.gain * d;
            line.buffer[(line.writeIndex++) & line.mask] = v;
            benchmark::DoNotOptimize(stage.gain * v + d);
        }
    }
    countSamples(state);
}

void BM_HermiteLFO_next(benchmark::State& state) {
    TESK::HermiteLFO lfo;
    for (auto _ : state) {
        // A step of 0.2/44100 per sample is a 0.2 Hz rate at 44.1 kHz, about 4.5e-6 per call.
        for (int i = 0; i < kBlock; ++i) benchmark::DoNotOptimize(lfo.next(0.2f / 44100));
    }
    countSamples(state);
}

void BM_HermiteLFO_nextLinear(benchmark::State& state) {
    TESK::HermiteLFO lfo;
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i) benchmark::DoNotOptimize(lfo.nextLinear(0.2f / 44100));
    }
    countSamples(state);
}

// The owners' glide: one oscillator point per 65 samples.
void BM_HermiteLFO_advanceRamp(benchmark::State& state) {
    TESK::HermiteLFO lfo;
    lfo.restart();
    for (auto _ : state) {
        // Each call is given 64 samples' worth of phase step and a ramp length of 64.
        for (int i = 0; i < kBlock; ++i) benchmark::DoNotOptimize(lfo.advanceRamp(64 * 0.2f / 44100, 64));
    }
    countSamples(state);
}

// Up to sixteen times the rate, clip, and back: the work of one saturator channel per base-rate sample.
void BM_ResampleFilter16X_upClipDown(benchmark::State& state) {
    TESK::ResampleFilter16X up, down;
    const std::vector<float> in = testSignal();
    float fast[16];
    for (auto _ : state) {
        for (float x : in) {
            // The input is doubled to a peak of 2, so most of the 16 oversampled values reach the
            // shoulder at 0.5. up and down are separate objects, so each keeps its own filter
            // state.
            up.upsample(2.0f * x, fast);
            for (float& v : fast) v = TESK::softClip(v, 0.5f);
            benchmark::DoNotOptimize(down.downsample(fast));
        }
    }
    countSamples(state);
}

void BM_ResampleFilter16X_upDown(benchmark::State& state) {
    TESK::ResampleFilter16X up, down;
    const std::vector<float> in = testSignal();
    float fast[16];
    for (auto _ : state) {
        for (float x : in) {
            up.upsample(x, fast);
            // This is the same path without the clip, so the gap between the two benchmarks is the
            // cost of clipping 16 values.
            benchmark::DoNotOptimize(down.downsample(fast));
        }
    }
    countSamples(state);
}

// Both channels of a stereo sample up and down through one stereo object.
void BM_StereoResampleFilter16X_upDown(benchmark::State& state) {
    TESK::StereoResampleFilter16X resampler;
    const std::vector<float> in = testSignal();
    // The buffer is sized by kValues and holds both channels, so one upsample and one downsample
    // carry a full stereo sample.
    float fast[TESK::StereoResampleFilter16X::kValues];
    for (auto _ : state) {
        for (float x : in) {
            float left, right;
            resampler.upsample(x, -x, fast);
            resampler.downsample(fast, left, right);
            benchmark::DoNotOptimize(left);
            benchmark::DoNotOptimize(right);
        }
    }
    countSamples(state);
}

// The clipping of one stereo sample at sixteen times the rate: 32 values through the shoulder.
void BM_SoftClip_softClipBlock(benchmark::State& state) {
    const std::vector<float> in = testSignal();
    float fast[32];
    for (auto _ : state) {
        for (float x : in) {
            // The gains run from 3.0 to 3.31, so the 32 values differ, and they are rebuilt before
            // every call because softClipBlock overwrites them.
            for (int k = 0; k < 32; ++k) fast[k] = (3.0f + 0.01f * k) * x;
            TESK::softClipBlock(fast, 32, 0.5f);
            benchmark::DoNotOptimize(fast);
        }
    }
    countSamples(state);
}

void BM_SoftClip_softClip(benchmark::State& state) {
    const std::vector<float> in = testSignal();
    for (auto _ : state) {
        // The same scaling and shoulder as softClipDouble below, so the two timings compare float
        // against the double form.
        for (float x : in) benchmark::DoNotOptimize(TESK::softClip(3.0f * x, 0.5f));
    }
    countSamples(state);
}

void BM_SoftClip_softClipDouble(benchmark::State& state) {
    const std::vector<float> in = testSignal();
    for (auto _ : state) {
        for (float x : in) benchmark::DoNotOptimize(TESK::softClipDouble(3.0f * x, 0.5f));
    }
    countSamples(state);
}

// The order here only sets the order in which the results are listed.
BENCHMARK(BM_EfficientDelayLine_writeAndRead);
BENCHMARK(BM_EfficientDelayLine_exchangeRingBlock);
BENCHMARK(BM_EfficientDelayLine_resizeSameSize);
BENCHMARK(BM_OnePoleFilter_stereoStep);
BENCHMARK(BM_SineModulator_processSample);
BENCHMARK(BM_Allpass_stage);
BENCHMARK(BM_HermiteLFO_next);
BENCHMARK(BM_HermiteLFO_nextLinear);
BENCHMARK(BM_HermiteLFO_advanceRamp);
BENCHMARK(BM_ResampleFilter16X_upDown);
BENCHMARK(BM_ResampleFilter16X_upClipDown);
BENCHMARK(BM_StereoResampleFilter16X_upDown);
BENCHMARK(BM_SoftClip_softClip);
BENCHMARK(BM_SoftClip_softClipBlock);
BENCHMARK(BM_SoftClip_softClipDouble);

} // namespace
