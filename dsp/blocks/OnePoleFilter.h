#pragma once

#include <cstdint>

namespace TESK {

// One-pole low-pass used as a damper by the allpass stages, diffusers and reverb cores. Its cutoff is held
// within 20 Hz .. 0.475 of the rate; a cutoff above 0.475 of the rate makes it a pass-through.
//
// The owners run it themselves, one memory per channel (memories[1] left, memories[2] right):
// y = a0 * (x + denormalOffset) - b1 * m; m = y; then, once per sample frame, stepDenormalOffset(). A
// designed filter has finite coefficients whatever cutoff and rate it was given.
//
// One owner thread; no allocation.
class OnePoleFilter {
public:
    virtual ~OnePoleFilter() = default;

    // Stores the rate and redesigns; nothing when the rate is unchanged.
    virtual void setSampleRate(float rate);
    // Recomputes a0 and b1 from cutoff and sampleRate (for owners that changed cutoff).
    void design();

    // One filter step on a channel memory.
    float process(float x, float& memory) const {
        const float y = a0 * (x + denormalOffset) - b1 * memory;
        memory = y;
        return y;
    }
    // Counts the sample and flips the anti-denormal offset's sign, except on every 64th sample.
    void stepDenormalOffset() {
        const int32_t c = sampleCounter;
        // Wraps through unsigned arithmetic: a signed overflow after 2^31 samples would be undefined.
        sampleCounter = static_cast<int32_t>(static_cast<uint32_t>(c) + 1u);
        if ((c & 63) != 0) denormalOffset = -denormalOffset;
    }

    float sampleRate = 44100.0f;
    float cutoff = 20000.0f; // Hz
    float a0 = 0.9421278f;   // 1 - k, k = exp(-2 pi fc / rate): 20000 Hz at 44100 Hz
    float b1 = -0.0578723f;  // -k
    float memories[3] = {};  // [1] left, [2] right; [0] is only ever cleared
    int32_t sampleCounter = 0;
    float denormalOffset = 1.0e-18f;
    float mixGain = 1.0f; // for owners that weight the filtered signal
};

} // namespace TESK
