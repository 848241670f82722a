/*
 * Draws editor response curves by designing a throwaway BiquadFilter at 96000 Hz and evaluating
 * the closed-form squared magnitude of its unnormalised coefficients; designAt96k feeds both the
 * single-point query and the curve accumulation, so both follow the same pass-through rules.
 */
#include "dsp/blocks/BiquadResponse.h"

#include "dsp/blocks/BiquadFilter.h"
#include "engine/script/FastMath.h"

#include <cmath>

namespace TESK {

namespace {

constexpr double kResponseRate = 96000.0;

// Settings the design rejects, such as a NaN frequency, leave the constructor's own default design
// in the returned filter.
BiquadFilter designAt96k(int type, float gainDb, float frequency, float q) {
    BiquadFilter filter;
    filter.type = type;
    filter.gainDb = gainDb;
    filter.frequency = frequency;
    filter.q = q;
    filter.calculateCoefficients(false, kResponseRate);
    return filter;
}

} // namespace

float designedMagnitudeDb(const BiquadFilter& f, double atFrequency) {
    const double s = std::sin(atFrequency * 3.2724923474893676e-05); // pi * f / 96000
    // At 0 Hz phi is 0, and n and d reduce to the squared coefficient sums, which give the DC
    // gain.
    const double phi = s * s;
    const double n = (f.b0 + f.b1 + f.b2) * (f.b0 + f.b1 + f.b2) -
                     4.0 * phi * ((4.0 * f.b0 + f.b1) * f.b2 + f.b1 * f.b0) + 16.0 * f.b0 * f.b2 * phi * phi;
    const double d = (f.a0 + f.a1 + f.a2) * (f.a0 + f.a1 + f.a2) -
                     4.0 * phi * ((4.0 * f.a0 + f.a1) * f.a2 + f.a1 * f.a0) + 16.0 * f.a0 * f.a2 * phi * phi;
    // 3.0103 times log2 of a power ratio equals 10 log10 of it.
    return 3.0103002f * (fastLog2(static_cast<float>(n)) - fastLog2(static_cast<float>(d)));
}

float biquadMagnitudeDb(int type, float gainDb, float frequency, float q, double atFrequency) {
    return designedMagnitudeDb(designAt96k(type, gainDb, frequency, q), atFrequency);
}

void fillLogFrequencies(float* values, int count, float lo, float hi) {
    const double step = 3.0 / count;
    for (int i = 0; i < count; ++i) {
        // Exponents run from -3 up to -3/count, so the last point stays below hi; with count 3
        // they are -3, -2 and -1.
        const float exponent = static_cast<float>(step * (i - count));
        values[i] = lo + (hi - lo) * 1.001f * (fastPow2(exponent * 3.321928f) - 0.001f);
    }
}

void addBiquadResponse(const float* frequencies, float* curve, int count, int type, double gainDb,
                       double frequency, double q, double scale) {
    const BiquadFilter filter =
        designAt96k(type, static_cast<float>(gainDb), static_cast<float>(frequency), static_cast<float>(q));
    if (!filter.active || count < 1) return;
    for (int i = 0; i < count; ++i) {
        curve[i] += static_cast<float>(0.1 * scale * designedMagnitudeDb(filter, frequencies[i]));
    }
}

} // namespace TESK
