/*
 * Provides forward and inverse discrete Fourier transforms on arrays kept as separate magnitude
 * and phase floats. The polar entry points convert to rectangular values, transform, then convert
 * back in place. The direct DFT accumulates in doubles for any n. The FFT path works on
 * interleaved floats, and its entry points do nothing unless n is a power of two. The real-input
 * forms supply zero phases and keep only the magnitudes.
 */
#include "dsp/blocks/FourierTransforms.h"

#include "engine/script/FastMath.h"

#include <cmath>
#include <utility>
#include <vector>

namespace TESK {

namespace {

constexpr double kTwoPi = 6.283185307179586;

float magnitudeOf(float squared) {
    // Computes the square root as 2^(0.5 * log2 s) through the fast approximations. Zero, negative
    // and NaN inputs all give 0.
    return squared > 0.0f ? fastPow2(0.5f * fastLog2(squared)) : 0.0f;
}

bool isPowerOfTwo(int n) {
    // n & (n - 1) clears the lowest set bit. For example, 8 & 7 = 0, while 6 & 5 = 4.
    return n > 0 && (n & (n - 1)) == 0;
}

void fftPolar(float* magnitudes, float* phases, int n, bool inverse) {
    if (!isPowerOfTwo(n)) return;
    // Values are stored as interleaved (re, im) pairs, which is the layout fftComplex expects.
    std::vector<float> data(2 * static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        data[2 * k] = std::cos(phases[k]) * magnitudes[k];
        data[2 * k + 1] = std::sin(phases[k]) * magnitudes[k];
    }
    fftComplex(data.data(), n, inverse ? 1 : -1);
    if (inverse) {
        // fftComplex's inverse is unscaled, so the 1/n factor is applied here.
        const double scale = 1.0 / n;
        for (float& v : data) v = static_cast<float>(v * scale);
    }
    for (int k = 0; k < n; ++k) {
        const float re = data[2 * k];
        const float im = data[2 * k + 1];
        magnitudes[k] = magnitudeOf(re * re + im * im);
        phases[k] = std::atan2(im, re);
    }
}

} // namespace

void dftPolar(float* magnitudes, float* phases, int n, bool inverse) {
    if (n <= 0) return;
    const size_t size = static_cast<size_t>(n);
    std::vector<double> re(size), im(size), outRe(size), outIm(size);
    for (size_t k = 0; k < size; ++k) {
        re[k] = std::cos(static_cast<double>(phases[k])) * magnitudes[k];
        im[k] = std::sin(static_cast<double>(phases[k])) * magnitudes[k];
    }
    const double sign = inverse ? 1.0 : -1.0;
    const double scale = inverse ? 1.0 / n : 1.0;
    // Each angle is built as k * (j * step). For n = 4, j = 1 and k = 3 going forward, that is 3 *
    // (-pi / 2).
    const double step = kTwoPi / n * sign;
    for (size_t j = 0; j < size; ++j) {
        double sumRe = 0.0, sumIm = 0.0;
        for (size_t k = 0; k < size; ++k) {
            const double theta = static_cast<double>(k) * (static_cast<double>(j) * step);
            const double c = std::cos(theta), s = std::sin(theta);
            sumRe += c * re[k] - s * im[k];
            sumIm += s * re[k] + c * im[k];
        }
        outRe[j] = sumRe * scale;
        outIm[j] = sumIm * scale;
    }
    for (size_t j = 0; j < size; ++j) {
        if (inverse) {
            // The imaginary part of the inverse is dropped, so only a real-valued result survives.
            magnitudes[j] = static_cast<float>(outRe[j]);
            phases[j] = 0.0f;
        } else {
            magnitudes[j] = magnitudeOf(static_cast<float>(outRe[j] * outRe[j] + outIm[j] * outIm[j]));
            phases[j] = static_cast<float>(std::atan2(outIm[j], outRe[j]));
        }
    }
}

void dftPolarForward(float* magnitudes, float* phases, int n) {
    dftPolar(magnitudes, phases, n, false);
}

void dftPolarInverse(float* magnitudes, float* phases, int n) {
    dftPolar(magnitudes, phases, n, true);
}

void dftRealForward(float* values, int n) {
    if (n <= 0) return;
    // Zero phases make each magnitude a real input value.
    std::vector<float> phases(static_cast<size_t>(n), 0.0f);
    dftPolar(values, phases.data(), n, false);
}

void fftComplex(float* data, int n, int sign) {
    if (!isPowerOfTwo(n)) return;
    // Indices below count floats from 1, over 2n floats, as the classic in-place formulation does.
    const auto d = [data](long i) -> float& { return data[i - 1]; };
    const long floats = 2L * n;
    long j = 1;
    // This loop is the bit-reversal permutation: j follows the bit-reversed position of i in float
    // units. Swapping only when j > i exchanges each pair once. For n = 4, floats 3 and 5 (complex
    // 1 and 2) swap.
    for (long i = 1; i < floats; i += 2) {
        if (j > i) {
            std::swap(d(j), d(i));
            std::swap(d(j + 1), d(i + 1));
        }
        long m = n;
        while (m >= 2 && j > m) {
            j -= m;
            m >>= 1;
        }
        j += m;
    }
    // The butterfly passes run with span, the half-block length in floats, doubling 2, 4, 8 and so
    // on up to 2n.
    for (long span = 2; span < floats; span <<= 1) {
        const long step = span << 1;
        const double theta = sign * (kTwoPi / static_cast<double>(span));
        const double halfSine = std::sin(0.5 * theta);
        // wpr = cos(theta) - 1 and wpi = sin(theta), so each update of (wr, wi) rotates the
        // twiddle by theta without calling cos or sin per step.
        const double wpr = -2.0 * halfSine * halfSine;
        const double wpi = std::sin(theta);
        double wr = 1.0, wi = 0.0;
        for (long m = 1; m < span; m += 2) {
            for (long i = m; i <= floats; i += step) {
                const long k = i + span;
                // The butterfly multiplies the upper element by the twiddle, subtracts the product
                // to form the upper output, and adds it to form the lower output.
                const float tr = static_cast<float>(wr * d(k) - wi * d(k + 1));
                const float ti = static_cast<float>(wr * d(k + 1) + wi * d(k));
                d(k) = d(i) - tr;
                d(k + 1) = d(i + 1) - ti;
                d(i) += tr;
                d(i + 1) += ti;
            }
            const double previous = wr;
            wr = wr + wr * wpr - wi * wpi;
            wi = wi + wi * wpr + previous * wpi;
        }
    }
}

void fftPolarForward(float* magnitudes, float* phases, int n) {
    fftPolar(magnitudes, phases, n, false);
}

void fftPolarInverse(float* magnitudes, float* phases, int n) {
    fftPolar(magnitudes, phases, n, true);
}

void fftRealForward(float* values, int n) {
    if (!isPowerOfTwo(n)) return;
    std::vector<float> phases(static_cast<size_t>(n), 0.0f);
    fftPolarForward(values, phases.data(), n);
}

} // namespace TESK
