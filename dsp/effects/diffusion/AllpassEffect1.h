#pragma once

#include "dsp/blocks/Allpass.h"
#include "dsp/effects/EffectBase.h"

#include <cstdint>

namespace TESK {

// One Schroeder allpass per channel on a fractional delay read with 4-point cubic interpolation:
// v = in - g y is written, out = g v + y, where y lies allpassDelay behind the previous write; the loop
// delays by D + 1 samples, D = max(44100 * allpassDelay, 1.00000095). A flat-magnitude diffuser for
// whole-sample delays; for fractional ones the cubic read inside the loop dips the top octaves (down to
// the gain g at the Nyquist frequency for half-sample fractions).
//
// Script line "AllpassEffect1" with 2 arguments: allpassGain, allpassDelay (seconds).
// AllpassEffect1(allpassGain, allpassDelay) builds it with those values.
//
// The delay lines run at 44100 Hz whatever the host rate, so the delay in samples is 44100 * seconds at
// every rate (0.01 s is 441 samples at 48 kHz too); scripts were tuned that way. Each ring holds 16384
// samples (the 0.25 s headroom the script line gives it): a longer delay is held at 16382 samples
// (0.371 s). The gain is held within [-1, 1] (NaN: 0); at 1 the output equals the input. Non-finite input
// is written as 0. Never transparent.
//
// Audio thread for processing: two cubic reads per sample, no allocation, no lock. The rings (64 KB each)
// are allocated at construction.
class AllpassEffect1 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 2;
    static constexpr float kLineRate = 44100.0f;  // Hz, fixed
    static constexpr float kRingHeadroom = 0.25f; // seconds, at kLineRate

    AllpassEffect1();
    AllpassEffect1(float allpassGain, float allpassDelay);

    void processSample(float* outL, float* outR, float inL, float inR) override;
    // Nothing: the delay and gain are read every sample.
    void updateParameters() override;
    // Silences both rings and the damper memories.
    void reset() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    Allpass allpassL; // only the delay line and the gain take part
    Allpass allpassR;
    float allpassDelay = 0.01f; // seconds; script argument 2
    float allpassGain = 0.5f;   // script argument 1
};

} // namespace TESK
