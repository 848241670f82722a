/*
 * Tests DynamicFilter, a peaking filter scaled by gain compensation and output gain and followed
 * by an optional one-pole low-pass, whose settings are public fields read by design(). A test
 * either writes fields and calls design(true) for coefficients at once, or lets processMono and
 * processStereo redesign on their own countdown and ramp toward the new values. Results are
 * checked against exact comparisons of the coefficient fields or against the double-precision
 * references in FilterReference.h. Settings must be written before the design or redesign that is
 * meant to pick them up.
 */
#include "dsp/blocks/DynamicFilter.h"

#include "tests/dsp/blocks/FilterReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

namespace TESK {
namespace {

using test::kPi;

// Exact equality, not a tolerance: two designs must reduce to the very same numbers, as when two
// clamped frequencies meet. The five biquad slots are indexed 0 to 4, and c0 and c1 hold the
// low-pass.
bool sameCoefficients(const DynamicFilter& a, const DynamicFilter& b) {
    for (int i = 0; i < 5; ++i) {
        if (a.coefficients[i] != b.coefficients[i]) return false;
    }
    return a.c0 == b.c0 && a.c1 == b.c1;
}

// Designs at once, so a test starts from settled coefficients without running any samples.
DynamicFilter withSettings(float gainDb, float frequency, float q, float rate) {
    DynamicFilter filter;
    filter.gainDb = gainDb;
    filter.frequency = frequency;
    filter.q = q;
    filter.rate = rate;
    filter.design(true);
    return filter;
}

TEST(DynamicFilter, ConstructionDesignsAtOnce) {
    const DynamicFilter filter;
    EXPECT_TRUE(filter.active); // 5 dB
    EXPECT_EQ(filter.countdown, -1);
    EXPECT_EQ(filter.interval, 45); // 44100 * 0.001 + 1
    EXPECT_NE(filter.coefficients[DynamicFilter::kB0], 0.0);
    for (double step : filter.increments) EXPECT_EQ(step, 0.0);
}

TEST(DynamicFilter, ZeroGainIsAnIdentity) {
    // Zero gain must turn the filter inactive and pass mono and both stereo channels through
    // within 1e-6. The right channel gets -x, so a mix-up between the channels would show.
    DynamicFilter mono = withSettings(0.0f, 1000.0f, 2.0f, 44100.0f);
    EXPECT_FALSE(mono.active);
    // Copied before any sample, so both filters start from the same state.
    DynamicFilter stereo = mono;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int n = 0; n < 5000; ++n) {
        const float x = dist(rng);
        float l = x, r = -x;
        stereo.processStereo(l, r);
        ASSERT_NEAR(mono.processMono(x), x, 1e-6f) << n;
        ASSERT_NEAR(l, x, 1e-6f) << n;
        ASSERT_NEAR(r, -x, 1e-6f) << n;
    }
}

TEST(DynamicFilter, MagnitudeIsThePeakScaledByCompensationThroughTheLowPass) {
    // Worked numbers: scale = 10^(-9·0.5/20)·0.8 ≈ 0.5957·0.8 ≈ 0.477, so compensation 0.5 removes
    // half the 9 dB peak. The cutoff is (1000 - 22050)·0.5 + 22050 = 11525 Hz, which gives g =
    // exp(-2π·11525/48000) ≈ 0.221.
    const float rate = 48000.0f, f0 = 1000.0f, gain = 9.0f, q = 1.5f;
    DynamicFilter filter = withSettings(gain, f0, q, rate);
    filter.compensation = 0.5f;
    filter.outputGain = 0.8f;
    filter.lowpassPosition = 0.5f;
    filter.design(true);

    const test::Coefficients peak = test::textbookDesign(7, gain, f0, q, rate);
    const double scale = std::pow(10.0, -gain * 0.5 / 20.0) * 0.8;
    const double cutoff = (f0 - 22050.0) * 0.5 + 22050.0;
    const double g = std::exp(-2.0 * kPi * cutoff / rate);
    for (double f : {100.0, 500.0, 1000.0, 2000.0, 8000.0, 16000.0}) {
        DynamicFilter run = filter;
        const double w = 2.0 * kPi * f / rate;
        // Steady-state amplitude of a sine, by correlation over whole periods after the transient.
        std::complex<double> correlation = 0.0;
        // 4800 samples let the transient die out. 48000 samples is one second at this rate, which
        // holds a whole number of periods for each integer test frequency, so the correlation does
        // not leak between frequencies.
        const int settle = 4800, length = 48000;
        for (int n = 0; n < settle + length; ++n) {
            const double y = run.processMono(static_cast<float>(std::sin(w * n)));
            if (n >= settle) correlation += y * std::polar(1.0, -w * n);
        }
        // A sine of amplitude a correlates to a·length/2, so the factor 2/length recovers a.
        const double measured = 2.0 * std::abs(correlation) / length;
        // The response (1 - g)/(1 - g z^-1) of the one-pole low-pass at w.
        const std::complex<double> lowpass = (1.0 - g) / (1.0 - g * std::polar(1.0, -w));
        const double expected = std::abs(test::responseOf(peak, w)) * scale * std::abs(lowpass);
        EXPECT_NEAR(test::toDb(measured), test::toDb(expected), 0.05) << f;
    }
}

TEST(DynamicFilter, DesignLimits) {
    // 30000 and 21950 Hz must design identically, as must 5 and 20 Hz, so at 44100 the frequency
    // is held within those limits.
    EXPECT_TRUE(sameCoefficients(withSettings(6, 30000, 2, 44100), withSettings(6, 21950, 2, 44100)));
    EXPECT_TRUE(sameCoefficients(withSettings(6, 5, 2, 44100), withSettings(6, 20, 2, 44100)));

    DynamicFilter filter;
    // design() must clamp lowpassPosition into 0..1 and write the clamped value back.
    for (const auto& [written, stored] :
         {std::pair{1.5f, 1.0f}, std::pair{-0.5f, 0.0f}, std::pair{0.3f, 0.3f}}) {
        filter.lowpassPosition = written;
        filter.design(true);
        EXPECT_EQ(filter.lowpassPosition, stored);
    }
    // Cutoff at or above 20000 Hz or half the rate: no low-pass.
    filter.lowpassPosition = 0.1f; // 22050 - 0.1 * (22050 - 100) = 19855 Hz
    filter.design(true);
    EXPECT_NE(filter.c0, 1.0);
    filter.lowpassPosition = 0.0f;
    filter.design(true);
    EXPECT_EQ(filter.c0, 1.0);
    EXPECT_EQ(filter.c1, 0.0);
    filter.rate = 32000.0f;
    filter.lowpassPosition = 0.2f; // 17660 Hz, above half of 32000
    filter.design(true);
    EXPECT_EQ(filter.c0, 1.0);
}

TEST(DynamicFilter, SettingChangesRampOverTheInterval) {
    DynamicFilter filter;
    filter.processMono(0.0f); // the first sample's immediate design; the next redesign comes in 45 samples
    // After the first sample the countdown equals the interval of 45.
    ASSERT_EQ(filter.countdown, 45);
    filter.gainDb = -6.0f;
    filter.lowpassPosition = 0.5f;
    const DynamicFilter old = filter;
    // 44 samples leave the countdown just short of the redesign, so the new settings must not show
    // yet.
    for (int n = 0; n < 44; ++n) filter.processMono(0.0f);
    EXPECT_TRUE(sameCoefficients(filter, old)); // nothing moves before the redesign

    DynamicFilter designedNow = filter;
    // The copy designed at once holds the end point the ramp has to reach.
    designedNow.design(true);
    double previous = filter.coefficients[DynamicFilter::kB0];
    filter.processMono(0.0f); // the redesign, then the first step
    // The first step after the redesign. The loop then requires the same increment on each of the
    // 45 samples, a linear ramp that must end within 1e-12 of the target.
    const double step = filter.coefficients[DynamicFilter::kB0] - previous;
    ASSERT_NE(step, 0.0);
    for (int n = 1; n < 45; ++n) {
        previous = filter.coefficients[DynamicFilter::kB0];
        filter.processMono(0.0f);
        EXPECT_NEAR(filter.coefficients[DynamicFilter::kB0] - previous, step, 1e-12) << n;
    }
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(filter.coefficients[i], designedNow.coefficients[i], 1e-12) << i;
    EXPECT_NEAR(filter.c0, designedNow.c0, 1e-12);
    EXPECT_NEAR(filter.c1, designedNow.c1, 1e-12);

    // Writing -1 into countdown redesigns on the next sample without a ramp.
    filter.gainDb = 12.0f;
    // -1 is also the value a newly constructed filter holds.
    filter.countdown = -1;
    filter.processMono(0.0f);
    DynamicFilter expected = filter;
    expected.design(true);
    EXPECT_TRUE(sameCoefficients(filter, expected));
}

TEST(DynamicFilter, FadeOutReachesSilenceAfterTheFadeTime) {
    DynamicFilter filter = withSettings(6, 1000, 1, 44100);
    filter.fadeTime = 0.01f; // 441 samples
    filter.processMono(0.5f);
    filter.fadeOut = true;
    int sample = 1;
    float out = 0.0f;
    // Runs until the countdown is 1, so the next sample is the redesign that sees fadeOut. An
    // output above 0.1 shows that nothing has faded yet.
    for (; filter.countdown != 1; ++sample) out = filter.processMono(0.5f);
    EXPECT_GT(std::fabs(out), 0.1f);
    // The redesign at this sample starts the fade; 441 steps later every coefficient is 0.
    for (int n = 0; n < 441; ++n) out = filter.processMono(0.5f);
    // Ten more samples let any state left in the filter pass out before the output is checked.
    for (int n = 0; n < 10; ++n) out = filter.processMono(0.5f);
    EXPECT_NEAR(out, 0.0f, 1e-9f);
    for (double c : filter.coefficients) EXPECT_NEAR(c, 0.0, 1e-12);
}

TEST(DynamicFilter, StereoMatchesMonoPerChannel) {
    // Left carries x and right 0.25x. Left must equal the mono output bit for bit, and right only
    // within 1e-6, because float rounding of the scaled input differs.
    DynamicFilter mono = withSettings(7, 2000, 3, 44100);
    mono.lowpassPosition = 0.7f;
    mono.design(true);
    DynamicFilter stereo = mono;
    std::mt19937 rng(11);
    std::normal_distribution<float> dist(0.0f, 0.3f);
    for (int n = 0; n < 4000; ++n) {
        const float x = dist(rng);
        float l = x, r = 0.25f * x;
        stereo.processStereo(l, r);
        const float m = mono.processMono(x);
        ASSERT_EQ(l, m) << n;
        ASSERT_NEAR(r, 0.25f * m, 1e-6f) << n;
    }
}

TEST(DynamicFilter, BadSettingsHoldTheCoefficients) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        // A pointer to member, so one loop can drive any float setting.
        float DynamicFilter::*field;
        float bad;
    };
    const Case cases[] = {
        {"NaN gain", &DynamicFilter::gainDb, nan},
        {"infinite gain", &DynamicFilter::gainDb, inf},
        {"NaN frequency", &DynamicFilter::frequency, nan},
        {"NaN Q", &DynamicFilter::q, nan},
        {"NaN rate", &DynamicFilter::rate, nan},
        {"zero rate", &DynamicFilter::rate, 0.0f},
        {"NaN compensation", &DynamicFilter::compensation, nan},
        {"infinite output gain", &DynamicFilter::outputGain, inf},
        {"NaN low-pass position", &DynamicFilter::lowpassPosition, nan},
        {"NaN fade time", &DynamicFilter::fadeTime, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DynamicFilter filter = withSettings(6, 1000, 1, 44100);
        DynamicFilter clean = filter;
        // Read back, so the good value can be restored after the disturbance.
        const float good = filter.*c.field;
        for (int n = 0; n < 6000; ++n) {
            // Bad values are written for samples 1000 to 1999. The output must stay finite
            // throughout, and after sample 5000 it must match the undisturbed copy within 1e-4.
            const bool disturbed = n >= 1000 && n < 2000;
            filter.*c.field = disturbed ? c.bad : good;
            // With fadeOut tied to the bad fade time, the fade case skips the final comparison,
            // since a fade changes the output.
            if (c.field == &DynamicFilter::fadeTime) filter.fadeOut = disturbed;
            const float x = static_cast<float>(std::sin(0.07 * n));
            const float y = filter.processMono(x);
            const float reference = clean.processMono(x);
            ASSERT_TRUE(std::isfinite(y)) << n;
            if (n > 5000 && c.field != &DynamicFilter::fadeTime) {
                EXPECT_NEAR(y, reference, 1e-4f) << n;
            }
        }
    }
}

} // namespace
} // namespace TESK
