/*
 * Checks the flanger and phaser against closed-form expectations by running them through the test
 * driver and examining the left channel, either its impulse response or sample-by-sample values.
 * leftImpulseResponse produces a truncated impulse response, and magnitudeAt evaluates its
 * magnitude at one frequency; stageChain builds the matching analytic response of the phaser's
 * delay stages. Flanger tests cover transparency, the comb notch position, the range of the swept
 * delay and the output bound under any feedback. Phaser tests cover the allpass structure,
 * colouring at zero settings and the feedback limit. The last tests read the public phase field
 * directly to check the LFO's long-run rate and its backward wrapping.
 */
#include "dsp/effects/modulation/Flanger1.h"
#include "dsp/effects/modulation/Phaser1.h"
#include "tests/dsp/blocks/FilterReference.h"
#include "tests/dsp/effects/EffectDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace TESK {
namespace {

using test::EffectDriver;
using test::Stereo;

// Runs an n-sample impulse from test::impulse through the effect at the given rate and returns the
// processed left channel as doubles. This is the left impulse response cut to n samples; every
// caller here passes a freshly built effect.
std::vector<double> leftImpulseResponse(EffectBase& effect, size_t n, float rate = 44100.0f) {
    Stereo audio = test::impulse(n);
    EffectDriver driver(effect, rate);
    driver.run(audio);
    return std::vector<double>(audio.left.begin(), audio.left.end());
}

// Converts hz to radians per sample, w = 2 pi hz / rate, and returns the modulus of
// test::responseOf(h, w). For example, 488.9 Hz at 44.1 kHz gives w = 0.0697.
double magnitudeAt(const std::vector<double>& h, double hz, double rate) {
    return std::abs(test::responseOf(h, 2.0 * test::kPi * hz / rate));
}

TEST(Flanger1, TransparentOnlyWithNoDepthFeedbackOrOffset) {
    struct Case {
        float depth, feedback, offset;
        bool transparent;
    };
    // Each row gives depth, feedback, offset and the expected flag. The second row shows that
    // negative values count as none, while a single 0.1 in any one setting turns transparency off.
    const Case cases[] = {
        {0, 0, 0, true}, {-1, -0.5f, -2, true}, {0.1f, 0, 0, false}, {0, 0.1f, 0, false}, {0, 0, 0.1f, false},
    };
    for (const Case& c : cases) {
        Flanger1 flanger(0.2f, c.depth, c.feedback, c.offset);
        EXPECT_EQ(flanger.isTransparent(), c.transparent) << c.depth << " " << c.feedback << " " << c.offset;
    }
    // Beyond the flag, a flanger with every setting at zero must leave the noise bit-identical,
    // and the driver must report all 500 samples as skipped.
    Flanger1 still(0.0f, 0.0f, 0.0f, 0.0f);
    Stereo audio = test::noise(500, 8);
    const Stereo dry = audio;
    EffectDriver driver(still);
    driver.run(audio);
    EXPECT_EQ(audio.left, dry.left);
    EXPECT_EQ(driver.skipped, 500);
}

TEST(Flanger1, AFixedDelayIsACombWithItsFirstNotchWhereTheReadSits) {
    // offset 1 ms at 44.1 kHz: the read sits 44.1 + 1 samples back, so the first notch lies at
    // 44100 / (2 * 45.1) = 488.9 Hz, and out = 0.707 (x + delayed x) doubles the lowest frequencies.
    Flanger1 flanger(0.0f, 0.0f, 0.0f, 1.0f);
    // With feedback 0 there is a single echo about 45 samples after the impulse, so 256 samples
    // hold the whole response.
    const std::vector<double> h = leftImpulseResponse(flanger, 256);
    double notch = 0.0, deepest = 1e9;
    // Scans 400 to 600 Hz in 0.25 Hz steps around the expected 488.9 Hz and keeps the frequency
    // with the smallest magnitude.
    for (double hz = 400.0; hz <= 600.0; hz += 0.25) {
        const double m = magnitudeAt(h, hz, 44100.0);
        if (m < deepest) {
            deepest = m;
            notch = hz;
        }
    }
    EXPECT_NEAR(notch, 44100.0 / (2.0 * 45.1), 1.0);
    EXPECT_LT(deepest, 0.01);
    EXPECT_NEAR(magnitudeAt(h, 0.0, 44100.0), 2.0 * 0.707, 1e-3);
    // At twice the notch frequency, 977.8 Hz, the echo is back in phase, so the magnitude returns
    // to the 1.414 seen at 0 Hz. The tolerance is looser than at 0 Hz.
    EXPECT_NEAR(magnitudeAt(h, 2.0 * 44100.0 / (2.0 * 45.1), 44100.0), 2.0 * 0.707, 0.02) << "first peak";
}

TEST(Flanger1, SweptDelayStaysWithinOffsetAndDepth) {
    // A gentle ramp is reproduced exactly by the cubic read, so the wet signal tells the delay of every
    // sample: depth 0.8 ms and offset 0.1 ms sweep between 0.1008 and 0.8992 ms (4.445 .. 39.655 samples).
    Flanger1 flanger(5.0f, 0.8f, 0.0f, 0.1f);
    EffectDriver driver(flanger);
    // A slope of 1e-4 keeps the ramp gentle: after 19000 samples the input has only reached 1.9.
    constexpr double kSlope = 1e-4;
    double shortest = 1e9, longest = -1e9;
    for (size_t n = 0; n < 19000; ++n) {
        Stereo one(1);
        one.left[0] = one.right[0] = static_cast<float>(n * kSlope);
        driver.run(one);
        // The longest delay is about 39.7 samples, so before n = 100 a read could reach back
        // before the ramp began, where the line holds no ramp values.
        if (n < 100) continue;
        // On the ramp, x[m] = m * kSlope, so lastL / kSlope is the index that was read. For
        // example, lastL = 0.502 at n = 5050 gives 5050 - 1 - 5020 = 29 samples.
        const double delay = static_cast<double>(n) - 1.0 - flanger.lastL / kSlope;
        shortest = std::min(shortest, delay);
        longest = std::max(longest, delay);
    }
    // 19000 samples at 5 Hz and 44.1 samples per ms cover about 2.15 LFO cycles, so the sweep
    // passes both extremes. The tolerances are asymmetric because sampled values may fall just
    // inside an extreme but never beyond it.
    EXPECT_GT(shortest, 0.1008 * 44.1 - 0.01);
    EXPECT_LT(shortest, 0.1008 * 44.1 + 0.05);
    EXPECT_LT(longest, 0.8992 * 44.1 + 0.01);
    EXPECT_GT(longest, 0.8992 * 44.1 - 0.05);
}

TEST(Flanger1, WetSignalStaysWithinTwoWhateverTheFeedback) {
    // The feedback values are near unity, above unity, large negative and 1e30, to show the bound
    // holds whatever the feedback's size or sign.
    for (float feedback : {0.99f, 5.0f, -40.0f, 1e30f}) {
        SCOPED_TRACE(feedback);
        Flanger1 flanger(0.3f, 2.0f, feedback, 1.0f);
        EffectDriver driver(flanger);
        Stereo audio = test::noise(20000, 12, 1.0f);
        const Stereo dry = audio;
        driver.run(audio);
        for (size_t i = 0; i < audio.size(); ++i) {
            // As in the comb test, the output is 0.707 * (dry + wet), so dividing by 0.707 and
            // subtracting the dry sample isolates the wet part, which must stay within 2.
            ASSERT_LE(std::fabs(audio.left[i] / 0.707f - dry.left[i]), 2.0f + 1e-5f) << i;
        }
        // lastL, which the sweep test reads as the wet sample, must also be within 2 when the run
        // ends.
        EXPECT_LE(std::fabs(flanger.lastL), 2.0f);
    }
}

// ---------------------------------------------------------------------------------------------------------

// The phaser with its LFO held, every stage at a whole-sample delay: factor * 100 samples, read 1 further.
Phaser1 wholeSamplePhaser() {
    // Rate and depth of 0 hold the LFO still, and an offset of 100 / 44.1 ms is exactly 100
    // samples at 44.1 kHz.
    return Phaser1(0.0f, 0.0f, 0.0f, static_cast<float>(100.0 / 44.1));
}

// Multiplies, for each entry of kStageFactors, the term (0.5 + z) / (1 + 0.5 z), where z = e^(-i w
// D) and D = round(factor * 100) + 1. For example, factor 0.5 gives D = 51. The numerator and
// denominator have equal modulus on the unit circle, so each term has magnitude 1.
std::complex<double> stageChain(double w) {
    std::complex<double> a = 1.0;
    for (float factor : Phaser1::kStageFactors) {
        const double delay = std::round(static_cast<double>(factor) * 100.0) + 1.0;
        const std::complex<double> z = std::polar(1.0, -w * delay);
        a *= (0.5 + z) / (1.0 + 0.5 * z);
    }
    return a;
}

TEST(Phaser1, OutputIsHalfPowerSumOfInputAndAnAllpassChain) {
    Phaser1 phaser = wholeSamplePhaser();
    // 16384 samples let the stage tails, which lose half their level on each pass, decay before
    // the response is truncated.
    const std::vector<double> h = leftImpulseResponse(phaser, 16384);
    for (double hz = 20.0; hz < 20000.0; hz += 397.0) {
        SCOPED_TRACE(hz);
        const double w = 2.0 * test::kPi * hz / 44100.0;
        // The expected magnitude is 0.707 * |1 + A(w)|, with A(w) the analytic chain. Frequencies
        // run from 20 Hz to just under 20 kHz in 397 Hz steps.
        EXPECT_NEAR(magnitudeAt(h, hz, 44100.0), 0.707 * std::abs(1.0 + stageChain(w)), 1e-3);
    }
}

TEST(Phaser1, WetChainKeepsAFlatMagnitude) {
    // Without feedback the chain alone is out / 0.707 - in: an allpass, whole-sample delays or not.
    for (float offset : {static_cast<float>(100.0 / 44.1), 0.37f}) {
        SCOPED_TRACE(offset);
        Phaser1 phaser(0.0f, 0.0f, 0.0f, offset);
        std::vector<double> h = leftImpulseResponse(phaser, 16384);
        // Dividing by 0.707 and removing the direct unit impulse at h[0] leaves only the chain's
        // impulse response. For an allpass its squared sum is 1.
        for (double& v : h) v /= 0.707;
        h[0] -= 1.0;
        double energy = 0.0;
        for (double v : h) energy += v * v;
        // Fractional delays read through the cubic interpolation, which dulls the treble a little at
        // each of the eight stages; whole-sample delays are exact allpasses.
        const bool whole = offset != 0.37f;
        if (whole) {
            EXPECT_NEAR(energy, 1.0, 2e-3);
        }
        // The fractional case is checked only up to 3 kHz and to within 1%, because the
        // interpolation loss grows with frequency.
        for (double hz = 20.0; hz < (whole ? 22000.0 : 3000.0); hz += 251.0) {
            EXPECT_NEAR(magnitudeAt(h, hz, 44100.0), 1.0, whole ? 1e-4 : 0.01) << hz;
        }
    }
}

TEST(Phaser1, NeverTransparentAndColoursEvenAtZeroSettings) {
    Phaser1 phaser(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(phaser.isTransparent());
    const std::vector<double> h = leftImpulseResponse(phaser, 4096);
    // Eight stages in series each pass 0.5 of their input at once, adding 0.5^8 = 0.0039 to the
    // direct 1. Times 0.707 this gives about 0.7098.
    EXPECT_NEAR(h[0], 0.707 * (1.0 + std::pow(0.5, 8)), 1e-6) << "each stage passes g of its input at once";
    // Even at zero settings the stages still delay, so the sum with the dry signal differs by more
    // than 0.05 between 100 Hz and 5 kHz.
    EXPECT_GT(std::fabs(magnitudeAt(h, 5000.0, 44100.0) - magnitudeAt(h, 100.0, 44100.0)), 0.05);
}

TEST(Phaser1, FeedbackIsHeldBelowRunaway) {
    // Feedback values above unity magnitude, plus one large negative value, run on 5 s of noise at
    // 0.25. The peak must stay below 20 (no runaway) and above 0.01 (not silenced).
    for (float feedback : {1.414f, 3.0f, -100.0f}) {
        SCOPED_TRACE(feedback);
        Phaser1 phaser(0.5f, 1.0f, feedback, 0.5f);
        EffectDriver driver(phaser);
        Stereo audio = test::noise(5 * 44100, 13, 0.25f);
        driver.run(audio);
        float loudest = 0.0f;
        for (float v : audio.left) loudest = std::max(loudest, std::fabs(v));
        EXPECT_LT(loudest, 20.0f);
        EXPECT_GT(loudest, 0.01f);
    }
}

// ---------------------------------------------------------------------------------------------------------

TEST(FlangerAndPhaser, SlowLfoKeepsItsRateOverALongRun) {
    // 0.1 Hz at 96 kHz: the shared phase sits where exact arithmetic puts it (the phase helper itself is
    // run for a whole hour in TableSineTest).
    struct Case {
        EffectBase* effect;
        // Points at the effect's own phase field, so the test reads it without knowing the
        // concrete type.
        const double* phase;
        long samples;
    };
    Flanger1 flanger(0.1f, 1.0f, 0.0f, 0.0f);
    Phaser1 phaser(0.1f, 1.0f, 0.0f, 0.0f);
    // 2^21 samples is about 21.8 s at 96 kHz for the flanger; the phaser runs 2^16.
    for (const Case& c : {Case{&flanger, &flanger.phase, 1L << 21}, Case{&phaser, &phaser.phase, 1L << 16}}) {
        c.effect->setSampleRate(96000.0f);
        float l = 0.0f, r = 0.0f;
        for (long i = 0; i < c.samples; ++i) c.effect->processSample(&l, &r, 0.0f, 0.0f);
        // The rate is widened from float, so the expected phase uses the same 0.1f the constructor
        // received. The sample count times the increment is folded into one period.
        const double expected =
            std::fmod(c.samples * (static_cast<double>(0.1f) * 6.2832 / 96000.0), 2.0 * test::kPi);
        EXPECT_NEAR(*c.phase, expected, 1e-7) << c.effect->displayName.getText();
    }
}

// Processes samples directly, without the driver and without setting a rate.
TEST(FlangerAndPhaser, NegativeRateRunsTheLfoBackwardsWithinOnePeriod) {
    Flanger1 flanger(-3.0f, 1.0f, 0.0f, 0.0f);
    flanger.phase = 1.0; // 3 cycles downwards from here cross 0 three times within the second
    float l = 0.0f, r = 0.0f;
    double previous = flanger.phase;
    int wraps = 0;
    for (int i = 0; i < 44100; ++i) {
        flanger.processSample(&l, &r, 0.0f, 0.0f);
        // The phase must stay in [0, 2 pi) on every sample, even though it runs downwards.
        ASSERT_GE(flanger.phase, 0.0);
        ASSERT_LT(flanger.phase, 2.0 * test::kPi);
        // Running backwards, the phase falls on each sample, so a rise can only be a wrap from
        // near 0 up to near 2 pi.
        if (flanger.phase > previous) ++wraps;
        previous = flanger.phase;
    }
    EXPECT_EQ(wraps, 3);
}

} // namespace
} // namespace TESK
