#pragma once

#include "dsp/blocks/FiniteOrZero.h"

#include <cmath>
#include <cstdint>

// Small shared pieces of the allpass and random-phase diffusers: the guards that keep expression values
// and stray input from wrecking their memories, the seeded sequence that picks their delays, and the
// interpolated ring reads. Any thread; no state, no allocation.
namespace TESK::diffusion {

// Audio that is not finite is taken as silence where it would enter a delay line or filter memory.
using TESK::finiteOrZero;

// Within [0, 1]; NaN gives 0.
inline float clampUnit(float x) {
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

// An allpass coefficient is the gain of a feedback loop: beyond +-1 the loop grows without bound, so it is
// held within [-1, 1]. NaN gives 0 (a plain delay).
inline float clampFeedback(float g) {
    if (g >= 1.0f) return 1.0f;
    if (g <= -1.0f) return -1.0f;
    return g == g ? g : 0.0f;
}

// A fractional delay in samples held within [lowest, highest]; NaN gives lowest. The reads below stay
// inside the written history only for delays within their stated range.
inline float clampDelay(float samples, float lowest, float highest) {
    if (!(samples >= lowest)) return lowest;
    return samples < highest ? samples : highest;
}

// A delay truncated to whole samples within [0, highest]; NaN and negative values give 0.
inline uint32_t wholeDelay(float samples, uint32_t highest) {
    if (!(samples >= 1.0f)) return 0;
    if (samples >= static_cast<float>(highest)) return highest;
    return static_cast<uint32_t>(samples);
}

// The seeded sequence that fixes the delays of the seeded random-phase diffusers: the generator of the
// process-wide random state (x * 214013 + 2531011), started at the rounded seed argument, but stepped
// before each read. The same seed always gives the same values.
class SeededSequence {
public:
    // seed + 0.5 truncated, in single precision as the seed arrives; NaN and seeds beyond the 64-bit range
    // start at 0.
    explicit SeededSequence(float seed) {
        const float rounded = seed + 0.5f;
        state = std::fabs(rounded) < 9.0e18f ? static_cast<uint32_t>(static_cast<int64_t>(rounded)) : 0u;
    }
    // Steps the generator and returns its value in [0, 1].
    float next() {
        step();
        return static_cast<float>((state >> 16) & 0x7fffu) / 32767.0f;
    }
    void step() { state = state * 214013u + 2531011u; }

    uint32_t state;
};

// Third-order Hermite interpolation between ring[i] and ring[i + 1] around position p (> 0), every index
// masked. The caller keeps p - 1 .. p + 2 inside the written history.
inline float hermiteRead(const float* ring, uint32_t mask, float p) {
    const uint32_t i = static_cast<uint32_t>(p);
    const float f = p - static_cast<float>(i);
    const float before = ring[(i - 1u) & mask];
    const float at = ring[i & mask];
    const float after = ring[(i + 1u) & mask];
    const float further = ring[(i + 2u) & mask];
    const float c1 = (after - before) * 0.5f;
    const float c2 = before - 2.5f * at + 2.0f * after - further * 0.5f;
    const float c3 = 1.5f * (at - after) + (further - before) * 0.5f;
    return at + f * (c1 + f * (c2 + f * c3));
}

// Linear interpolation between ring[i] and ring[i + 1] at position p (> 0), indices masked.
inline float linearRead(const float* ring, uint32_t mask, float p) {
    const uint32_t i = static_cast<uint32_t>(p);
    const float f = p - static_cast<float>(i);
    const float a = ring[i & mask];
    return a + (ring[(i + 1u) & mask] - a) * f;
}

} // namespace TESK::diffusion
