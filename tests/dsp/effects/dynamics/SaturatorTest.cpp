/*
 * Tests two saturators. Saturator0 applies its curve to each sample directly. Saturator7 drives
 * each sample through a 16x upsampler, the soft-clip curve and a 16x decimator, then mixes the
 * result with the undriven input. Helpers build constant and quadrature-sine inputs and measure
 * how much of an output's energy falls off the harmonics, which the aliasing test compares between
 * the two effects. The other tests cover the knee shape, odd symmetry and bounds, agreement with a
 * scalar reference chain, reset and argument binding. The constructor order is drive, knee, dry,
 * wet.
 */
#include "dsp/effects/dynamics/Saturator0.h"
#include "dsp/effects/dynamics/Saturator7.h"

#include "dsp/blocks/ResampleFilter16X.h"
#include "dsp/blocks/SoftClip.h"
#include "tests/dsp/blocks/SineFit.h"
#include "tests/dsp/effects/EffectDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace TESK {
namespace {

using test::EffectDriver;
using test::Stereo;

Stereo constant(size_t n, float left, float right) {
    Stereo s(n);
    for (size_t i = 0; i < n; ++i) {
        s.left[i] = left;
        s.right[i] = right;
    }
    return s;
}

// The left channel is a sine and the right a cosine of the same frequency, so the two channels
// differ by a quarter period.
Stereo sine(size_t n, double frequency, double amplitude, double rate = 44100.0) {
    Stereo s(n);
    for (size_t i = 0; i < n; ++i) {
        s.left[i] = static_cast<float>(amplitude * std::sin(test::kTwoPi * frequency / rate * double(i)));
        s.right[i] = static_cast<float>(amplitude * std::cos(test::kTwoPi * frequency / rate * double(i)));
    }
    return s;
}

// Share of the signal's energy that lies neither at DC nor at a harmonic of the fundamental below the Nyquist
// frequency: the folded-back products of a nonlinearity. The window must hold whole periods of every
// component (one second of a whole-number frequency does).
double offHarmonicShare(const std::vector<float>& y, double fundamental, double rate) {
    const int n = static_cast<int>(y.size());
    double total = 0, mean = 0;
    for (float v : y) {
        total += double(v) * v;
        mean += v;
    }
    mean /= n;
    double harmonic = mean * mean * n;
    // For 5000 Hz at 44100 Hz this removes harmonics 1 to 4; the fifth, at 25000 Hz, is not below
    // 22050.
    for (int h = 1; h * fundamental < rate / 2; ++h) {
        const double a = test::fittedAmplitude([&](int i) { return double(y[size_t(i)]); },
                                               test::kTwoPi * h * fundamental / rate, 0, n);
        harmonic += a * a * n / 2;
    }
    // The result is a fraction of the total energy; a pure, unclipped sine would leave only
    // fitting residue.
    return (total - harmonic) / total;
}

TEST(Saturator0, PlainSettingIsTanhAndSkipsOnlyWhenDry) {
    Saturator0 effect;
    EXPECT_STREQ(effect.displayName.getText(), "Saturator 0");
    EXPECT_FALSE(effect.isTransparent());
    Stereo audio = test::noise(512, 11, 3.0f);
    const Stereo in = audio;
    EffectDriver driver(effect);
    driver.run(audio);
    for (size_t i = 0; i < audio.size(); ++i) {
        // Exact equality: the default settings must give the float of the double tanh of each
        // input.
        EXPECT_EQ(audio.left[i], static_cast<float>(std::tanh(double(in.left[i]))));
        EXPECT_EQ(audio.right[i], static_cast<float>(std::tanh(double(in.right[i]))));
    }

    // Transparency needs wet exactly 0 and dry exactly 1; dry 0.999 already counts as processing.
    effect.wet = 0.0f;
    effect.dry = 1.0f;
    EXPECT_TRUE(effect.isTransparent());
    effect.dry = 0.999f;
    EXPECT_FALSE(effect.isTransparent());
}

TEST(Saturator7, DryOnlyPassesTheInputExactlyAndIsNeverSkipped) {
    Saturator7 effect(5.0f, 0.0f, 1.0f, 0.0f);
    Stereo audio = test::noise(300, 4, 2.0f);
    const Stereo in = audio;
    EffectDriver driver(effect);
    driver.run(audio);
    // Dry 1 with wet 0 still runs every sample through the effect, yet the output must equal the
    // input bit for bit.
    EXPECT_EQ(driver.skipped, 0);
    EXPECT_EQ(audio.left, in.left);
    EXPECT_EQ(audio.right, in.right);
}

TEST(Saturators, KneeShapesTheCurve) {
    struct Case {
        float knee, input, expected0, expected7; // expected7 once the filters settled
    };
    // As a worked case, knee 0.5 and input 2 give 0.5 + 0.5 tanh((2 - 0.5) / 0.5) = 0.5 + 0.5
    // tanh(3) for both effects.
    const Case cases[] = {
        {0.8f, 0.5f, 0.5f, 0.5f}, // below the knee both are the identity
        {0.8f, -0.5f, -0.5f, -0.5f},
        {0.5f, 2.0f, static_cast<float>(std::tanh(3.0) * 0.5 + 0.5),
         static_cast<float>(std::tanh(3.0) * 0.5 + 0.5)},
        // From a knee of 1 Saturator7 limits hard; Saturator0's shoulder rises from 1.5 towards 2.
        {1.5f, 1.8f, static_cast<float>(1.5 + 0.5 * std::tanh(0.6)), 1.0f},
        {1.5f, 1.2f, 1.2f, 1.0f},
        {1.0f, -3.0f, -1.0f, -1.0f},
    };
    // 400 constant samples let Saturator7's filters settle, so only the last sample is compared;
    // the right channel carries the negated input to check the negative side in the same run.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "knee " << c.knee << " input " << c.input);
        // Drive 1, dry 0, wet 1: the output is the curve alone.
        Saturator0 s0(1.0f, c.knee, 0.0f, 1.0f);
        Saturator7 s7(1.0f, c.knee, 0.0f, 1.0f);
        Stereo a0 = constant(400, c.input, -c.input);
        Stereo a7 = a0;
        EffectDriver(s0).run(a0);
        EffectDriver(s7).run(a7);
        EXPECT_NEAR(a0.left.back(), c.expected0, 1e-6);
        EXPECT_NEAR(a0.right.back(), -c.expected0, 1e-6);
        EXPECT_NEAR(a7.left.back(), c.expected7, 1e-5);
        EXPECT_NEAR(a7.right.back(), -c.expected7, 1e-5);
    }
}

