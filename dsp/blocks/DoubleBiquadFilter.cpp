/*
 * Designs and runs a double-precision second-order section. calculateCoefficients turns type,
 * gain, frequency and q into unnormalised a/b coefficients and normalised targets, and rejects
 * non-finite or unstable results. processInterpolated glides current towards target, with
 * updateInterpolation recomputing the step every retargetPeriod samples, while processTarget runs
 * two channels on target directly. The free functions evaluate throwaway designs for curves.
 */
#include "dsp/blocks/DoubleBiquadFilter.h"

#include "dsp/blocks/BiquadDesign.h"
#include "engine/script/FastMath.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace TESK {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kMaxDesignGainDb = 200.0;

bool isShelfOrPeak(int32_t type) {
    return (type >= 7 && type <= 11) || type == 15;
}

int32_t intervalFrom(double samples) {
    if (!(samples >= 1.0)) return 1;
    if (samples > 1073741824.0) return 1073741824;
    return static_cast<int32_t>(samples);
}

double runSection(const double* c, double* m, double x) {
    double y = c[DoubleBiquadFilter::kB0] * x + c[DoubleBiquadFilter::kB1] * m[DoubleBiquadFilter::kX1] +
               c[DoubleBiquadFilter::kB2] * m[DoubleBiquadFilter::kX2] -
               (c[DoubleBiquadFilter::kA1] * m[DoubleBiquadFilter::kY1] +
                c[DoubleBiquadFilter::kA2] * m[DoubleBiquadFilter::kY2]);
    // Any output inside +-1e-50 becomes exactly 0, so silence decays to zero instead of lingering
    // in subnormals.
    if (y > -1e-50 && y < 1e-50) y = 0.0; // no offset here: flush what would turn denormal
    m[DoubleBiquadFilter::kX2] = m[DoubleBiquadFilter::kX1];
    m[DoubleBiquadFilter::kX1] = x;
    m[DoubleBiquadFilter::kY2] = m[DoubleBiquadFilter::kY1];
    m[DoubleBiquadFilter::kY1] = y;
    return y;
}

// 10 log10(N / D) of the design's squared magnitude at phi = sin^2(pi f / rate), in single precision.
double designedMagnitudeDb(const DoubleBiquadFilter& s, double phi) {
    // Everything is cast to float before the formula, so the curve carries single-precision
    // rounding on top of the fast log2 error.
    const float p = static_cast<float>(phi);
    const float b0 = static_cast<float>(s.b0), b1 = static_cast<float>(s.b1), b2 = static_cast<float>(s.b2);
    const float a0 = static_cast<float>(s.a0), a1 = static_cast<float>(s.a1), a2 = static_cast<float>(s.a2);
    const float n = (b0 + b1 + b2) * (b0 + b1 + b2) - 4.0f * p * (b0 * b1 + 4.0f * b0 * b2 + b1 * b2) +
                    16.0f * b0 * b2 * p * p;
    const float d = (a0 + a1 + a2) * (a0 + a1 + a2) - 4.0f * p * (a0 * a1 + 4.0f * a0 * a2 + a1 * a2) +
                    16.0f * a0 * a2 * p * p;
    return 3.0103002f * (fastLog2(n) - fastLog2(d));
}

} // namespace

DoubleBiquadFilter::DoubleBiquadFilter() {
    calculateCoefficients(false, 44100.0);
}

