/*
 * Tests the Chorus2 modulated delay and the Delay1 echo, whose feedback loop passes through a
 * band-pass filter. Chorus delays are measured by feeding in a ramp whose value is its own index
 * through a wet-only chorus, so each output names the sample it read. Delay1's echoes are compared
 * with a double-precision model of the loop's band-pass, built from the reference coefficient
 * design and its convolution with itself. Chorus2 takes rate, depth, dry, wet; Delay1 takes
 * feedback, spread, time in seconds, filter frequency, filter Q, dry, wet.
 */
#include "dsp/effects/modulation/Chorus2.h"
#include "dsp/effects/modulation/Delay1.h"
#include "tests/dsp/blocks/FilterReference.h"
#include "tests/dsp/effects/EffectDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace TESK {
namespace {

using test::EffectDriver;
using test::Stereo;

// A ramp input (sample n holds n, exact in float) through a wet-only chorus: each output is the index of
// the sample it was read from, so n - output is the delay in samples at n.
struct SweptDelays {
    std::vector<int> left, right;
};

// Ramp values stay exact in float up to 2^24, well above the 480000 samples used; the first from
// samples are left out of the result.
SweptDelays measureChorusDelays(Chorus2& chorus, float rate, size_t length, size_t from) {
    Stereo ramp(length);
    for (size_t n = 0; n < length; ++n) ramp.left[n] = ramp.right[n] = static_cast<float>(n);
    EffectDriver driver(chorus, rate);
    driver.run(ramp);
    SweptDelays delays;
    for (size_t n = from; n < length; ++n) {
        // The cast truncates the float output to a whole sample index, so the delays are integers.
        delays.left.push_back(static_cast<int>(n) - static_cast<int>(ramp.left[n]));
        delays.right.push_back(static_cast<int>(n) - static_cast<int>(ramp.right[n]));
    }
    return delays;
}

TEST(Chorus2, MillisecondDepthSweepsBetweenTheFormulaBounds) {
    // depth 0.001 s: left (s * 0.702 + 0.707) * 0.001 + 0.018 over s in [-1, 1], right likewise.
    Chorus2 chorus(3.0f, 0.001f, 0.0f, 1.0f);
    const SweptDelays d = measureChorusDelays(chorus, 44100.0f, 60000, 2000);
    const auto [minL, maxL] = std::minmax_element(d.left.begin(), d.left.end());
    const auto [minR, maxR] = std::minmax_element(d.right.begin(), d.right.end());
    // Left minimum: (-0.702 + 0.707) × 0.001 + 0.018 = 0.018005 s, 794 samples; the right side
    // uses s × 0.495 + 0.5 and a base of 0.022 s, as the impulse test spells out.
    EXPECT_EQ(*minL, static_cast<int>(0.018005 * 44100)); // 794
    EXPECT_EQ(*maxL, static_cast<int>(0.019409 * 44100)); // 855
    EXPECT_EQ(*minR, static_cast<int>(0.022005 * 44100)); // 970
    EXPECT_EQ(*maxR, static_cast<int>(0.022995 * 44100)); // 1014
}

TEST(Chorus2, LeftRunsTenPercentFastAndRightTenPercentSlow) {
    // Count the sweep's maxima over 10 s at 2 Hz: the left LFO makes 22 cycles, the right one 18.
    Chorus2 chorus(2.0f, 0.004f, 0.0f, 1.0f);
    const SweptDelays d = measureChorusDelays(chorus, 48000.0f, 480000, 2000);
    auto upCrossings = [](const std::vector<int>& delays) {
        const auto [lo, hi] = std::minmax_element(delays.begin(), delays.end());
        // The midpoint between the smallest and largest delay is crossed upwards once per LFO
        // cycle.
        const double middle = 0.5 * (*lo + *hi);
        int crossings = 0;
        for (size_t i = 1; i < delays.size(); ++i)
            if (delays[i - 1] < middle && delays[i] >= middle) ++crossings;
        return crossings;
    };
    // Over 10 s at 2 Hz, 22 cycles means 2.2 Hz on the left and 18 means 1.8 Hz on the right; ±1
    // allows for partial cycles at the edges.
    EXPECT_NEAR(upCrossings(d.left), 22, 1);
    EXPECT_NEAR(upCrossings(d.right), 18, 1);
}

TEST(Chorus2, AnImpulseEchoesAtTheTruncatedDelay) {
    // Rate 0 holds the LFOs: left at sin(0), right at sin(8192).
    Chorus2 chorus(0.0f, 0.003f, 0.25f, 0.5f);
    Stereo audio = test::impulse(4000);
    EffectDriver driver(chorus);
    driver.run(audio);
    // Left: (0.707 × 0.003 + 0.018) × 44100 ≈ 887.3, truncated to 887.
    const int left = static_cast<int>(((0.0f * 0.702f + 0.707f) * 0.003f + 0.018f) * 44100.0f);
    const int right = static_cast<int>(((std::sin(8192.0f) * 0.495f + 0.5f) * 0.003f + 0.022f) * 44100.0f);
    for (int n = 0; n < 4000; ++n) {
        // The dry part (0.25) appears only at sample 0 and the wet part (0.5) only at the delay;
        // every other sample is exactly 0.
        EXPECT_EQ(audio.left[n], n == 0 ? 0.25f : n == left ? 0.5f : 0.0f) << n;
        EXPECT_EQ(audio.right[n], n == 0 ? 0.25f : n == right ? 0.5f : 0.0f) << n;
    }
}

TEST(Chorus2, NoDepthIsAnIdentityThatFreezesEverything) {
    for (float depth : {0.0f, -0.01f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(depth);
        // Depth 0, negative or NaN gives an output equal to the input, even though dry and wet are
        // 0.5 each; the LFO phases stay at their starting values and nothing is written to the
        // line.
        Chorus2 chorus(3.0f, depth, 0.5f, 0.5f);
        Stereo audio = test::noise(1000, 1);
        const Stereo dry = audio;
        EffectDriver driver(chorus);
        driver.run(audio);
        EXPECT_EQ(audio.left, dry.left);
        EXPECT_EQ(audio.right, dry.right);
        EXPECT_EQ(chorus.phaseL, 0.0);
        EXPECT_EQ(chorus.phaseR, 8192.0);
        EXPECT_EQ(chorus.lineL.writeIndex, 0u);
    }
}

TEST(Chorus2, TransparentOnlyAtFullDryAndNoWet) {
    Chorus2 chorus(3.0f, 0.002f, 1.0f, 0.0f);
    EXPECT_TRUE(chorus.isTransparent());
    chorus.dry = 0.5f;
    EXPECT_FALSE(chorus.isTransparent());
    Stereo audio = test::noise(3000, 2);
    const Stereo dry = audio;
    EffectDriver driver(chorus);
    driver.run(audio);
    // Dry 0.5 with wet 0 must be exactly half the input, with no trace of the delayed signal.
    for (size_t i = 0; i < audio.size(); ++i) EXPECT_EQ(audio.left[i], 0.5f * dry.left[i]);
}

TEST(Chorus2, RingsHoldTheHeadroomAtEveryRate) {
    Chorus2 chorus;
    // At 44100 Hz each ring holds 16384 samples and at 96000 Hz 32768; disableModulation shrinks
    // them to 2, and enableModulation restores the size for the current rate.
    EXPECT_EQ(chorus.lineL.size, 16384u);
    chorus.setSampleRate(96000.0f);
    EXPECT_EQ(chorus.sampleRate, 96000);
    EXPECT_EQ(chorus.lineR.size, 32768u);
    chorus.disableModulation();
    EXPECT_EQ(chorus.lineL.size, 2u);
    chorus.enableModulation();
    EXPECT_EQ(chorus.lineL.size, 32768u);
}

TEST(Chorus2, SlowLfoKeepsItsRateOverALongRun) {
    // 0.1 Hz at 96 kHz for 2^21 samples (22 s), starting from the right LFO's large initial phase: the
    // phases must sit where exact arithmetic puts them.
    Chorus2 chorus(0.1f, 0.001f, 0.5f, 0.5f);
    chorus.setSampleRate(96000.0f);
    // 2^21 = 2097152 per-sample increments from a starting right phase of 8192.
    constexpr long kSamples = 1L << 21;
    float l = 0.0f, r = 0.0f;
    for (long i = 0; i < kSamples; ++i) chorus.processSample(&l, &r, 0.0f, 0.0f);
    const double twoPi = 2.0 * test::kPi;
    // The expected phases are the exact products, computed in double from the float rate and
    // wrapped into [0, 2π) with fmod.
    const double expectedL = std::fmod(kSamples * (static_cast<double>(0.1f) * 6.91152 / 96000.0), twoPi);
    const double expectedR =
        std::fmod(8192.0 + kSamples * (static_cast<double>(0.1f) * 5.654879808425903 / 96000.0), twoPi);
    EXPECT_NEAR(chorus.phaseL, expectedL, 1e-6);
    EXPECT_NEAR(chorus.phaseR, expectedR, 1e-6);
}

// ---------------------------------------------------------------------------------------------------------

// The band-pass of the loop designed from the textbook formulas (exact library maths).
test::Coefficients loopFilter(double frequency, double q, double rate) {
    return test::textbookDesign(5, 0.0, frequency, q, rate);
}

// The impulse response of a coefficient set, n samples, in double precision.
std::vector<double> impulseResponse(const test::Coefficients& c, size_t n) {
    std::vector<double> h(n);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = i == 0 ? 1.0 : 0.0;
        const double y = (c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2) / c.a0;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        h[i] = y;
    }
    return h;
}

// Causal convolution truncated to a's length, enough to cover one echo window.
std::vector<double> convolve(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> out(a.size(), 0.0);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j <= i && j < b.size(); ++j) out[i] += a[j] * b[i - j];
    return out;
}

