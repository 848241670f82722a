#include "dsp/blocks/FourierTransforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace TESK {
namespace {

constexpr double kPi = 3.141592653589793238;

// X_j = sum x_k e^(sign 2 pi i jk / n), by direct summation in double precision.
std::vector<std::complex<double>> plainDft(const std::vector<std::complex<double>>& x, int sign) {
    const size_t n = x.size();
    std::vector<std::complex<double>> out(n);
    for (size_t j = 0; j < n; ++j) {
        for (size_t k = 0; k < n; ++k) {
            out[j] += x[k] * std::polar(1.0, sign * 2.0 * kPi * static_cast<double>((j * k) % n) / n);
        }
    }
    return out;
}

TEST(FourierTransforms, FftEqualsAPlainDftOnRandomData) {
    const unsigned seed = 20240611;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int n = 1; n <= 1024; n *= 2) {
        for (int sign : {-1, 1}) {
            std::vector<float> data(2 * static_cast<size_t>(n));
            std::vector<std::complex<double>> x(static_cast<size_t>(n));
            for (int k = 0; k < n; ++k) {
                data[2 * k] = dist(rng);
                data[2 * k + 1] = dist(rng);
                x[static_cast<size_t>(k)] = {data[2 * k], data[2 * k + 1]};
            }
            fftComplex(data.data(), n, sign);
            const auto expected = plainDft(x, sign);
            // Float data with double twiddles: errors grow like sqrt(n) log n times the float epsilon.
            const double tolerance = 1e-6 * std::sqrt(static_cast<double>(n)) * (1 + std::log2(n));
            for (int j = 0; j < n; ++j) {
                ASSERT_NEAR(data[2 * j], expected[static_cast<size_t>(j)].real(), tolerance)
                    << "n " << n << " sign " << sign << " bin " << j << " seed " << seed;
                ASSERT_NEAR(data[2 * j + 1], expected[static_cast<size_t>(j)].imag(), tolerance)
                    << "n " << n << " sign " << sign << " bin " << j << " seed " << seed;
            }
        }
    }
}

TEST(FourierTransforms, PolarFormsAgreeWithEachOtherAndInvert) {
    const unsigned seed = 99;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    const int n = 64;
    std::vector<float> magnitudes(n), phases(n);
    for (int k = 0; k < n; ++k) magnitudes[k] = std::fabs(dist(rng)), phases[k] = 3.0f * dist(rng);

    std::vector<float> dftM = magnitudes, dftP = phases, fftM = magnitudes, fftP = phases;
    dftPolarForward(dftM.data(), dftP.data(), n);
    fftPolarForward(fftM.data(), fftP.data(), n);
    for (int k = 0; k < n; ++k) {
        // The fast square root carries a relative error of a few 1e-5.
        EXPECT_NEAR(fftM[k], dftM[k], 1e-4f * (1.0f + dftM[k])) << k << " seed " << seed;
        EXPECT_NEAR(std::remainder(fftP[k] - dftP[k], 2.0 * kPi), 0.0, 1e-3) << k << " seed " << seed;
    }

    // The FFT pair brings the polar values back.
    fftPolarInverse(fftM.data(), fftP.data(), n);
    for (int k = 0; k < n; ++k) {
        EXPECT_NEAR(fftM[k], magnitudes[k], 2e-4f) << k;
        if (magnitudes[k] > 0.05f) {
        }
        EXPECT_NEAR(std::remainder(fftP[k] - phases[k], 2.0 * kPi), 0.0, 2e-3) << k;
    }

    // The DFT inverse answers the real part of the signal, with phases 0.
    std::vector<float> real(n), zero(n, 0.0f);
    for (int k = 0; k < n; ++k) real[k] = dist(rng);
    std::vector<float> m = real, p = zero;
    dftPolarForward(m.data(), p.data(), n);
    dftPolarInverse(m.data(), p.data(), n);
    for (int k = 0; k < n; ++k) {
        EXPECT_NEAR(m[k], real[k], 2e-4f) << k;
        EXPECT_EQ(p[k], 0.0f);
    }
}

TEST(FourierTransforms, RealForwardGivesTheMagnitudeSpectrum) {
    // A constant v: n v at bin 0, nearly nothing elsewhere.
    std::vector<float> constant(12, 0.25f);
    dftRealForward(constant.data(), 12);
    EXPECT_NEAR(constant[0], 3.0f, 3.0f * 1e-4f);
    for (int k = 1; k < 12; ++k) EXPECT_NEAR(constant[k], 0.0f, 1e-5f) << k;

    // A cosine of 5 cycles in 32 samples: n/2 at bins 5 and 27, through both transforms.
    std::vector<float> dft(32), fft(32);
    for (int k = 0; k < 32; ++k) dft[k] = fft[k] = static_cast<float>(std::cos(2.0 * kPi * 5.0 * k / 32.0));
    dftRealForward(dft.data(), 32);
    fftRealForward(fft.data(), 32);
    for (int k = 0; k < 32; ++k) {
        const float expected = (k == 5 || k == 27) ? 16.0f : 0.0f;
        EXPECT_NEAR(dft[k], expected, 2e-3f) << k;
        EXPECT_NEAR(fft[k], expected, 2e-3f) << k;
    }
}

TEST(FourierTransforms, EdgeCases) {
    // Not a power of two: the FFT forms leave everything alone.
    std::vector<float> m = {1, 2, 3, 4, 5, 6}, p = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    const std::vector<float> m0 = m, p0 = p;
    fftPolarForward(m.data(), p.data(), 6);
    fftPolarInverse(m.data(), p.data(), 6);
    fftRealForward(m.data(), 6);
    fftComplex(m.data(), 3, -1);
    EXPECT_EQ(m, m0);
    EXPECT_EQ(p, p0);

    // One value: its magnitude and its phase (within -pi .. pi) come back.
    float one = 2.0f, onePhase = 4.0f;
    fftPolarForward(&one, &onePhase, 1);
    EXPECT_NEAR(one, 2.0f, 2e-4f);
    EXPECT_NEAR(onePhase, 4.0f - 2.0f * static_cast<float>(kPi), 1e-5f);

    // A unit impulse transforms to eight (1, 0).
    float impulse[16] = {1.0f};
    fftComplex(impulse, 8, -1);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(impulse[2 * k], 1.0f);
        EXPECT_EQ(impulse[2 * k + 1], 0.0f);
    }

    // A zero magnitude stays exactly 0 with phase atan2(0, 0) = 0.
    float zeros[4] = {}, zeroPhases[4] = {0.5f, 0, 0, 0};
    dftPolarForward(zeros, zeroPhases, 4);
    fftPolarForward(zeros, zeroPhases, 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(zeros[k], 0.0f);
        EXPECT_EQ(zeroPhases[k], 0.0f);
    }

    // Empty and negative lengths do nothing.
    dftPolar(nullptr, nullptr, 0, false);
    dftRealForward(nullptr, -4);
    fftComplex(nullptr, 0, 1);
}

} // namespace
} // namespace TESK