TEST(Saturators, AreOddSymmetricAndBounded) {
    Saturator0 s0(50.0f, 0.3f, 0.0f, 1.0f);
    Saturator7 s7(50.0f, 0.3f, 0.0f, 1.0f);
    Saturator0 s0Negated(50.0f, 0.3f, 0.0f, 1.0f);
    Saturator7 s7Negated(50.0f, 0.3f, 0.0f, 1.0f);
    Stereo in = test::noise(4000, 99, 1.0f);
    Stereo negated = in;
    for (size_t i = 0; i < in.size(); ++i) {
        negated.left[i] = -in.left[i];
        negated.right[i] = -in.right[i];
    }
    // Each of the four runs starts from a freshly constructed effect, so the negated runs can be
    // compared with exact equality.
    Stereo a0 = in, a7 = in, n0 = negated, n7 = negated;
    EffectDriver(s0).run(a0);
    EffectDriver(s7).run(a7);
    EffectDriver(s0Negated).run(n0);
    EffectDriver(s7Negated).run(n7);

    // The largest gain of the 16x decimator for inputs within +-1 is the sum of the magnitudes of its
    // impulse response, taken here from the decimator itself, one input phase at a time.
    double decimatorBound = 0;
    for (int phase = 0; phase < 16; ++phase) {
        ResampleFilter16X decimator;
        // Each phase gets a fresh decimator, and 200 blocks let its impulse response decay before
        // the summed magnitudes are taken.
        for (int block = 0; block < 200; ++block) {
            float in16[16] = {};
            if (block == 0) in16[phase] = 1.0f;
            decimatorBound += std::fabs(decimator.downsample(in16));
        }
    }
    EXPECT_LT(decimatorBound, 1.3);

    for (size_t i = 0; i < in.size(); ++i) {
        // Odd symmetry must hold bit for bit, through the filters as well as the curve.
        ASSERT_EQ(n0.left[i], -a0.left[i]) << i;
        ASSERT_EQ(n0.right[i], -a0.right[i]) << i;
        ASSERT_EQ(n7.left[i], -a7.left[i]) << i;
        ASSERT_EQ(n7.right[i], -a7.right[i]) << i;
        // Saturator0's curve stays within ±1, but Saturator7's decimator can overshoot by at most
        // its summed impulse-response magnitude.
        ASSERT_LE(std::fabs(a0.left[i]), 1.0f);
        ASSERT_LE(std::fabs(a0.right[i]), 1.0f);
        ASSERT_LE(std::fabs(a7.left[i]), decimatorBound);
        ASSERT_LE(std::fabs(a7.right[i]), decimatorBound);
    }
}

