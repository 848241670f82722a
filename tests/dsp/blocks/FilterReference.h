#pragma once

// Independent references for the filter tests: textbook second-order designs evaluated with exact library
// maths in double precision, the frequency response of coefficient sets, and the response of a measured
// impulse response by direct summation. Nothing here uses the engine's fast approximations.

#include <cmath>
#include <complex>
#include <vector>

namespace TESK::test {

constexpr double kPi = 3.141592653589793238;

struct Coefficients {
    double b0, b1, b2, a0, a1, a2;
};

// H(e^jw) of a second-order section, w in radians per sample.
inline std::complex<double> responseOf(const Coefficients& c, double w) {
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    return (c.b0 + c.b1 * z1 + c.b2 * z2) / (c.a0 + c.a1 * z1 + c.a2 * z2);
}

// sum h[n] e^(-jwn) of a recorded impulse response.
inline std::complex<double> responseOf(const std::vector<double>& h, double w) {
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < h.size(); ++n) sum += h[n] * std::polar(1.0, -w * static_cast<double>(n));
    return sum;
}

inline double toDb(double magnitude) {
    return 20.0 * std::log10(magnitude);
}

// Bandwidth in octaves of a band of quality q (from 1/q = 2 sinh(ln 2 / 2 * bw)).
inline double octavesForQ(double q) {
    return 2.0 * std::asinh(1.0 / (2.0 * q)) / std::log(2.0);
}

// The cookbook designs, selected by the engine's type numbers. Types 1 and 2 use a fixed Q of 0.67; types 8
// and 9 a shelf slope of 1; for types 10 and 11 the caller passes the shelf slope directly. Types 13 and 14
// are the one-pole low-pass (1 - p) / (1 - p z^-1) and high-pass (1 + p)/2 (1 - z^-1) / (1 - p z^-1).
inline Coefficients textbookDesign(int type, double gainDb, double f, double q, double rate,
                                   double slope = 1.0) {
    const double A = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * kPi * f / rate;
    const double s = std::sin(w), c = std::cos(w);
    const double qAlpha = s / (2.0 * q);
    const double bwAlpha = s * std::sinh(std::log(2.0) / 2.0 * octavesForQ(q) * w / s);
    switch (type) {
        case 1: {
            const double a = s / (2.0 * 0.67);
            return {(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + a, -2 * c, 1 - a};
        }
        case 2: {
            const double a = s / (2.0 * 0.67);
            return {(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + a, -2 * c, 1 - a};
        }
        case 3:
            return {(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + qAlpha, -2 * c, 1 - qAlpha};
        case 4:
            return {(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + qAlpha, -2 * c, 1 - qAlpha};
        case 5:
            return {bwAlpha, 0, -bwAlpha, 1 + bwAlpha, -2 * c, 1 - bwAlpha};
        case 6:
            return {1, -2 * c, 1, 1 + bwAlpha, -2 * c, 1 - bwAlpha};
        case 7:
            return {1 + bwAlpha * A, -2 * c, 1 - bwAlpha * A, 1 + bwAlpha / A, -2 * c, 1 - bwAlpha / A};
        case 8:
        case 10: {
            const double S = type == 8 ? 1.0 : slope;
            const double a = s / 2 * std::sqrt((A + 1 / A) * (1 / S - 1) + 2);
            const double r = 2 * std::sqrt(A) * a;
            return {A * ((A + 1) - (A - 1) * c + r), 2 * A * ((A - 1) - (A + 1) * c),
                    A * ((A + 1) - (A - 1) * c - r), (A + 1) + (A - 1) * c + r,
                    -2 * ((A - 1) + (A + 1) * c),    (A + 1) + (A - 1) * c - r};
        }
        case 9:
        case 11: {
            const double S = type == 9 ? 1.0 : slope;
            const double a = s / 2 * std::sqrt((A + 1 / A) * (1 / S - 1) + 2);
            const double r = 2 * std::sqrt(A) * a;
            return {A * ((A + 1) + (A - 1) * c + r), -2 * A * ((A - 1) + (A + 1) * c),
                    A * ((A + 1) + (A - 1) * c - r), (A + 1) - (A - 1) * c + r,
                    2 * ((A - 1) - (A + 1) * c),     (A + 1) - (A - 1) * c - r};
        }
        case 12:
            return {1 - bwAlpha, -2 * c, 1 + bwAlpha, 1 + bwAlpha, -2 * c, 1 - bwAlpha};
        case 13: {
            const double p = std::exp(-w);
            return {1 - p, 0, 0, 1, -p, 0};
        }
        case 14: {
            const double p = std::exp(-w);
            return {(1 + p) / 2, -(1 + p) / 2, 0, 1, -p, 0};
        }
        case 15: {
            const double g = std::pow(10.0, -gainDb / 20.0);
            return {g * (1 + bwAlpha * A), g * -2 * c, g * (1 - bwAlpha * A),
                    1 + bwAlpha / A,       -2 * c,     1 - bwAlpha / A};
        }
        default:
            return {1, 0, 0, 1, 0, 0};
    }
}

// The shelf slope the engine's types 10 and 11 derive from q: q scales the slope in dB per octave relative
// to the gain, corrected for the frequency warping at the shelf frequency.
inline double shelfSlopeForQ(double gainDb, double f, double q, double rate) {
    const double A = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * kPi * f / rate;
    return (std::sin(w) / w) * (std::log2(10.0) / 40.0) * q * (A * A + 1) / std::fabs(A * A - 1);
}

// Fourth-order Linkwitz-Riley halves (squared second-order Butterworth) through the bilinear transform
// pre-warped at fc, evaluated at w radians per sample.
inline std::complex<double> linkwitzRiley4Response(bool lowpass, double fc, double rate, double w) {
    const double wc = 2.0 * kPi * fc;
    const double k = wc / std::tan(kPi * fc / rate);
    const std::complex<double> s(0.0, k * std::tan(w / 2.0)); // analogue frequency the bilinear map gives w
    const std::complex<double> butterworth = s * s + std::sqrt(2.0) * wc * s + wc * wc;
    const std::complex<double> numerator = lowpass ? std::complex<double>(wc * wc) : s * s;
    const std::complex<double> half = numerator / butterworth;
    return half * half;
}

// Second-order Linkwitz-Riley halves (squared first-order Butterworth), same transform.
inline std::complex<double> linkwitzRiley2Response(bool lowpass, double fc, double rate, double w) {
    const double wc = 2.0 * kPi * fc;
    const double k = wc / std::tan(kPi * fc / rate);
    const std::complex<double> s(0.0, k * std::tan(w / 2.0));
    const std::complex<double> half = (lowpass ? std::complex<double>(wc) : s) / (s + wc);
    return half * half;
}

} // namespace TESK::test
