/*
 * Tests the filter effects as the engine drives them through EffectDriver. The checks are: the
 * magnitude response against a textbook reference design, the rule each class uses to become
 * transparent and be skipped, the order in which arguments are bound, and the filter defaults. It
 * also checks the coefficient glide after a frequency jump, immediate redesign on a rate change or
 * reset, and robustness when a setting or an input sample is non-finite. Reference coefficients
 * and frequency responses come from the textbookDesign and responseOf helpers, and targetOf builds
 * the coefficient set a fresh effect designs for given settings.
 */
#include "dsp/effects/FilterEffect.h"

#include "tests/dsp/blocks/FilterReference.h"
#include "tests/dsp/effects/EffectDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace TESK {
namespace {

using test::EffectDriver;
using test::kPi;
using test::Stereo;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using Factory = std::function<std::unique_ptr<FilterEffect>()>;

// gainDb, frequency and q repeat the constructor arguments, so the reference design is made at the
// same settings. referenceType selects the reference formula passed to textbookDesign.
struct MagnitudeCase {
    const char* name;
    Factory make;
    int referenceType; // the textbook response the effect must have
    double gainDb, frequency, q;
};

const MagnitudeCase kMagnitudeCases[] = {
    {"FilterLP1", [] { return std::make_unique<FilterLP1>(1500.0f); }, 13, 0, 1500, 1},
    {"FilterLP2", [] { return std::make_unique<FilterLP2>(2000.0f); }, 1, 0, 2000, 1},
    {"FilterHP1", [] { return std::make_unique<FilterHP1>(300.0f); }, 14, 0, 300, 1},
    {"FilterHP2", [] { return std::make_unique<FilterHP2>(700.0f); }, 2, 0, 700, 1},
    {"FilterLS2", [] { return std::make_unique<FilterLS2>(400.0f, 9.0f); }, 8, 9, 400, 1},
    {"FilterHS2", [] { return std::make_unique<FilterHS2>(5000.0f, -8.0f); }, 9, -8, 5000, 1},
    {"FilterPeakingBand2", [] { return std::make_unique<FilterPeakingBand2>(1000.0f, 6.0f, 1.0f); }, 7, 6,
     1000, 1},
    {"FilterPeakingBand2 narrow", [] { return std::make_unique<FilterPeakingBand2>(3000.0f, -12.0f, 4.0f); },
     7, -12, 3000, 4},
    {"FilterBandPass2", [] { return std::make_unique<FilterBandPass2>(1200.0f, 2.0f); }, 5, 0, 1200, 2},
};

// All probe frequencies are below the 24 kHz Nyquist limit of the 48000 rate used here.
const double kProbeFrequencies[] = {50, 200, 400, 700, 1000, 1500, 3000, 5000, 9000, 16000};

// The impulse response, run through the engine's calls at the host rate, has the textbook magnitude
// response of the effect's filter type (to about 0.05 dB; the design uses the fast approximations).
TEST(FilterEffects, MagnitudeFollowsTheAnalyticResponseAtTheHostRate) {
    const float rate = 48000.0f;
    for (const MagnitudeCase& c : kMagnitudeCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FilterEffect> effect = c.make();
        // The right channel's impulse is -0.5, so its magnitude must be half the reference; the
        // sign does not change the magnitude.
        Stereo audio = test::impulse(16384, 1.0f, -0.5f);
        EffectDriver driver(*effect, rate);
        ASSERT_EQ(effect->filter.sampleRate, rate);
        driver.run(audio);
        // A skipped sample would leave the dry impulse in place and falsify the measured response.
        ASSERT_EQ(driver.skipped, 0);
        const std::vector<double> left(audio.left.begin(), audio.left.end());
        const std::vector<double> right(audio.right.begin(), audio.right.end());
        const test::Coefficients reference =
            test::textbookDesign(c.referenceType, c.gainDb, c.frequency, c.q, rate);
        for (double f : kProbeFrequencies) {
            // Converts the frequency to radians per sample; for example, 1000 Hz at 48000 gives
            // 2π/48 ≈ 0.131.
            const double w = 2.0 * kPi * f / rate;
            const double expected = std::abs(test::responseOf(reference, w));
            // The relative 0.6% is about 0.05 dB. The absolute 2e-4 keeps deeply attenuated probes
            // from needing impossible precision.
            EXPECT_NEAR(std::abs(test::responseOf(left, w)), expected, 0.006 * expected + 2e-4) << f << " Hz";
            // Both tolerance terms are halved along with the expected value.
            EXPECT_NEAR(std::abs(test::responseOf(right, w)), 0.5 * expected, 0.003 * expected + 2e-4)
                << f << " Hz";
        }
    }
}

TEST(FilterEffects, TransparencyFollowsEachClassRule) {
    struct Case {
        const char* name;
        Factory make;
        bool transparent;
    };
    // The cases pin the boundaries: LP2 is processed at 20000 but skipped at 20000.5, and HP is
    // skipped below 20. LS2 and HS2 treat the frequencies beyond the audio band differently. A
    // gain of 1e-6 is not transparent, so only an exact 0 gain counts.
    const Case cases[] = {
        {"LP1 default 22000", [] { return std::make_unique<FilterLP1>(); }, true},
        {"LP2 default 22000", [] { return std::make_unique<FilterLP2>(); }, true},
        {"LP1 20000", [] { return std::make_unique<FilterLP1>(20000.0f); }, false},
        {"LP2 20000", [] { return std::make_unique<FilterLP2>(20000.0f); }, false},
        {"LP2 20000.5", [] { return std::make_unique<FilterLP2>(20000.5f); }, true},
        {"HP1 19.9", [] { return std::make_unique<FilterHP1>(19.9f); }, true},
        {"HP2 19.9", [] { return std::make_unique<FilterHP2>(19.9f); }, true},
        {"HP1 20", [] { return std::make_unique<FilterHP1>(20.0f); }, false},
        {"HP2 20", [] { return std::make_unique<FilterHP2>(20.0f); }, false},
        {"HP2 default 22000", [] { return std::make_unique<FilterHP2>(); }, false},
        {"LS2 gain 0", [] { return std::make_unique<FilterLS2>(1000.0f, 0.0f); }, true},
        {"LS2 default", [] { return std::make_unique<FilterLS2>(); }, true},
        {"LS2 below 20", [] { return std::make_unique<FilterLS2>(19.0f, 3.0f); }, true},
        {"LS2 above 20000", [] { return std::make_unique<FilterLS2>(25000.0f, 3.0f); }, false},
        {"HS2 gain 0", [] { return std::make_unique<FilterHS2>(1000.0f, 0.0f); }, true},
        {"HS2 above 20000", [] { return std::make_unique<FilterHS2>(20001.0f, 3.0f); }, true},
        {"HS2 below 20", [] { return std::make_unique<FilterHS2>(19.0f, 3.0f); }, false},
        {"Peak gain 0", [] { return std::make_unique<FilterPeakingBand2>(1000.0f, 0.0f, 1.0f); }, true},
        {"Peak below 20", [] { return std::make_unique<FilterPeakingBand2>(19.0f, 3.0f, 1.0f); }, true},
        {"Peak above 20000", [] { return std::make_unique<FilterPeakingBand2>(20001.0f, 3.0f, 1.0f); }, true},
        {"Peak tiny gain", [] { return std::make_unique<FilterPeakingBand2>(1000.0f, 1e-6f, 1.0f); }, false},
        {"BandPass below 20", [] { return std::make_unique<FilterBandPass2>(19.0f, 1.0f); }, true},
        {"BandPass above 20000", [] { return std::make_unique<FilterBandPass2>(20001.0f, 1.0f); }, true},
        {"BandPass 1000", [] { return std::make_unique<FilterBandPass2>(1000.0f, 1.0f); }, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<FilterEffect> effect = c.make();
        EXPECT_EQ(effect->isTransparent(), c.transparent) << c.name;
        if (c.transparent) {
            // The engine skips it, so the signal passes bit for bit.
            Stereo audio = test::noise(64, 2);
            const Stereo dry = audio;
            EffectDriver driver(*effect);
            driver.run(audio);
            EXPECT_EQ(audio.left, dry.left) << c.name;
            // All 64 samples are counted as skipped, so the effect was never run.
            EXPECT_EQ(driver.skipped, 64) << c.name;
        }
    }
}

TEST(FilterEffects, ArgumentsAreBoundInScriptOrder) {
    FilterLP1 lp1;
    FilterHS2 hs2;
    FilterPeakingBand2 peak;
    FilterBandPass2 bandPass;
    EXPECT_EQ(lp1.argumentCount(), 1);
    EXPECT_EQ(lp1.argumentField(0), &lp1.frequency);
    EXPECT_EQ(lp1.argumentField(1), nullptr);
    EXPECT_EQ(hs2.argumentCount(), 2);
    EXPECT_EQ(hs2.argumentField(1), &hs2.gain);
    EXPECT_EQ(peak.argumentCount(), 3);
    EXPECT_EQ(peak.argumentField(0), &peak.frequency);
    EXPECT_EQ(peak.argumentField(1), &peak.gain);
    EXPECT_EQ(peak.argumentField(2), &peak.q);
    EXPECT_EQ(peak.argumentField(3), nullptr);
    EXPECT_EQ(bandPass.argumentCount(), 2);
    EXPECT_EQ(bandPass.argumentField(1), &bandPass.q);
    EXPECT_STREQ(peak.displayName.getText(), "FilterPeakingBand2");
    // Pins the initial gain as 0.
    EXPECT_EQ(peak.gain, 0.0f) << "defined before the first design";
    EXPECT_EQ(peak.filter.sampleRate, 44100.0f);
    EXPECT_TRUE(peak.filter.keepActive);
    EXPECT_TRUE(peak.filter.redesignOnRetarget);
    // This interval of 32 is the period that the glide test's 1/32 per-sample bound relies on.
    EXPECT_EQ(peak.filter.fixedRetargetInterval, 32);
}

// A fresh effect designed at those settings: the coefficients a change must arrive at.
std::vector<float> targetOf(float frequency, float gain, float q, float rate) {
    // Per the rate-change test below, setSampleRate designs at once, so target already holds the
    // coefficients for these settings.
    FilterPeakingBand2 fresh(frequency, gain, q);
    fresh.setSampleRate(rate);
    return std::vector<float>(std::begin(fresh.filter.target), std::end(fresh.filter.target));
}

TEST(FilterEffects, AFrequencyJumpGlidesWithoutAStep) {
    FilterPeakingBand2 effect(1000.0f, 9.0f, 2.0f);
    Stereo audio = test::noise(300, 9);
    float frequency = 1000.0f;
    // Writes the frequency before every sample, as a binding does, so a change takes effect from
    // the next sample.
    EffectDriver driver(effect, 44100.0f, [&](int64_t) { effect.frequency = frequency; });
    // 101 = 3·32 + 5, so the jump lands five samples into a retarget period.
    driver.run(audio, 0, 101); // somewhere inside a retarget period
    const std::vector<float> before = targetOf(1000.0f, 9.0f, 2.0f, 44100.0f);
    const std::vector<float> after = targetOf(4000.0f, 9.0f, 2.0f, 44100.0f);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(effect.filter.current[i], before[i]);

    frequency = 4000.0f;
    std::vector<float> previous(before);
    // 64 samples is two retarget intervals of 32.
    for (int n = 0; n < 64; ++n) {
        driver.run(audio, 101 + static_cast<size_t>(n), 1);
        for (int i = 0; i < 5; ++i) {
            const float moved = std::fabs(effect.filter.current[i] - previous[i]);
            // One 32nd of the whole change per sample at most: no step.
            EXPECT_LE(moved, std::fabs(after[i] - before[i]) / 32.0f * 1.001f + 1e-7f) << n << " " << i;
            previous[i] = effect.filter.current[i];
        }
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(effect.filter.target[i], after[i]);
        EXPECT_NEAR(effect.filter.current[i], after[i], 1e-5f) << "arrived within 64 samples";
    }
}

TEST(FilterEffects, SampleRateAndResetDesignAtOnceFromClearedMemories) {
    FilterPeakingBand2 effect(1000.0f, 6.0f, 1.0f);
    Stereo audio = test::noise(200, 4);
    EffectDriver driver(effect);
    driver.run(audio);
    ASSERT_NE(effect.filter.memoryL[2], 0.0f);

    // The effect stores the truncated integer 48000. The filter gets 48000.0, not 48000.7.
    effect.setSampleRate(48000.7f);
    EXPECT_EQ(effect.sampleRate, 48000);
    EXPECT_EQ(effect.filter.sampleRate, 48000.0f);
    const std::vector<float> at48 = targetOf(1000.0f, 6.0f, 1.0f, 48000.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(effect.filter.memoryL[i], 0.0f);
        EXPECT_EQ(effect.filter.memoryR[i], 0.0f);
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(effect.filter.target[i], at48[i]);
        EXPECT_EQ(effect.filter.current[i], at48[i]) << "no glide after a rate change";
    }

    driver.run(audio);
    effect.frequency = 2500.0f;
    // The frequency changes without processing any samples, so only the reset can have made the
    // new design.
    effect.reset();
    const std::vector<float> moved = targetOf(2500.0f, 6.0f, 1.0f, 48000.0f);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(effect.filter.current[i], moved[i]) << "reset designs at once";
    EXPECT_EQ(effect.filter.memoryL[0], 0.0f);
}

// A NaN or infinite setting from an expression leaves the last design in place: the output is bit for bit
// that of an effect whose setting simply held still, during the bad stretch and after it.
TEST(FilterEffects, NonFiniteSettingsBehaveLikeAHeldValue) {
    struct Case {
        const char* name;
        // A pointer to a member lets a single loop disturb any of the three settings.
        float FilterEffect::*field;
        float bad;
    };
    const Case cases[] = {
        {"frequency NaN", &FilterEffect::frequency, kNaN},
        {"gain NaN", &FilterEffect::gain, kNaN},
        {"gain +inf", &FilterEffect::gain, kInf},
        {"gain -inf", &FilterEffect::gain, -kInf},
        {"q NaN", &FilterEffect::q, kNaN},
        {"q inf", &FilterEffect::q, kInf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two effects get the same settings and the same noise. Exact equality of outputs
        // shows that the bad values were ignored and the last design was kept.
        FilterPeakingBand2 disturbed(2000.0f, 6.0f, 1.5f), steady(2000.0f, 6.0f, 1.5f);
        const float good = disturbed.*c.field;
        Stereo a = test::noise(1000, 21), b = a;
        EffectDriver driveA(disturbed, 44100.0f,
                            [&](int64_t n) { disturbed.*c.field = (n >= 300 && n < 555) ? c.bad : good; });
        EffectDriver driveB(steady);
        driveA.run(a);
        driveB.run(b);
        EXPECT_EQ(a.left, b.left);
        EXPECT_EQ(a.right, b.right);
    }
}

TEST(FilterEffects, AbsurdSettingsNeverLeaveNonFiniteOutput) {
    // Besides the infinities, the list includes finite values outside a sane range, such as zero,
    // tiny and negative values.
    const float absurd[] = {kInf, -kInf, 1e30f, -1e30f, 0.0f, 1e-30f, -5.0f};
    for (float value : absurd) {
        for (int field = 0; field < 3; ++field) {
            SCOPED_TRACE(std::to_string(value) + " in field " + std::to_string(field));
            FilterPeakingBand2 effect(2000.0f, 6.0f, 1.5f);
            float* target = field == 0 ? &effect.frequency : field == 1 ? &effect.gain : &effect.q;
            const float good = *target;
            Stereo audio = test::noise(2000, 8);
            EffectDriver driver(effect, 44100.0f,
                                [&](int64_t n) { *target = (n >= 500 && n < 1000) ? value : good; });
            driver.run(audio);
            for (size_t i = 0; i < audio.size(); ++i) {
                ASSERT_TRUE(std::isfinite(audio.left[i]) && std::isfinite(audio.right[i])) << i;
            }
            // The memories are checked at the end too, so a corrupted state cannot hide behind
            // finite output.
            for (float m : effect.filter.memoryL) EXPECT_TRUE(std::isfinite(m));
        }
    }
}

TEST(FilterEffects, NonFiniteInputIsForgottenAtTheNextSample) {
    FilterLP2 effect(1000.0f);
    EffectDriver driver(effect);
    Stereo audio = test::noise(400, 6);
    audio.left[100] = kNaN;
    audio.right[200] = kInf;
    driver.run(audio);
    for (size_t i = 0; i < audio.size(); ++i)
        ASSERT_TRUE(std::isfinite(audio.left[i]) && std::isfinite(audio.right[i])) << i;
    // The bad sample itself comes out as zero rather than spreading through the recursive
    // memories.
    EXPECT_EQ(audio.left[100], 0.0f);

    // The sample after each bad one is filtered from cleared memories, not zeroed.
    EXPECT_NE(audio.left[101], 0.0f);
    EXPECT_NE(audio.right[201], 0.0f);
}

} // namespace
} // namespace TESK
