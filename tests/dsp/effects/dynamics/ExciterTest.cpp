/*
 * Checks Exciter1 and Exciter2 against predictions worked out in the test. For Exciter1, a sine is
 * run through EffectDriver, the difference from the input is fitted at each harmonic, and each
 * even harmonic is predicted as the rectified input's harmonic times highPartGain. Further
 * Exciter1 tests check that amount 0, or a cutoff above the filter's limit, adds nothing, and that
 * frequency and sample rate reach lowPass. Exciter2 is checked sample by sample against short
 * hand-worked sequences, then for what reset clears.
 */
#include "dsp/effects/dynamics/Exciter1.h"
#include "dsp/effects/dynamics/Exciter2.h"

#include "tests/dsp/blocks/SineFit.h"
#include "tests/dsp/effects/EffectDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace TESK {
namespace {

using test::EffectDriver;
using test::Stereo;

// |1 - H(e^jw)| of the textbook one-pole low-pass H(z) = (1 - k) / (1 - k z^-1), k = exp(-2 pi fc / rate):
// the part of the rectified signal the exciter keeps.
double highPartGain(double cutoff, double rate, double w) {
    // Example: cutoff 8000 at 44100 gives k = exp(-1.140), about 0.32; at w = 0 the result is 1 -
    // 1 = 0, so the mean is removed.
    const double k = std::exp(-test::kTwoPi * cutoff / rate);
    const std::complex<double> z1 = std::polar(1.0, -w);
    return std::abs(1.0 - (1.0 - k) / (1.0 - k * z1));
}

TEST(Exciter1, AddsTheRectifiedSignalsEvenHarmonicsAboveTheCutoff) {
    constexpr double kRate = 44100.0, kFundamental = 1000.0, kCutoff = 8000.0;
    constexpr int kSettle = 4410, kWindow = 44100;
    Exciter1 effect(static_cast<float>(kCutoff), 1.0f);
    Stereo audio(kSettle + kWindow);
    for (size_t i = 0; i < audio.size(); ++i) {
        // The right channel is negated, and |x| is the same for both, so the added signal must
        // match across channels.
        audio.left[i] = static_cast<float>(0.5 * std::sin(test::kTwoPi * kFundamental / kRate * double(i)));
        audio.right[i] = -audio.left[i];
    }
    const Stereo in = audio;
    EffectDriver(effect, static_cast<float>(kRate)).run(audio);

    std::vector<double> added(audio.size()), rectified(audio.size());
    for (size_t i = 0; i < audio.size(); ++i) {
        // added is what the effect contributed; rectified is the full-wave |x| it is predicted
        // from.
        added[i] = double(audio.left[i]) - in.left[i];
        rectified[i] = std::fabs(double(in.left[i]));
        ASSERT_NEAR(audio.left[i] - in.left[i], audio.right[i] - in.right[i], 1e-7) << "both rectify alike";
    }
    auto amplitude = [&](const std::vector<double>& y, double frequency) {
        return test::fittedAmplitude([&](int n) { return y[size_t(n)]; }, test::kTwoPi * frequency / kRate,
                                     kSettle, kWindow);
    };
    // The even harmonics from 2 to 12 kHz all lie below the 22050 Hz Nyquist limit.
    for (int h = 2; h <= 12; h += 2) {
        SCOPED_TRACE(h);
        const double w = test::kTwoPi * h * kFundamental / kRate;
        const double expected = amplitude(rectified, h * kFundamental) * highPartGain(kCutoff, kRate, w);
        // A 1% relative tolerance plus 1e-6 absolute lets near-zero expectations pass.
        EXPECT_NEAR(amplitude(added, h * kFundamental), expected, 0.01 * expected + 1e-6);
    }
    // A rectified sine has no odd harmonics, and the low-pass takes its mean.
    for (int h : {1, 3, 5}) EXPECT_LT(amplitude(added, h * kFundamental), 1e-5) << h;
    double mean = 0;
    for (int n = kSettle; n < kSettle + kWindow; ++n) mean += added[size_t(n)];
    // The mean over the measuring window should vanish because highPartGain is 0 at DC.
    EXPECT_LT(std::fabs(mean / kWindow), 1e-5);
    // The first-order split lets the low harmonics through only weakly.
    EXPECT_LT(highPartGain(kCutoff, kRate, test::kTwoPi * 2000.0 / kRate), 0.3);
}

TEST(Exciter1, AmountZeroAndAnOpenFilterAddNothing) {
    Exciter1 silent(3000.0f, 0.0f);
    Stereo audio = test::noise(500, 8);
    const Stereo in = audio;
    EffectDriver(silent).run(audio);
    EXPECT_EQ(audio.left, in.left);
    EXPECT_EQ(audio.right, in.right);

    // Above 0.475 of the rate the low-pass passes everything: only the anti-denormal offset remains.
    Exciter1 open(30000.0f, 1.0f);
    audio = in;
    EffectDriver(open).run(audio);
    // The 1e-12 tolerance bounds the anti-denormal offset on each sample.
    for (size_t i = 0; i < audio.size(); ++i) ASSERT_NEAR(audio.left[i], in.left[i], 1e-12);
}

TEST(Exciter1, FilterFollowsFrequencyAndRate) {
    Exciter1 effect;
    EXPECT_STREQ(effect.displayName.getText(), "Exciter1");
    EXPECT_EQ(effect.frequency, 5000.0f);
    EXPECT_EQ(effect.amount, 0.0f);
    EXPECT_EQ(effect.lowPass.cutoff, 5000.0f);
    // a0 = 1 - exp(-2 pi 5000 / 44100), about 1 - 0.49 = 0.51, before any rate is set.
    EXPECT_FLOAT_EQ(effect.lowPass.a0, 1.0f - std::exp(-test::kTwoPi * 5000.0 / 44100.0));

    effect.setSampleRate(96000.0f);
    EXPECT_EQ(effect.sampleRate, 96000);
    EXPECT_EQ(effect.lowPass.sampleRate, 96000.0f);
    EXPECT_FLOAT_EQ(effect.lowPass.a0, 1.0f - std::exp(-test::kTwoPi * 5000.0 / 96000.0));

    // A new frequency reaches the filter within 64 samples.
    effect.frequency = 1000.0f;
    float l, r;
    // 64 samples of processing, with no setter call, must carry the new frequency into lowPass.
    for (int n = 0; n < 64; ++n) effect.processSample(&l, &r, 0.1f, 0.1f);
    EXPECT_EQ(effect.lowPass.cutoff, 1000.0f);
    EXPECT_FLOAT_EQ(effect.lowPass.a0, 1.0f - std::exp(-test::kTwoPi * 1000.0 / 96000.0));

    EXPECT_EQ(effect.argumentCount(), 2);
    EXPECT_EQ(effect.argumentField(0), &effect.frequency);
    EXPECT_EQ(effect.argumentField(1), &effect.amount);
    EXPECT_EQ(effect.argumentField(2), nullptr);
}

TEST(Exciter2, EmphasisesStrictTurningPointsOneSampleLate) {
    struct Case {
        float amount;
        std::vector<float> in, out;
    };
    // Outputs lag one sample; a strict turning point moves from its neighbours' mean by (1 +
    // amount) times its distance, so the peak 1 between 0 and 0 at amount 1 becomes 0 + 2 * 1 = 2.
    const Case cases[] = {
        {0.0f, {0.3f, -0.2f, 0.9f, 0.1f, 0.5f}, {0.0f, 0.3f, -0.2f, 0.9f, 0.1f}}, // a plain delay
        {1.0f, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f, 0.0f}},               // a peak's distance doubles
        {3.0f, {1.0f, 1.0f, -1.0f, 1.0f}, {0.0f, 1.0f, 1.0f, -7.0f}},             // a dip: 1 - 4 * 2
        {5.0f, {0.0f, 1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 1.0f}}, // a plateau is no turning point
        {2.0f, {0.1f, 0.2f, 0.3f, 0.4f}, {0.0f, 0.1f, 0.2f, 0.3f}}, // nor a slope
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        Exciter2 effect(c.amount);
        Stereo audio(c.in.size());
        for (size_t i = 0; i < c.in.size(); ++i) {
            audio.left[i] = c.in[i];
            audio.right[i] = -c.in[i];
        }
        EffectDriver(effect).run(audio);
        for (size_t i = 0; i < c.in.size(); ++i) {
            // Within rounding: at amount 0 a turning point is rebuilt from its neighbours' mean.
            EXPECT_NEAR(audio.left[i], c.out[i], 1e-6) << i;
            EXPECT_NEAR(audio.right[i], -c.out[i], 1e-6) << i;
        }
    }
}

TEST(Exciter2, ResetClearsTheHistoryOnly) {
    Exciter2 effect(1.0f);
    EXPECT_STREQ(effect.displayName.getText(), "Exciter2");
    EXPECT_FALSE(effect.isTransparent());
    float l, r;
    effect.processSample(&l, &r, 0.5f, 0.5f);
    effect.processSample(&l, &r, 0.7f, 0.7f);
    effect.processSample(&l, &r, 0.2f, 0.2f);
    effect.reset();
    // reset leaves sampleIndex at the three samples already processed.
    EXPECT_EQ(effect.sampleIndex, 3u);
    effect.processSample(&l, &r, 0.4f, 0.4f);
    // The first output after reset is the cleared, delayed history rather than the earlier 0.2.
    EXPECT_EQ(l, 0.0f) << "the history was cleared";
    EXPECT_EQ(effect.argumentCount(), 1);
    EXPECT_EQ(effect.argumentField(0), &effect.amount);
    EXPECT_EQ(effect.argumentField(1), nullptr);
}

} // namespace
} // namespace TESK