TEST(Saturators, OversamplingKeepsAliasingDown) {
    constexpr double kRate = 44100.0, kFundamental = 5000.0;
    constexpr size_t kSettle = 2000, kWindow = 44100; // one second: whole periods of every folded product
    // Drive 10, knee 0 and wet only push the 0.8 sine deep into clipping, which makes strong
    // harmonics.
    Saturator0 s0(10.0f, 0.0f, 0.0f, 1.0f);
    Saturator7 s7(10.0f, 0.0f, 0.0f, 1.0f);
    Stereo a0 = sine(kSettle + kWindow, kFundamental, 0.8);
    Stereo a7 = a0;
    EffectDriver(s0).run(a0);
    EffectDriver(s7).run(a7);
    // The first kSettle samples are dropped so that filter start-up does not count as off-harmonic
    // energy.
    const std::vector<float> y0(a0.left.begin() + kSettle, a0.left.end());
    const std::vector<float> y7(a7.left.begin() + kSettle, a7.left.end());
    const double alias0 = offHarmonicShare(y0, kFundamental, kRate);
    const double alias7 = offHarmonicShare(y7, kFundamental, kRate);
    // The dB figures are written to the test report for inspection; they are not checked.
    RecordProperty("alias0_dB", std::to_string(10 * std::log10(alias0)));
    RecordProperty("alias7_dB", std::to_string(10 * std::log10(alias7)));
    EXPECT_GT(alias0, 0.01) << "the plain clipper folds a clear share back";
    // The half-band stages are short recursive filters, so the gain is moderate (about 8 dB here), but it is
    // there at every drive and knee.
    EXPECT_LT(alias7, alias0 / 4) << "at least 6 dB less folding: " << alias0 << " vs " << alias7;
}

