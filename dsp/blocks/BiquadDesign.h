#pragma once

#include <cstdint>

namespace TESK {

// The coefficients of a second-order section before normalisation: b the feed-forward side, a the feedback
// side. The defaults are the pass-through.
struct BiquadCoefficients {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;
};

// What the fifteen response types are built from. Each filter works these out in its own precision
// (BiquadFilter on the fast approximations, DoubleBiquadFilter exactly), so only the formulas are shared.
struct BiquadDesignTerms {
    double A = 1.0;                // amplitude, 10^(gain dB / 40)
    double alpha = 0.0;            // bandwidth term
    double cs = 1.0;               // cosine of the design frequency in radians per sample
    double shelf = 0.0;            // the shelf term of types 8 to 11
    double designFrequency = 0.0;  // Hz, within the filter's limits
    double requestedFrequency = 0; // Hz as set: the one-pole types 13 and 14 pass through beyond their limits
    double rate = 44100.0;         // Hz
    double outputGain = 1.0;       // linear gain of type 15, 10^(-gain dB / 20)
};

// The coefficients of response type 1 .. 15 (pass-through for any other type). Any thread; no state.
BiquadCoefficients designBiquad(int32_t type, const BiquadDesignTerms& terms);

} // namespace TESK