TEST(Delay1, EchoesComeEveryDelayPlusOneSampleBandPassedAndScaledByFeedback) {
    struct Case {
        float rate;
        float feedback;
    };
    for (const Case& c : {Case{44100.0f, 0.5f}, Case{48000.0f, -0.8f}, Case{96000.0f, 0.3f}}) {
        SCOPED_TRACE(c.rate);
        Delay1 delay(c.feedback, 0.0f, 0.25f, 1000.0f, 0.7f, 1.0f, 1.0f);
        // Echoes come every truncated time × rate + 1 samples: 0.25 × 44100 = 11025, so a period
        // of 11026.
        const size_t period = static_cast<size_t>(0.25f * c.rate) + 1;
        constexpr size_t kEcho = 2000; // samples compared per echo; the band-pass rings out well before
        Stereo audio = test::impulse(2 * period + kEcho);
        EffectDriver driver(delay, c.rate);
        driver.run(audio);

        EXPECT_EQ(audio.left[0], 1.0f);
        // Nothing may leak out between the dry impulse and the first echo.
        for (size_t n = 1; n < period; ++n) ASSERT_LT(std::fabs(audio.left[n]), 1e-12f) << n;

        // Echo k is feedback^k times the k-fold band-pass.
        const std::vector<double> h = impulseResponse(loopFilter(1000.0, 0.7, c.rate), kEcho);
        const std::vector<double> hh = convolve(h, h);
        double peak = 0.0;
        for (double v : h) peak = std::max(peak, std::fabs(v));
        for (size_t m = 0; m < kEcho; ++m) {
            const double first = c.feedback * h[m];
            const double second = c.feedback * c.feedback * hh[m];
            // The tolerance is 1 percent of the band-pass's peak, so the check scales with the
            // filter's gain at each rate.
            ASSERT_NEAR(audio.left[period + m], first, 0.01 * peak) << m;
            ASSERT_NEAR(audio.right[period + m], first, 0.01 * peak) << m;
            ASSERT_NEAR(audio.left[2 * period + m], second, 0.01 * peak) << m;
        }
        // The first echo must already be loud at its first sample, not start later.
        EXPECT_GT(std::fabs(audio.left[period]), 0.1 * std::fabs(c.feedback) * peak) << "echo starts at once";
    }
}

