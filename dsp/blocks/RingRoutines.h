#pragma once

#include <cstdint>
#include <memory>

namespace TESK {

// Three power-of-two ring routines kept beside the delay lines for records that carry their own ring. No
// effect of the engine uses them today. Each resize keeps the history from the record's position on when
// the size changes (repeating it when the ring grows), so a record can be resized while it runs. Ring sizes
// are capped at kMaxRingSize; NaN and negative lengths give the smallest ring.
//
// One owner thread; the resizes allocate when the size changes.

struct PowerOfTwoRing {
    static constexpr int32_t kMaxRingSize = 1 << 24;

    std::unique_ptr<float[]> ring;
    int32_t ringSize = 0;
    int32_t ringMask = -1;
};

// A ring sized for a time in seconds at a rate, with 10% to spare.
struct TimedRing : PowerOfTwoRing {
    float rate = 44100.0f;
    uint32_t position = 0;
    float seconds = 0.0f;
};

// A ring sized for twice a length in samples, with a delay and a modulation depth that follow the size.
struct LengthRing : PowerOfTwoRing {
    int32_t length = 0;
    uint32_t position = 0;
    float rate = 44100.0f;
    float delay = 0.0f;       // seconds
    float depth = 0.0f;       // seconds
    float scaledDepth = 0.0f; // depth * 16384 / rate
};

// Zeroes the ring, if any.
void clearRing(PowerOfTwoRing& record);
// Sizes the ring to the smallest power of two >= 2 holding int(seconds * 1.1 * rate) samples.
void resizeRingForTime(TimedRing& record);
// Sizes the ring to the smallest power of two >= 2 holding 2 * length samples; when the size changed, a delay
// of 0.9 * length samples or more is pulled back to that and scaledDepth is recomputed.
void resizeRingForLength(LengthRing& record);

} // namespace TESK
