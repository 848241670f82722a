#pragma once

#include <cstdint>
#include <utility>

namespace TESK {

// Double-precision twin of BiquadFilter, for the multiband equalisers: the same fifteen response types with
// an exact gain factor and exact Q-to-bandwidth conversion, a settable lower frequency limit, linear
// coefficient glides between retargets (interval sampleRate / updateRate + 1 unless fixed) and no
// anti-denormal offset: outputs below 1e-50 in magnitude are flushed to 0 instead.
//
// Owners write type, gainDb, frequency, q and minimumFrequency, then call calculateCoefficients. Audio
// thread for processing; no allocation, no lock. As in BiquadFilter, a design from NaN or infinite settings
// (an infinite frequency clamps) or one that would be non-finite or unstable is ignored and the previous
// targets stay; gains are designed within +-200 dB.
class DoubleBiquadFilter {
public:
    // Index of each coefficient in target, current and increment.
    static constexpr int kB0 = 0, kB1 = 1, kB2 = 2, kA1 = 3, kA2 = 4;
    // Index of each value in memory1 and memory2.
    static constexpr int kX1 = 0, kX2 = 1, kY1 = 2, kY2 = 3;

    DoubleBiquadFilter();
    virtual ~DoubleBiquadFilter() = default;

    // Designs a0 .. b2, target and active from the settings at rate (stored in sampleRate). With skipChecks
    // false, settings that make the section an identity mark it inactive and huge bandwidths fall back to
    // identity coefficients.
    void calculateCoefficients(bool skipChecks, double rate);
    void calculateCoefficients(double rate, bool skipChecks) = delete; // the other argument order

    // One retarget: new period, optional redesign, new increments towards target.
    void updateInterpolation();

    // One sample of channel 1 with the gliding coefficients (the equaliser's shelves).
    double processInterpolated(double x);

    // One sample of each channel with the target coefficients, no glide (the band-splitting sections).
    std::pair<double, double> processTarget(double x1, double x2);

    // Clears both memories and jumps current to target; the next processInterpolated retargets first.
    // increment and settled keep their values.
    void reset();

    // Magnitude in dB at atFrequency of this section's settings, designed afresh at its sampleRate.
    double magnitudeDb(double atFrequency) const;

    // Designed coefficients before normalisation; the magnitude formula reads them.
    double a0 = 0, a1 = 0, a2 = 0, b0 = 0, b1 = 0, b2 = 0;
    // Normalised b0, b1, b2, a1, a2 (over a0).
    double target[5] = {};
    // x1, x2, y1, y2 of each channel.
    double memory1[4] = {};
    double memory2[4] = {};
    bool active = true;
    // Lower limit of the design frequency, Hz.
    double minimumFrequency = 20.0;
    double current[5] = {};
    double increment[5] = {};
    // Retarget interval in samples; 0 (or less) means sampleRate / updateRate + 1.
    int32_t fixedRetargetInterval = 0;
    int32_t retargetPeriod = 64;
    int32_t retargetCountdown = 0;
    double sampleRate = 44100.0;
    double updateRate = 1000.0;
    bool redesignOnRetarget = false;
    bool settled = false;
    // Response type 1 .. 15; anything else designs an inactive identity.
    int32_t type = 1;
    double gainDb = 5.0;
    double frequency = 100.0;
    // Q; for types 10 and 11 it sets the shelf slope.
    double q = 5.0;
};

// Bandwidth in octaves of a band with quality q, exact; 0 for q = 0.
double doubleQToBandwidth(double q);

// Magnitude in dB at atFrequency of a section with these settings designed at rate (pass-through rules in
// force). The formula runs in single precision on the fast log2.
double doubleBiquadMagnitudeDb(int type, double gain, double frequency, double q, double atFrequency,
                               double rate);

// values[i] = low + (high - low) * 1.001 * (10^(3 (i - count) / count) - 0.001): three decades ending just
// below high.
void fillLogFrequenciesDouble(double* values, int count, double low, double high);

// Adds scale * 0.1 * (magnitude in dB at frequencies[i]) of a 96000 Hz design to curve[i]; nothing when the
// design is inactive or count < 1.
void addDoubleBiquadResponse(const double* frequencies, double* curve, int count, int type, double gain,
                             double frequency, double q, double scale);

} // namespace TESK