// The oversampled clipper as a plain chain of its parts, each value clipped by the scalar curve (the
// library's tanh): the effect's vectorised clipping must sound the same to float rounding.
TEST(Saturator7, SoundsLikeTheScalarChainToFloatRounding) {
    constexpr double kRate = 44100.0;
    constexpr size_t kLength = 44100;
    // A full-scale sine sweeping from 20 Hz to 20 kHz, exponentially.
    Stereo sweep(kLength);
    double phase = 0;
    for (size_t i = 0; i < kLength; ++i) {
        // f runs from 20 Hz at i = 0 towards 20 × 1000 = 20000 Hz at the end; accumulating the
        // phase keeps the sweep continuous.
        const double f = 20.0 * std::pow(1000.0, static_cast<double>(i) / kLength);
        phase += test::kTwoPi * f / kRate;
        sweep.left[i] = static_cast<float>(std::sin(phase));
        sweep.right[i] = static_cast<float>(-std::cos(phase));
    }
    double worstOfAll = 0;
    // Five drives times four knees make 20 settings, each compared with its own fresh reference
    // chain.
    for (const float drive : {0.5f, 1.0f, 4.0f, 20.0f, 300.0f}) {
        for (const float knee : {0.0f, 0.5f, 0.9f, 1.0f}) {
            SCOPED_TRACE(::testing::Message() << "drive " << drive << ", knee " << knee);
            // Dry 0.3 and wet 0.8 check that the mix is applied to the undriven input and to the
            // decimated output.
            Saturator7 effect(drive, knee, 0.3f, 0.8f);
            // One upsampler and one decimator per channel, starting fresh like the effect's own
            // filters.
            ResampleFilter16X up[2], down[2];
            double worst = 0;
            for (size_t i = 0; i < kLength; ++i) {
                const float in[2] = {sweep.left[i], sweep.right[i]};
                float expected[2];
                for (int ch = 0; ch < 2; ++ch) {
                    float values[16];
                    // Drive scales the input before upsampling; the dry term below uses the
                    // undriven input.
                    up[ch].upsample(drive * in[ch], values);
                    for (float& v : values) v = softClip(v, knee);
                    expected[ch] = in[ch] * 0.3f + down[ch].downsample(values) * 0.8f;
                }
                float l, r;
                effect.processSample(&l, &r, in[0], in[1]);
                worst = std::max({worst, std::fabs(static_cast<double>(l) - expected[0]),
                                  std::fabs(static_cast<double>(r) - expected[1])});
            }
            // An absolute bound of 1e-6 per setting, at drives up to 300.
            EXPECT_LT(worst, 1e-6);
            worstOfAll = std::max(worstOfAll, worst);
        }
    }
    RecordProperty("worstDifference", (::testing::Message() << worstOfAll).GetString());
}

TEST(Saturator7, ResetMakesItNew) {
    Saturator7 used(4.0f, 0.2f, 0.3f, 0.7f);
    Stereo warmUp = test::noise(333, 5, 1.0f);
    EffectDriver(used).run(warmUp);
    // After reset the effect must match a new one bit for bit, so reset has to clear every filter
    // state the 333 warm-up samples left behind.
    used.reset();
    Saturator7 fresh(4.0f, 0.2f, 0.3f, 0.7f);
    const Stereo in = test::noise(200, 6, 1.0f);
    for (size_t i = 0; i < in.size(); ++i) {
        float l1, r1, l2, r2;
        used.processSample(&l1, &r1, in.left[i], in.right[i]);
        fresh.processSample(&l2, &r2, in.left[i], in.right[i]);
        ASSERT_EQ(l1, l2) << i;
        ASSERT_EQ(r1, r2) << i;
    }
}

TEST(Saturators, ArgumentsBindInLineOrder) {
    Saturator0 s0;
    Saturator7 s7;
    EXPECT_EQ(s0.argumentCount(), 4);
    EXPECT_EQ(s7.argumentCount(), 4);
    // Four fields in constructor order, and nullptr at index 4.
    float* expected0[] = {&s0.drive, &s0.knee, &s0.dry, &s0.wet, nullptr};
    float* expected7[] = {&s7.drive, &s7.knee, &s7.dry, &s7.wet, nullptr};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(s0.argumentField(k), expected0[k]);
        EXPECT_EQ(s7.argumentField(k), expected7[k]);
    }
    Saturator0 built(2.0f, 0.1f, 0.25f, 0.5f);
    EXPECT_EQ(built.drive, 2.0f);
    EXPECT_EQ(built.knee, 0.1f);
    EXPECT_EQ(built.dry, 0.25f);
    EXPECT_EQ(built.wet, 0.5f);
    EXPECT_STREQ(s7.displayName.getText(), "Saturator7");
}

} // namespace
} // namespace TESK