void DoubleBiquadFilter::calculateCoefficients(bool skipChecks, double rate) {
    // A rejected rate returns before sampleRate changes, but a rejected setting returns after it,
    // so sampleRate can move while the targets stay.
    if (!(rate > 0.0) || !std::isfinite(rate)) return;
    sampleRate = rate;
    if (std::isnan(frequency) || !std::isfinite(gainDb) || !std::isfinite(q) || std::isnan(minimumFrequency))
        return;

    BiquadCoefficients design; // pass-through unless a type designs
    bool designActive = false;
    if (type >= 1 && type <= 15) {
        designActive = true;
        // The Nyquist-minus-100 limit applies first and minimumFrequency last, so the lower limit
        // wins when they cross; at 44100 Hz a frequency of 30000 or infinity becomes 21950.
        const double f = std::max(std::min(frequency, rate / 2.0 - 100.0), minimumFrequency);
        const double gain = std::clamp(gainDb, -kMaxDesignGainDb, kMaxDesignGainDb);
        // A is 10^(gain/40), the square root of the linear gain; 6 dB gives about 1.41.
        const double A = std::pow(10.0, 0.025 * gain);
        const double w = 2.0 * kPi * f / rate;
        const double s = std::sin(w);
        const double c = std::cos(w);
        const double bw = (type == 1 || type == 2) ? 1.899968626952992 : doubleQToBandwidth(q);

        double alpha;
        if (type == 1 || type == 2) {
            alpha = 0.7462686567164178 * s;
        } else if (type == 3 || type == 4) {
            alpha = s / (2.0 * q);
        } else if (type == 10 || type == 11) {
            double u = static_cast<float>(std::fabs(A * A - 1.0) /
                                          ((A * A + 1.0) * (s / w) * q * 0.08304820237218406));
            // The negated test also catches NaN. At 0 dB, A is 1 and u comes out 0, so it is
            // lifted to 0.001 and the radicand becomes 0.002.
            if (!(u >= 0.001)) u = 0.001;
            // Steep slopes at high gains push the radicand below 0; the limit there is alpha = 0.
            const double radicand = (u - 1.0) * (A + 1.0 / A) + 2.0;
            alpha = 0.5 * s * std::sqrt(std::max(radicand, 0.0));
        } else {
            alpha = s * std::sinh(0.34657359027997264 * bw * w / s);
        }
        const double shelfTerm = (type == 10 || type == 11) ? 2.0 * std::sqrt(A) : std::sqrt(2.0 * A);

        // Unless checks are skipped, an alpha above 1000 falls back to type 0; with checks
        // skipped, the requested type is designed whatever alpha is.
        int32_t designType = (skipChecks || alpha <= 1000.0) ? type : 0;
        if (!skipChecks) {
            if (designType == 0) designActive = false;
            if (gain == 0.0 && isShelfOrPeak(designType)) designActive = false;
            if (bw == 0.0 && (designType == 7 || designType == 15)) designActive = false;
        }

        const double shelf = (designType == 10 || designType == 11) ? shelfTerm * alpha : shelfTerm * s;
        // Type 15 scales its output by 10^(-gain/20), about 0.5 at 6 dB.
        const double outputGain = designType == 15 ? std::pow(10.0, -0.05 * gain) : 1.0;
        design = designBiquad(designType, {A, alpha, c, shelf, f, frequency, rate, outputGain});
    }

    const double normalised[5] = {design.b0 / design.a0, design.b1 / design.a0, design.b2 / design.a0,
                                  design.a1 / design.a0, design.a2 / design.a0};
    for (double v : normalised) {
        // A zero a0, for instance, makes these non-finite and leaves the previous design in place.
        if (!std::isfinite(v)) return;
    }
    // Stability triangle: |a2| <= 1 and |a1| <= 1 + a2, so a1 = -1.9 with a2 = 0.95 passes. The
    // coefficients, the targets and active change only past this point, and all together.
    if (std::fabs(normalised[kA2]) > 1.0 || std::fabs(normalised[kA1]) > 1.0 + normalised[kA2]) return;

    a0 = design.a0, a1 = design.a1, a2 = design.a2, b0 = design.b0, b1 = design.b1, b2 = design.b2;
    std::copy(std::begin(normalised), std::end(normalised), std::begin(target));
    active = designActive;
}

