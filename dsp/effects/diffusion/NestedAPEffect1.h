#pragma once

#include "dsp/blocks/Allpass.h"
#include "dsp/effects/EffectBase.h"

#include <cstdint>

namespace TESK {

// A nested allpass per channel: an outer allpass stage whose delay path holds an inner allpass stage,
// each delay followed by a sine-modulated delay of 2 samples plus its sweep. The output is
// dry * in + wet * (nested allpass), and with wet 1 and dry 0 (the defaults) it is the diffuser alone:
// a flat magnitude, its energy spread over the echoes of both loops.
//
// Script line "NestedAPEffect1" with at least 4 arguments: outerGain, innerGain, outerDelay, innerDelay
// (seconds) are bound; the arguments from the fifth on are plain numbers read once, handed to
// setModulators. NestedAPEffect1(outerGain, innerGain, outerDelay, innerDelay) builds it with those values.
// dry and wet are plain fields that no script argument reaches.
//
// The lines and modulators run at 44100 Hz whatever the host rate (scripts were tuned that way), so a
// delay of t seconds is int(44100 t) samples, and a delay under one sample is 2 samples. Each ring holds
// 16384 samples, allocated at construction: longer delays are held at 16384 (0.371 s), so a delay
// expression never allocates on the audio thread. Gains are held within [-1, 1] (NaN: 0), non-finite
// levels count as 0, non-finite input as silence. Never transparent.
//
// Audio thread for processing: per channel two ring reads and two modulated delays, no allocation, no
// lock. Four 64 KB rings plus the modulators' rings.
class NestedAPEffect1 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 4;
    static constexpr float kLineRate = 44100.0f;  // Hz, fixed
    static constexpr float kRingHeadroom = 0.25f; // seconds, at kLineRate
    static constexpr float kDeepestSweep = 0.25f; // seconds; modulator depths are held within [0, this]

    NestedAPEffect1();
    NestedAPEffect1(float outerGain, float innerGain, float outerDelay, float innerDelay);

    // The plain numbers from the script line's fifth argument on (count of them): with 4 or more, depth
    // (seconds) and rate (Hz) of the two outer modulators, then of the two inner ones; with 2 or 3, depth
    // and rate of all four; fewer leave the modulators plain 2-sample delays. With 2 or more the LFOs are
    // then set in quadrature: phases 0 (left outer), pi/2 (left inner), pi (right outer), 3 pi/2 (right
    // inner), each one 64-sample step on. Construction time (may allocate the modulators' rings).
    void setModulators(const float* values, int32_t count);

    void processSample(float* outL, float* outR, float inL, float inR) override;
    // Nothing: delays and gains are read every sample.
    void updateParameters() override;
    // Silences all four rings, the modulators' rings and the damper memories; the modulators' LFOs run on.
    void reset() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    NestedAllpass nestedL;
    NestedAllpass nestedR;
    float outerDelay = 0.01f; // seconds; script argument 3
    float innerDelay = 0.03f; // seconds; script argument 4
    float outerGain = 0.5f;   // script argument 1
    float innerGain = 0.5f;   // script argument 2
    float dry = 0.0f;         // level of the input in the output
    float wet = 1.0f;         // level of the nested allpass in the output

private:
    void followDelays();
    static uint32_t delaySamplesFor(float seconds, uint32_t ringSize);

    float appliedOuterDelay = -1.0f;
    float appliedInnerDelay = -1.0f;
    uint32_t outerDelaySamples = 2;
    uint32_t innerDelaySamples = 2;
};

} // namespace TESK
