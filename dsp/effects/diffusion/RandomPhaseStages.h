#pragma once

#include "dsp/blocks/Allpass.h"
#include "dsp/effects/diffusion/DiffusionSupport.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

// The allpass stages of the three-stage random-phase diffusers, one sample at a time on one `Allpass`
// (its delay line, its first damper and its gain). Each stage reads its ring before writing the new
// sample, so a read n samples behind the write position returns the input of n + 1 samples ago. Delays
// are held inside the ring: a delay longer than the ring gives the longest the ring holds. What a stage
// writes into its ring is finite whatever it is given.
//
// Audio thread (the owner's); no allocation.
namespace TESK::diffusion {

// Entry i is i / 256 rounded half up to six decimals: the fractional delay of the damped stage, quantised
// to 1/256 of a sample.
constexpr std::array<float, 256> makeFractionTable() {
    std::array<float, 256> table{};
    for (int i = 0; i < 256; ++i) {
        // i / 256 * 1e6 = i * 3906.25 is exact in double; adding 0.5 and truncating rounds half up.
        const auto micro = static_cast<int64_t>(static_cast<double>(i) * 3906.25 + 0.5);
        table[i] = static_cast<float>(static_cast<double>(micro) / 1.0e6);
    }
    return table;
}
inline constexpr std::array<float, 256> kFractionTable = makeFractionTable();

// The damped stage: the allpass (0.5 - z^-M) / (1 - 0.5 z^-M) with M = delaySamples + 1, whose part
// below the first damper's cutoff is taken out again; with the damper a pass-through it is the whole
// allpass, with a low cutoff the output is nearly the input. The damper's memory is memories[1].
inline float dampedStage(Allpass& stage, float x, float delaySamples) {
    EfficientDelayLine& line = stage.line;
    float* ring = line.buffer.get();
    const uint32_t mask = line.mask;
    const float delay = clampDelay(delaySamples, 0.0f, static_cast<float>(line.size) - 2.0f);
    const uint32_t n = static_cast<uint32_t>(delay);
    const float phi = kFractionTable[static_cast<uint32_t>(delay * 256.0f) & 255u];
    const uint32_t w = line.writeIndex;
    const float a = ring[(w - 2u - n) & mask];
    const float b = ring[(w - 1u - n) & mask];
    const float d = a + (b - a) * (1.0f - phi);

    OnePoleFilter& damper = stage.damperA;
    damper.stepDenormalOffset();
    // The damper adds its (just flipped) anti-denormal offset to its input.
    const float lowPassed = damper.process(0.5f * x + d, damper.memories[1]);
    ring[w & mask] = finiteOrZero(0.75f * x + 0.5f * d);
    ++line.writeIndex;
    ++line.readIndex;
    return x - lowPassed;
}

// The plain allpass stage on a whole-sample delay: v = x - g d is written, g v + d is the output, so the
// response is (g + z^-M) / (1 + g z^-M) with M = n + 1.
inline float wholeSampleStage(Allpass& stage, float x, uint32_t n) {
    EfficientDelayLine& line = stage.line;
    float* ring = line.buffer.get();
    const uint32_t w = line.writeIndex;
    if (n > line.size - 1u) n = line.size - 1u;
    const float d = ring[(w - n - 1u) & line.mask];
    const float v = finiteOrZero(x - stage.gain * d);
    ring[w & line.mask] = v;
    ++line.writeIndex;
    ++line.readIndex;
    return stage.gain * v + d;
}

// The same recurrence on a fractional delay read with linear interpolation, for delays that glide. At a
// whole delay it gives exactly what wholeSampleStage gives, so an owner can switch between the two without
// a jump.
inline float glidingStage(Allpass& stage, float x, float delaySamples) {
    EfficientDelayLine& line = stage.line;
    float* ring = line.buffer.get();
    const uint32_t w = line.writeIndex;
    const float ringSize = static_cast<float>(line.size);
    const float delay = clampDelay(delaySamples, 1.0e-7f, ringSize - 2.0f);
    const float p = static_cast<float>((w - 1u) & line.mask) - delay + ringSize;
    const float d = linearRead(ring, line.mask, p);
    const float v = finiteOrZero(x - stage.gain * d);
    ring[w & line.mask] = v;
    ++line.writeIndex;
    ++line.readIndex;
    return stage.gain * v + d;
}

// The transposed allpass on a fractional delay read with linear interpolation: u = d - g x is the output
// and g u + x is written, so the response is (z^-M - g) / (1 - g z^-M).
inline float transposedStage(Allpass& stage, float x, float delaySamples) {
    EfficientDelayLine& line = stage.line;
    float* ring = line.buffer.get();
    const uint32_t w = line.writeIndex;
    const float ringSize = static_cast<float>(line.size);
    const float delay = clampDelay(delaySamples, 1.0e-7f, ringSize - 2.0f);
    const float p = static_cast<float>((w - 1u) & line.mask) - delay + ringSize;
    const float u = linearRead(ring, line.mask, p) - stage.gain * x;
    ring[w & line.mask] = finiteOrZero(stage.gain * u + x);
    ++line.writeIndex;
    ++line.readIndex;
    return u;
}

// Retunes both dampers of a stage to cutoff (Hz) at rate, each only when its stored cutoff or rate
// differs. A cutoff above 0.475 of the rate makes a damper a pass-through.
inline void setDampingFrequency(Allpass& stage, float cutoff, float rate) {
    for (OnePoleFilter* damper : {&stage.damperA, &stage.damperB}) {
        if (damper->cutoff == cutoff && damper->sampleRate == rate) continue;
        damper->cutoff = cutoff;
        damper->sampleRate = rate;
        damper->design();
    }
}

// Zeroes the memories of both dampers of a stage (their offsets and counters run on).
inline void clearDamperMemories(Allpass& stage) {
    for (float& m : stage.damperA.memories) m = 0.0f;
    for (float& m : stage.damperB.memories) m = 0.0f;
}

// The owners' periodic bookkeeping on a ring: the write index brought back into the ring, the read index
// behind it by the line's delay. The sound does not change.
inline void rebaseLine(EfficientDelayLine& line) {
    line.writeIndex &= line.mask;
    line.readIndex = line.writeIndex - line.delaySamples;
}

// The six-stage owners' shared chores on their stages, so each does them the same way.

// Modulation headroom (seconds) of every stage's ring; may allocate.
inline void setStagesHeadroom(Allpass (&stages)[6], float seconds) {
    for (Allpass& stage : stages) {
        stage.line.modulationHeadroom = seconds;
        stage.line.resize();
    }
}

// Retunes every stage to rate; a non-finite or negative rate leaves them as they are.
inline void setStagesSampleRate(Allpass (&stages)[6], float rate) {
    if (std::isfinite(rate) && rate >= 0.0f) {
        for (Allpass& stage : stages) stage.setSampleRate(rate);
    }
}

// Rebases every stage's ring and gives each the coefficient allpassGain, held within [-1, 1].
inline void rebaseStages(Allpass (&stages)[6], float allpassGain) {
    const float g = clampFeedback(allpassGain);
    for (Allpass& stage : stages) {
        rebaseLine(stage.line);
        stage.gain = g;
    }
}

// The script argument at position in an owner's table of argument fields; nullptr outside the table.
template <std::size_t N> inline float* argumentFieldAt(float* const (&fields)[N], int32_t position) {
    return position >= 0 && static_cast<std::size_t>(position) < N ? fields[position] : nullptr;
}

} // namespace TESK::diffusion
