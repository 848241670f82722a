#pragma once

#include <cstdint>

namespace TESK {

// One half of a fourth-order Linkwitz-Riley crossover (two cascaded Butterworth sections, bilinear transform
// pre-warped at the crossover): a low-pass and a high-pass at the same frequency sum to an allpass. Stereo,
// double precision, one sample at a time.
//
// Owners write mode (rounded: 0 low-pass, anything else high-pass) and frequency at any time; the filter
// redesigns by itself when mode, frequency or sampleRate differ from its last design. The design clamps
// frequency into [10, sampleRate / 2 - 10] Hz and writes the clamped value back into the field, so a bound
// value outside the range is redesigned only once. A NaN frequency keeps the last design's frequency; a rate
// too low for the range keeps the last coefficients.
//
// Audio thread; no allocation, no lock.
class LinkwitzRiley4 {
public:
    // Designs a 10 Hz low-pass at 44100 Hz with clear histories.
    LinkwitzRiley4();

    // Clears the histories; the design and the offset's sign stay.
    virtual void reset();
    virtual void setSampleRate(float rate);
    virtual void processSample(float* outL, float* outR, float inL, float inR);
    // Always false.
    virtual bool queryFlag();
    virtual ~LinkwitzRiley4() = default;

    // Designs now from mode, frequency and sampleRate (processSample does it when they changed).
    void design();

    // x[n-1] .. x[n-4] and y[n-1] .. y[n-4], [age][channel]; inputs without the offset.
    double inputHistory[4][2] = {};
    double outputHistory[4][2] = {};
    float designedFrequency = -1.0f;
    float designedMode = -1.0f;
    float designedRate = 0.0f;
    // a0 .. a4 and b1 .. b4 of y = sum a_i x[n-i] - sum b_i y[n-i].
    double feedForward[5] = {};
    double feedBack[4] = {};
    float sampleRate = 44100.0f;
    int32_t sampleCounter = 0;
    double denormalOffset = 1.0e-18;
    float mode = 0.0f;
    float frequency = 10.0f; // Hz
};

} // namespace TESK
