#pragma once

#include "dsp/blocks/EfficientDelayLine.h"
#include "dsp/blocks/FiniteOrZero.h"

#include <cmath>
#include <cstdint>

namespace TESK {

// Small helpers the modulation effects share for reading their delay lines at delays that come from
// expressions, and for keeping non-finite values out of their memories. Header-only, no state; any thread
// that owns the line.

// A delay in samples for a whole-sample read, truncated. Negative and NaN delays count as 0; delays beyond
// 2^30 samples stop there, so the conversion is always defined. The caller masks the index into its ring.
inline uint32_t wholeDelaySamples(float samples) {
    if (!(samples > 0.0f)) return 0;
    if (samples >= 1073741824.0f) return 1073741824u;
    return static_cast<uint32_t>(samples);
}

// The shortest delay of an interpolated read, in samples: the read never reaches the newest sample.
constexpr float kMinimumInterpolatedDelay = 1.0000009536743164f;

// The 4-point, third-order Hermite value between b (f = 0) and c (f = 1), with a before b and d after c.
inline float hermite(float a, float b, float c, float d, float f) {
    return b + f * (0.5f * (c - a) +
                    f * (a - 2.5f * b + 2.0f * c - 0.5f * d + f * (1.5f * (b - c) + 0.5f * (d - a))));
}

// Interpolated read of line at delaySamples behind the sample before the line's write index (so a read
// made right after writing this sample's input sits delaySamples + 1 samples behind it). The delay is held
// within [kMinimumInterpolatedDelay, size - 4]: NaN reads at the shortest delay and no delay can reach
// past the oldest sample the ring holds into the newest ones. The line must have a ring.
inline float hermiteRead(const EfficientDelayLine& line, float delaySamples) {
    const float longest = static_cast<float>(line.size) - 4.0f;
    float delay = delaySamples >= kMinimumInterpolatedDelay ? delaySamples : kMinimumInterpolatedDelay;
    if (delay > longest) delay = longest > kMinimumInterpolatedDelay ? longest : kMinimumInterpolatedDelay;
    const uint32_t mask = line.mask;
    // Double precision keeps the fraction exact in the largest rings.
    const double position = static_cast<double>((line.writeIndex - 1u) & mask) - static_cast<double>(delay) +
                            static_cast<double>(line.size);
    const uint32_t j = static_cast<uint32_t>(position);
    const float f = static_cast<float>(position - static_cast<double>(j));
    const float* ring = line.buffer.get();
    return hermite(ring[(j - 1u) & mask], ring[j & mask], ring[(j + 1u) & mask], ring[(j + 2u) & mask], f);
}

// The delay in seconds the flanger and phaser sweep for an LFO value s in [-1, 1]: depth and offset in
// milliseconds, the LFO moving the delay between 0.001 and 0.999 of depth above offset.
inline float sweptDelaySeconds(float s, float depth, float offset) {
    const double sweep = static_cast<double>(s) * 0.49900001287460327 + 0.5;
    return static_cast<float>((sweep * static_cast<double>(depth) + static_cast<double>(offset)) *
                              0.0010000000474974513);
}

// Brings the line's indices back near the start of the ring: write index masked, read index that minus
// the line's delay. Reads relative to the write index are unchanged.
inline void resyncLine(EfficientDelayLine& line) {
    line.writeIndex &= line.mask;
    line.readIndex = line.writeIndex - line.delaySamples;
}

// Writes one sample at the write index and steps both indices, as a fixed-delay owner does.
inline void pushSample(EfficientDelayLine& line, float x) {
    line.buffer[line.writeIndex & line.mask] = x;
    ++line.writeIndex;
    ++line.readIndex;
}

} // namespace TESK
