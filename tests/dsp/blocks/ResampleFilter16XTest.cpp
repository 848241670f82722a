#include "dsp/blocks/ResampleFilter16X.h"

#include "tests/dsp/blocks/SineFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

namespace TESK {
namespace {

// The half-band low-pass H(z) = A (1 + z^-1)^2 / (1 + C z^-2) with the exact fractions, in double.
constexpr double kA = 67.0 / 117.0, kC = 17.0 / 117.0;

double halfBandMagnitude(double w) {
    const std::complex<double> z1 = std::polar(1.0, -w);
    return std::abs(kA * (1.0 + z1) * (1.0 + z1) / (1.0 + kC * z1 * z1));
}

// Amplitude that a component of frequency f (Hz) keeps through four 2x stages between rates fs and 16 fs,
// in either direction: each stage passes |H| / 2 at its own rate.
double chainMagnitude(double f, double fs) {
    double m = 1;
    for (int k = 1; k <= 4; ++k) m *= halfBandMagnitude(test::kTwoPi * f / (std::ldexp(1.0, k) * fs)) / 2;
    return m;
}

// Plain textbook form of the chain: zero-stuff and filter by H, four times; then filter by H / 2 and keep
// the even outputs, four times.
std::vector<double> directUpDown(const std::vector<double>& input) {
    auto filter = [](const std::vector<double>& s, double gain) {
        std::vector<double> out(s.size());
        for (size_t n = 0; n < s.size(); ++n) {
            const double x1 = n >= 1 ? s[n - 1] : 0, x2 = n >= 2 ? s[n - 2] : 0, y2 = n >= 2 ? out[n - 2] : 0;
            out[n] = gain * kA * (s[n] + 2 * x1 + x2) - kC * y2;
        }
        return out;
    };
    std::vector<double> s = input;
    for (int stage = 0; stage < 4; ++stage) {
        std::vector<double> stuffed(2 * s.size(), 0.0);
        for (size_t n = 0; n < s.size(); ++n) stuffed[2 * n] = s[n];
        s = filter(stuffed, 1.0);
    }
    for (int stage = 0; stage < 4; ++stage) {
        const std::vector<double> filtered = filter(s, 0.5);
        s.assign(filtered.size() / 2, 0.0);
        for (size_t n = 0; n < s.size(); ++n) s[n] = filtered[2 * n];
    }
    return s;
}

struct Chain {
    ResampleFilter16X up, down;
    float run(float x) {
        float fast[16];
        up.upsample(x, fast);
        return down.downsample(fast);
    }
};

TEST(ResampleFilter16X, ImpulseThroughUpAndDownMatchesTheTextbookChain) {
    Chain chain;
    std::vector<double> impulse(40, 0.0);
    impulse[0] = 1;
    const std::vector<double> expected = directUpDown(impulse);
    double sum = 0;
    for (size_t n = 0; n < impulse.size(); ++n) {
        const float y = chain.run(static_cast<float>(impulse[n]));
        ASSERT_NEAR(y, expected[n], 2e-6) << n;
        sum += y;
    }
    const double figures[] = {0.00072, 0.47114, 0.68812, -0.19822, 0.04585, -0.00902};
    for (int n = 0; n < 6; ++n) EXPECT_NEAR(expected[n], figures[n], 1e-5) << n;
    EXPECT_NEAR(sum, 1.0, 1e-5);
}

TEST(ResampleFilter16X, ConstantsPassWithUnitGainBothWays) {
    ResampleFilter16X up, down;
    float fast[16];
    const float c = 0.37f;
    for (int n = 0; n < 200; ++n) up.upsample(c, fast);
    for (float v : fast) EXPECT_NEAR(v, c, 1e-6);
    const float run[16] = {c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c};
    float y = 0;
    for (int n = 0; n < 200; ++n) y = down.downsample(run);
    EXPECT_NEAR(y, c, 1e-6);
}

// Sines in the passband come through up and down with the gain of the stages' responses and within
// 0.15 dB of unity up to 6 kHz at 44.1 kHz.
TEST(ResampleFilter16X, PassbandIsFlatAndFollowsTheStageResponses) {
    const double fs = 44100;
    for (const double f : {100.0, 1000.0, 3000.0, 6000.0, 10000.0}) {
        Chain chain;
        const double gain =
            test::sineGain([&](float x) { return chain.run(x); }, test::kTwoPi * f / fs, 2000, 8000);
        const double expected = chainMagnitude(f, fs) * chainMagnitude(f, fs);
        EXPECT_NEAR(20 * std::log10(gain), 20 * std::log10(expected), 0.03) << f << " Hz";
        if (f <= 6000) {
            EXPECT_NEAR(20 * std::log10(gain), 0.0, 0.15) << f << " Hz";
        }
    }
}

// Upsampling: the first image (fs - f) on the sixteenfold stream, measured on sines whose components all
// have whole periods in the window, against the stage responses; and its attenuation below the tone.
TEST(ResampleFilter16X, UpsamplingImagesAreAttenuatedAsTheStagesPredict) {
    const double fs = 44100;
    struct Case {
        int divisor; // f = fs / divisor
        double minimumAttenuationDb;
    };
    for (const Case c : {Case{42, 55}, Case{8, 25}}) {
        const double f = fs / c.divisor;
        SCOPED_TRACE(f);
        ResampleFilter16X up;
        const int periods = 40, settle = 20 * c.divisor;
        std::vector<double> fast;
        for (int n = 0; n < settle + periods * c.divisor; ++n) {
            float out[16];
            up.upsample(static_cast<float>(std::sin(test::kTwoPi * f * n / fs)), out);
            if (n >= settle) fast.insert(fast.end(), out, out + 16);
        }
        auto at = [&](int n) { return fast[static_cast<size_t>(n)]; };
        const int count = static_cast<int>(fast.size());
        const double tone = test::fittedAmplitude(at, test::kTwoPi * f / (16 * fs), 0, count);
        const double image = test::fittedAmplitude(at, test::kTwoPi * (fs - f) / (16 * fs), 0, count);
        EXPECT_NEAR(tone, chainMagnitude(f, fs), 1e-4);
        EXPECT_NEAR(20 * std::log10(image), 20 * std::log10(chainMagnitude(fs - f, fs)), 0.1);
        EXPECT_GT(20 * std::log10(tone / image), c.minimumAttenuationDb);
    }
}

// Downsampling: a sixteenfold-rate sine above the base Nyquist frequency folds to fs - F, attenuated as the
// stages predict.
TEST(ResampleFilter16X, DownsamplingAliasesAreAttenuatedAsTheStagesPredict) {
    const double fs = 44100;
    struct Case {
        int numerator, divisor; // F = fs * numerator / divisor
        double minimumAttenuationDb;
    };
    for (const Case c : {Case{41, 42, 60}, Case{3, 4, 15}, Case{5, 8, 4}}) {
        const double F = fs * c.numerator / c.divisor;
        SCOPED_TRACE(F);
        ResampleFilter16X down;
        const int settle = 20 * c.divisor, count = 40 * c.divisor;
        std::vector<double> out;
        for (int n = 0; n < settle + count; ++n) {
            float fast[16];
            for (int k = 0; k < 16; ++k)
                fast[k] = static_cast<float>(std::sin(test::kTwoPi * F * (16.0 * n + k) / (16 * fs)));
            const float y = down.downsample(fast);
            if (n >= settle) out.push_back(y);
        }
        const double alias = test::fittedAmplitude([&](int n) { return out[static_cast<size_t>(n)]; },
                                                   test::kTwoPi * (fs - F) / fs, 0, count);
        EXPECT_NEAR(20 * std::log10(alias), 20 * std::log10(chainMagnitude(F, fs)), 0.1);
        EXPECT_GT(-20 * std::log10(alias), c.minimumAttenuationDb);
    }
}

// The stages may run interleaved per sample (as the 16x object does) or one whole stream after another.
TEST(ResampleFilter16X, ResultDoesNotDependOnHowTheStagesAreInterleaved) {
    const unsigned seed = 77;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> sample(-1, 1);
    std::vector<float> input(500);
    for (float& x : input) x = sample(random);

    ResampleFilter16X interleaved;
    std::vector<float> fast;
    for (float x : input) {
        float out[16];
        interleaved.upsample(x, out);
        fast.insert(fast.end(), out, out + 16);
    }
    ResampleFilter2X stages[4];
    std::vector<float> stream = input;
    for (ResampleFilter2X& stage : stages) {
        std::vector<float> doubled(2 * stream.size());
        for (size_t n = 0; n < stream.size(); ++n) stage.upsample(stream[n], &doubled[2 * n]);
        stream = doubled;
    }
    ASSERT_EQ(stream, fast) << "seed " << seed;

    std::vector<float> slow;
    for (size_t n = 0; n < input.size(); ++n) slow.push_back(interleaved.downsample(&fast[16 * n]));
    for (ResampleFilter2X& stage : stages) {
        stage.reset();
        std::vector<float> halved(stream.size() / 2);
        for (size_t n = 0; n < halved.size(); ++n)
            halved[n] = stage.downsample(stream[2 * n], stream[2 * n + 1]);
        stream = halved;
    }
    ASSERT_EQ(stream, slow) << "seed " << seed;
}

TEST(ResampleFilter16X, NaNOrInfinityDoesNotStayInTheRecursion) {
    for (const float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        ResampleFilter16X up, freshUp, down, freshDown;
        float out[16], expected[16];
        for (int n = 0; n < 50; ++n) up.upsample(std::sin(0.3f * n), out);
        up.upsample(bad, out);
        for (float v : out) ASSERT_EQ(v, 0.0f);

        float block[16];
        for (int n = 0; n < 50; ++n) {
            for (int k = 0; k < 16; ++k) block[k] = std::sin(0.01f * (16 * n + k));
            down.downsample(block);
        }
        block[5] = bad;
        EXPECT_EQ(down.downsample(block), 0.0f);

        // Cleared: from here on both behave like new ones.
        for (int n = 0; n < 100; ++n) {
            const float x = std::sin(0.2f * n);
            up.upsample(x, out);
            freshUp.upsample(x, expected);
            for (int k = 0; k < 16; ++k) ASSERT_EQ(out[k], expected[k]) << n;
            ASSERT_EQ(down.downsample(out), freshDown.downsample(out)) << n;
        }
    }
}

} // namespace
} // namespace TESK