TEST(Delay1, SpreadShortensOneTap) {
    struct Case {
        float spread;
        double leftSeconds, rightSeconds;
    };
    // Spread 0.2 shortens the right tap from 0.5 s to 0.45 s, -0.2 shortens the left instead, and
    // 0 leaves both taps at the full time.
    for (const Case& c : {Case{0.2f, 0.5, 0.45}, Case{-0.2f, 0.45, 0.5}, Case{0.0f, 0.5, 0.5}}) {
        SCOPED_TRACE(c.spread);
        Delay1 delay(1.0f, c.spread, 0.5f, 1000.0f, 0.3f, 0.0f, 1.0f);
        Stereo audio = test::impulse(30000);
        EffectDriver driver(delay);
        driver.run(audio);
        auto firstEcho = [](const std::vector<float>& x) {
            for (size_t n = 0; n < x.size(); ++n)
                if (std::fabs(x[n]) > 1e-6f) return static_cast<long>(n);
            return -1L;
        };
        // The +1 is the same one-sample offset as in the echo period above.
        EXPECT_NEAR(firstEcho(audio.left), c.leftSeconds * 44100.0 + 1.0, 1.0);
        EXPECT_NEAR(firstEcho(audio.right), c.rightSeconds * 44100.0 + 1.0, 1.0);
    }
}