void DoubleBiquadFilter::updateInterpolation() {
    retargetPeriod =
        fixedRetargetInterval > 0 ? fixedRetargetInterval : intervalFrom(sampleRate / updateRate + 1.0);
    // The redesign runs with checks off and before the increments, so the increments aim at the
    // fresh targets.
    if (redesignOnRetarget) calculateCoefficients(true, sampleRate);
    bool allZero = true;
    for (int i = 0; i < 5; ++i) {
        increment[i] = (target[i] - current[i]) / retargetPeriod;
        if (target[i] + increment[i] == target[i]) increment[i] = 0.0;
        allZero = allZero && increment[i] == 0.0;
    }
    // When settled is true, processInterpolated skips the five additions until the next retarget.
    settled = allZero;
}

double DoubleBiquadFilter::processInterpolated(double x) {
    const int32_t countdown = retargetCountdown;
    // After reset the countdown is 0, so the first sample retargets. After that, a period p means
    // p - 1 decrements between retargets, which gives one retarget every p samples.
    if (countdown <= 1) {
        updateInterpolation();
        retargetCountdown = retargetPeriod;
    } else {
        retargetCountdown = countdown - 1;
    }
    const double y = runSection(current, memory1, x);
    if (!settled) {
        for (int i = 0; i < 5; ++i) current[i] += increment[i];
    }
    return y;
}

std::pair<double, double> DoubleBiquadFilter::processTarget(double x1, double x2) {
    // Both channels use target and never consult active, so an inactive design still runs through
    // the recursion here.
    const double y1 = runSection(target, memory1, x1);
    const double y2 = runSection(target, memory2, x2);
    return {y1, y2};
}

void DoubleBiquadFilter::reset() {
    std::fill(std::begin(memory1), std::end(memory1), 0.0);
    std::fill(std::begin(memory2), std::end(memory2), 0.0);
    std::copy(std::begin(target), std::end(target), std::begin(current));
    retargetCountdown = 0;
}

double DoubleBiquadFilter::magnitudeDb(double atFrequency) const {
    return doubleBiquadMagnitudeDb(type, gainDb, frequency, q, atFrequency, sampleRate);
}

double doubleQToBandwidth(double q) {
    if (q == 0.0) return 0.0;
    const double x = (1.0 + 2.0 * q * q) / (2.0 * q * q);
    // x is at least 1 for any nonzero q, which keeps the square root real; q = 1 gives x = 1.5 and
    // about 1.39 octaves.
    return std::log(x + std::sqrt(x * x - 1.0)) * 1.4426950408889634;
}

double doubleBiquadMagnitudeDb(int type, double gain, double frequency, double q, double atFrequency,
                               double rate) {
    DoubleBiquadFilter section;
    section.type = type;
    section.gainDb = gain;
    section.frequency = frequency;
    section.q = q;
    section.calculateCoefficients(false, rate);
    const double s = std::sin(kPi * atFrequency / rate);
    return designedMagnitudeDb(section, s * s);
}

void fillLogFrequenciesDouble(double* values, int count, double low, double high) {
    for (int i = 0; i < count; ++i) {
        // At i = 0 the power is 10^-3, so the bracket vanishes and values[0] is low; a count of 0
        // or less writes nothing.
        values[i] = low + (high - low) * 1.001 * (std::pow(10.0, 3.0 * (i - count) / count) - 0.001);
    }
}

void addDoubleBiquadResponse(const double* frequencies, double* curve, int count, int type, double gain,
                             double frequency, double q, double scale) {
    DoubleBiquadFilter section;
    section.type = type;
    section.gainDb = gain;
    section.frequency = frequency;
    section.q = q;
    // The rate is fixed at 96000 Hz here, whereas magnitudeDb designs at the section's own
    // sampleRate.
    section.calculateCoefficients(false, 96000.0);
    if (!section.active || count < 1) return;
    for (int i = 0; i < count; ++i) {
        const double s = std::sin(frequencies[i] * kPi / 96000.0);
        curve[i] += designedMagnitudeDb(section, s * s) * scale * 0.1;
    }
}

} // namespace TESK
