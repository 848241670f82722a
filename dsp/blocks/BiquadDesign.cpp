/*
 * Turns the shared design terms into unnormalised second-order coefficients, starting from the
 * pass-through, which type 0, unknown types and types 13 and 14 outside their limits return
 * unchanged. Types 13 and 14 are one-pole sections on e = exp(-2π f / rate); the others are
 * two-pole sections on cs and alpha. Dividing by a0 is left to the caller.
 */
#include "dsp/blocks/BiquadDesign.h"

#include <cmath>

namespace TESK {

namespace {

constexpr double kTwoPi = 6.283185307179586;

} // namespace

BiquadCoefficients designBiquad(int32_t type, const BiquadDesignTerms& t) {
    BiquadCoefficients c;
    const double A = t.A;
    const double alpha = t.alpha;
    const double cs = t.cs;
    const double shelf = t.shelf;
    // K and L are shorthand for A + 1 and A - 1 in the shelf formulas.
    const double K = A + 1.0;
    const double L = A - 1.0;
    switch (type) {
        case 1:
        case 3:
            // Lowpass: the numerator sums to 2(1 - cs), as the denominator does, so DC passes with
            // gain 1, and b0 - b1 + b2 = 0 puts a zero at Nyquist.
            c.b0 = (1.0 - cs) / 2.0, c.b1 = 1.0 - cs, c.b2 = (1.0 - cs) / 2.0;
            c.a0 = 1.0 + alpha, c.a1 = -2.0 * cs, c.a2 = 1.0 - alpha;
            break;
        case 2:
        case 4:
            // Highpass: b0 + b1 + b2 = 0 gives a zero at DC.
            c.b0 = (1.0 + cs) / 2.0, c.b1 = -(1.0 + cs), c.b2 = (1.0 + cs) / 2.0;
            c.a0 = 1.0 + alpha, c.a1 = -2.0 * cs, c.a2 = 1.0 - alpha;
            break;
        case 5:
            c.b0 = alpha, c.b1 = 0.0, c.b2 = -alpha;
            c.a0 = 1.0 + alpha, c.a1 = -2.0 * cs, c.a2 = 1.0 - alpha;
            break;
        case 6:
            // Notch: both zeros lie on the unit circle at the design frequency.
            c.b0 = 1.0, c.b1 = -2.0 * cs, c.b2 = 1.0;
            c.a0 = 1.0 + alpha, c.a1 = -2.0 * cs, c.a2 = 1.0 - alpha;
            break;
        case 7:
            c.b0 = 1.0 + alpha * A, c.b1 = -2.0 * cs, c.b2 = 1.0 - alpha * A;
            c.a0 = 1.0 + alpha / A, c.a1 = -2.0 * cs, c.a2 = 1.0 - alpha / A;
            break;
        case 8:
        case 10:
            c.b0 = A * (K - L * cs + shelf), c.b1 = 2.0 * A * (L - K * cs), c.b2 = A * (K - L * cs - shelf);
            c.a0 = K + L * cs + shelf, c.a1 = -2.0 * (L + K * cs), c.a2 = K + L * cs - shelf;
            break;
        case 9:
        case 11:
            c.b0 = A * (K + L * cs + shelf), c.b1 = -2.0 * A * (L + K * cs), c.b2 = A * (K + L * cs - shelf);
            c.a0 = K - L * cs + shelf, c.a1 = 2.0 * (L - K * cs), c.a2 = K - L * cs - shelf;
            break;
        case 12:
            // Allpass: the numerator is the denominator reversed.
            c.b0 = 1.0 - alpha, c.b1 = -2.0 * cs, c.b2 = 1.0 + alpha;
            c.a0 = 1.0 + alpha, c.a1 = -2.0 * cs, c.a2 = 1.0 - alpha;
            break;
        case 13:
            // Written as a negation, so a NaN requested frequency still designs; at 44100 Hz
            // anything above 20947.5 Hz keeps the pass-through.
            if (!(t.requestedFrequency > 0.475 * t.rate)) {
                const double e = std::exp(-kTwoPi * t.designFrequency / t.rate);
                c.b0 = 1.0 - e, c.b1 = 0.0, c.b2 = 0.0;
                c.a0 = 1.0, c.a1 = -e, c.a2 = 0.0;
            }
            break;
        case 14:
            // Likewise a requested 15 Hz or less keeps the pass-through.
            if (!(t.requestedFrequency <= 15.0)) {
                const double e = std::exp(-kTwoPi * t.designFrequency / t.rate);
                c.b0 = (1.0 + e) / 2.0, c.b1 = -(1.0 + e) / 2.0, c.b2 = 0.0;
                c.a0 = 1.0, c.a1 = -e, c.a2 = 0.0;
            }
            break;
        case 15: {
            const double G = t.outputGain;
            // Type 7 with the feed-forward side scaled by outputGain.
            c.b0 = G * (1.0 + alpha * A), c.b1 = -2.0 * cs * G, c.b2 = G * (1.0 - alpha * A);
            c.a0 = 1.0 + alpha / A, c.a1 = -2.0 * cs, c.a2 = 1.0 - alpha / A;
            break;
        }
        default: // 0 and unknown types: pass-through
            break;
    }
    return c;
}

} // namespace TESK
