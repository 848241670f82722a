#pragma once

#include <cstdint>

namespace TESK {

// A peaking band with gain compensation followed by a one-pole low-pass, in double precision, for settings
// that move while audio runs (the sample voices' band filter, the reverb cores' damping). The owner writes
// the public settings at any time; every `interval` samples the filter redesigns and moves each coefficient
// towards its new value in equal per-sample steps, so no step in a setting is audible. Setting fadeOut makes
// the next ramped redesign take every coefficient to 0 over fadeTime seconds.
//
// The peaking band is scaled by 10^(-gainDb * compensation / 20) * outputGain: with compensation 1 the band
// peaks at 0 dB and the rest of the spectrum drops by gainDb. lowpassPosition 0 .. 1 moves the low-pass
// cutoff from 22050 Hz down towards the band frequency (no low-pass while the cutoff is at or above 20000 Hz
// or half the rate).
//
// Audio thread for processing; the owner's thread for settings. No allocation, no lock. Settings that are
// NaN or infinite (an infinite frequency clamps) make a redesign hold the coefficients where they are
// until they are usable again, so NaN never reaches the filter state.
class DynamicFilter {
public:
    // Index of each coefficient in coefficients and increments.
    static constexpr int kB0 = 0, kB1 = 1, kB2 = 2, kA1 = 3, kA2 = 4;
    // Index of each value in leftState and rightState.
    static constexpr int kX1 = 0, kX2 = 1, kY1 = 2, kY2 = 3;

    // The defaults below, designed at once; the first processed sample designs again without a ramp.
    DynamicFilter();
    virtual ~DynamicFilter() = default;

    // Designs from the settings. immediate installs the coefficients at once (increments 0); otherwise the
    // increments carry the current coefficients to the new ones in `interval` samples (to 0 in fadeTime
    // seconds while fadeOut is set). Sets interval and active.
    void design(bool immediate);

    // One sample through the left state.
    float processMono(float x);
    // One sample pair in place, shared coefficients, separate states.
    void processStereo(float& left, float& right);

    float gainDb = 5.0f;       // peak gain, dB
    float frequency = 100.0f;  // band centre, Hz
    float q = 5.0f;            // band quality
    float rate = 44100.0f;     // sample rate, Hz
    float compensation = 1.0f; // share of the peak gain taken back from the whole response
    // 0 .. 1; clamped and written back by each design.
    float lowpassPosition = 0.0f;
    float outputGain = 1.0f; // linear
    // Samples between redesigns; below 1 means rate * 0.001 + 1.
    int32_t rampLength = -1;
    bool fadeOut = false;
    // False when the design leaves the signal unchanged.
    bool active = true;
    // Current peaking coefficients b0, b1, b2, a1, a2 (a0 = 1) and their per-sample steps.
    double coefficients[5] = {};
    double increments[5] = {};
    // x1, x2, y1, y2 per channel.
    double leftState[4] = {};
    double rightState[4] = {};
    // Ramp length in use, samples.
    int32_t interval = 64;
    // Samples until the next redesign; the owner may write -1 to redesign on the next sample without a ramp.
    int32_t countdown = -1;
    // Last output of each channel's one-pole stage.
    double lowpassState[2] = {};
    // One-pole stage z = c0 * y - c1 * z_prev; (1, 0) passes through.
    double c0 = 1.0, c1 = 0.0;
    double c0Increment = 0.0, c1Increment = 0.0;
    // Added to every input; its sign flips at each redesign.
    double offset = 1.0e-18;
    float fadeTime = 0.1f; // seconds

private:
    // The countdown step shared by both processing forms.
    void stepDesign();
    // Freezes the coefficients where they are.
    void holdCoefficients();
};

} // namespace TESK