TEST(Delay1, NoFeedbackLeavesOnlyTheDryInput) {
    Delay1 delay(0.0f, 0.0f, 0.01f, 1000.0f, 0.7f, 0.7f, 1.0f);
    Stereo audio = test::noise(5000, 4);
    const Stereo dry = audio;
    EffectDriver driver(delay);
    driver.run(audio);
    // With feedback 0 no echo reaches the output, leaving only 0.7 times the input.
    for (size_t i = 0; i < audio.size(); ++i) ASSERT_NEAR(audio.left[i], 0.7f * dry.left[i], 1e-12f) << i;
}

TEST(Delay1, TransparentAtFullDryAndNoWet) {
    Delay1 delay(0.5f, 0.0f, 0.2f, 1000.0f, 0.7f, 1.0f, 0.0f);
    EXPECT_TRUE(delay.isTransparent());
    delay.wet = 0.5f;
    EXPECT_FALSE(delay.isTransparent());
}

TEST(Delay1, FeedbackBeyondUnityCannotRunAway) {
    for (float feedback : {1.0f, 5.0f, -1e6f}) {
        SCOPED_TRACE(feedback);
        Delay1 delay(feedback, 0.0f, 0.01f, 1000.0f, 0.7f, 1.0f, 1.0f);
        Stereo audio = test::noise(5 * 44100, 11, 0.25f);
        EffectDriver driver(delay);
        driver.run(audio);
        float loudest = 0.0f;
        for (float v : audio.left) loudest = std::max(loudest, std::fabs(v));
        // Unity loop gain at the band's centre only: the echoes ring but never grow without bound.
        EXPECT_LT(loudest, 5.0f);
    }
}

TEST(Delay1, ANewFilterFrequencyIsHeardWithinOneRetarget) {
    // A 4 kHz sine through echoes band-passed at 500 Hz is quiet; moving the band to 4 kHz must let the
    // echoes through without any call but the field write.
    Delay1 delay(0.9f, 0.0f, 0.001f, 500.0f, 5.0f, 0.0f, 1.0f);
    const size_t n = 20000;
    Stereo audio(n);
    for (size_t i = 0; i < n; ++i)
        audio.left[i] = audio.right[i] = std::sin(2.0 * test::kPi * 4000.0 * i / 44100.0);
    // Only the field is written, at sample 10000; the effect must pick up the new frequency by
    // itself.
    EffectDriver driver(delay, 44100.0f,
                        [&](int64_t sample) { delay.filterFrequency = sample < 10000 ? 500.0f : 4000.0f; });
    driver.run(audio);
    double before = 0.0, after = 0.0;
    // The last 1000 samples before the switch and the last 1000 of the run are compared, each long
    // after any transient.
    for (size_t i = 9000; i < 10000; ++i)
        before = std::max(before, static_cast<double>(std::fabs(audio.left[i])));
    for (size_t i = 19000; i < 20000; ++i)
        after = std::max(after, static_cast<double>(std::fabs(audio.left[i])));
    EXPECT_LT(before, 0.3);
    EXPECT_GT(after, 0.8);
    // The filter's own frequency must follow the field once the run has ended.
    EXPECT_EQ(delay.filter.frequency, 4000.0f);
}

} // namespace
} // namespace TESK
