#pragma once

#include <cstdint>

namespace TESK {

// One half of a second-order Linkwitz-Riley crossover (two cascaded first-order Butterworth sections,
// bilinear transform pre-warped at the crossover), in transposed direct form II. The two halves at one
// frequency are in antiphase at the crossover: low-pass minus high-pass is the allpass. Stereo, double
// precision.
//
// Owners write mode (exactly 0: low-pass, anything else: high-pass) and frequency; the filter redesigns when
// mode, frequency or sampleRate differ from its last design. Unlike LinkwitzRiley4 it clamps a copy of the
// frequency into [10, sampleRate / 2 - 10] Hz and leaves the field alone. A NaN frequency or an unusably low
// rate keeps the last design.
//
// Audio thread; no allocation, no lock.
class LinkwitzRiley2 {
public:
    // Designs a 10 Hz low-pass at 44100 Hz with clear state.
    LinkwitzRiley2();

    // Clears the state variables; the design and the offset's sign stay.
    virtual void reset();
    virtual void setSampleRate(float rate);
    virtual void processSample(float* outL, float* outR, float inL, float inR);
    // Always false.
    virtual bool queryFlag();
    virtual ~LinkwitzRiley2() = default;

    // Designs now from mode, frequency and sampleRate.
    void design();

    // The two state variables, [channel].
    double state1[2] = {};
    double state2[2] = {};
    float designedFrequency = -1.0f; // unclamped
    float designedMode = -1.0f;
    float designedRate = 0.0f;
    // a0, a1, a2 and b1, b2.
    double feedForward[3] = {};
    double feedBack[2] = {};
    float sampleRate = 44100.0f;
    int32_t sampleCounter = 0;
    double denormalOffset = 1.0e-18;
    float mode = 0.0f;
    float frequency = 10.0f; // Hz
};

} // namespace TESK
