/*
 * Tests three utility effects. Gain1 turns decibels into a linear factor with fastPow2 and caches
 * it against the last decibel value. Drive1 multiplies both channels by a plain gain.
 * StereoExpander1 keeps the mid of a mid/side split and scales the side by its width. Each effect
 * is checked against a double-precision reference. The tests also check that processSample,
 * processBlock split at an arbitrary point and processMonoBlock agree, and they check argument
 * fields and the transparent and silent flags. When a parameter turns NaN or infinite, the effect
 * must keep producing finite output from its last usable value.
 */
#include "dsp/effects/Drive1.h"
#include "dsp/effects/Gain1.h"
#include "dsp/effects/StereoExpander1.h"

#include "engine/script/FastMath.h"
#include "tests/dsp/effects/EffectDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace TESK {
namespace {

using test::EffectDriver;
using test::Stereo;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(Gain1, DecibelsBecomeTheirLinearFactor) {
    for (float dB : {-60.0f, -6.0f, -0.5f, 3.0f, 12.0f, 24.0f}) {
        SCOPED_TRACE(dB);
        Gain1 effect(dB);
        Stereo audio = test::noise(256, 7);
        const Stereo dry = audio;
        EffectDriver driver(effect);
        driver.run(audio);
        // The reference is 10^(dB/20). For example, -6 dB gives about 0.501.
        const double factor = std::pow(10.0, dB / 20.0);
        for (size_t i = 0; i < audio.size(); ++i) {
            // The fast power approximation stays within 0.01 % of 10^(dB/20).
            EXPECT_NEAR(audio.left[i], dry.left[i] * factor, 1e-4 * factor * std::fabs(dry.left[i]) + 1e-9);
            EXPECT_NEAR(audio.right[i], dry.right[i] * factor,
                        1e-4 * factor * std::fabs(dry.right[i]) + 1e-9);
        }
    }
    Gain1 minusSix(-6.0f);
    // 0.1660964 is log2(10) / 20, so fastPow2(dB · 0.1660964) approximates 10^(dB/20). For -6 dB
    // the exponent is -0.9965784. Exact equality pins down this formula bit for bit.
    EXPECT_EQ(minusSix.gainFactor, fastPow2(-0.9965784f));
    EXPECT_NEAR(minusSix.gainFactor, 0.501, 5e-4);
}

TEST(Gain1, FollowsItsFieldAndIsTransparentAtZero) {
    Gain1 effect;
    EXPECT_EQ(effect.argumentCount(), 1);
    EXPECT_EQ(effect.argumentField(0), &effect.gainDb);
    EXPECT_EQ(effect.argumentField(1), nullptr);
    EXPECT_TRUE(effect.isTransparent());
    EXPECT_STREQ(effect.displayName.getText(), "Gain1");

    effect.gainDb = 6.0f;
    EXPECT_FALSE(effect.isTransparent());
    float l, r;
    effect.processSample(&l, &r, 1.0f, -1.0f);
    // At 6 dB the factor is about 1.995.
    EXPECT_EQ(l, fastPow2(6.0f * 0.1660964f)) << "a new value is used at the very next sample";
    EXPECT_EQ(r, -l);
    // The cached decibel value now matches the field, so later samples can reuse the factor
    // without recomputing it.
    EXPECT_EQ(effect.cachedGainDb, 6.0f);

    effect.gainFactor = 3.0f; // stale on purpose: reset recomputes whether or not gainDb changed
    effect.reset();
    EXPECT_EQ(effect.gainFactor, fastPow2(6.0f * 0.1660964f));
}

TEST(Drive1, ScalesLinearlyWithoutShaping) {
    Drive1 half(0.5f);
    // The noise has amplitude 4. Halving a float is exact, so EXPECT_EQ holds sample by sample.
    Stereo audio = test::noise(128, 3, 4.0f); // far beyond full scale: nothing clips
    const Stereo dry = audio;
    EffectDriver driver(half);
    driver.run(audio);
    for (size_t i = 0; i < audio.size(); ++i) {
        EXPECT_EQ(audio.left[i], dry.left[i] / 2);
        EXPECT_EQ(audio.right[i], dry.right[i] / 2);
    }

    Drive1 effect;
    EXPECT_TRUE(effect.isTransparent());
    EXPECT_FALSE(effect.isSilent());
    // A gain of zero marks the effect as silent.
    effect.gain = 0.0f;
    EXPECT_TRUE(effect.isSilent());
    EXPECT_FALSE(effect.isTransparent()) << "silent is not transparent: the engine must call it";
    float l = 1, r = 1;
    effect.processSample(&l, &r, l, r);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(r, 0.0f);
}

// Mid/side reference: the mid (L + R) / 2 passes, the side (L - R) / 2 is multiplied by the width.
TEST(StereoExpander1, KeepsTheMidAndScalesTheSide) {
    // The widths include 0 (mono), -1 (channel swap) and values above 1. The mid/side check has to
    // hold for all of them.
    for (float width : {0.0f, 0.5f, 1.0f, 2.0f, -1.0f, 3.5f}) {
        SCOPED_TRACE(width);
        StereoExpander1 effect(width);
        const Stereo dry = test::noise(128, 11);
        // Form 0 runs sample by sample and form 1 runs one block. Both reuse the same effect, and
        // its state does not change the result.
        for (int form = 0; form < 2; ++form) {
            Stereo out(dry.size());
            if (form == 0) {
                for (size_t i = 0; i < dry.size(); ++i)
                    effect.processSample(&out.left[i], &out.right[i], dry.left[i], dry.right[i]);
            } else {
                effect.processBlock(dry.left.data(), dry.right.data(), out.left.data(), out.right.data(),
                                    static_cast<unsigned>(dry.size()));
            }
            for (size_t i = 0; i < dry.size(); ++i) {
                const double mid = (static_cast<double>(dry.left[i]) + dry.right[i]) / 2;
                const double side = (static_cast<double>(dry.left[i]) - dry.right[i]) / 2;
                // The mid must pass unchanged while the side is multiplied by the width, each
                // within 2e-6 of the double reference.
                EXPECT_NEAR((out.left[i] + out.right[i]) / 2.0, mid, 2e-6);
                EXPECT_NEAR((out.left[i] - out.right[i]) / 2.0, width * side, 2e-6);
            }
        }
    }
    // Exact corner cases on values without rounding.
    StereoExpander1 swap(-1.0f);
    float l, r;
    swap.processSample(&l, &r, 0.25f, 0.75f);
    // For 0.25 and 0.75 the mid is 0.5 and the side is -0.25. With width -1, L = 0.5 + 0.25 = 0.75
    // and R = 0.25.
    EXPECT_EQ(l, 0.75f);
    EXPECT_EQ(r, 0.25f);
    StereoExpander1 mono(0.0f);
    mono.processSample(&l, &r, 0.25f, 0.75f);
    EXPECT_EQ(l, 0.5f);
    EXPECT_EQ(r, 0.5f);
    StereoExpander1 wide(2.0f);
    wide.processSample(&l, &r, 0.25f, 0.75f);
    // Width 2 gives L = 0.5 + 2 · (-0.25) = 0, written here as 2 · 0.25 - 0.5.
    EXPECT_EQ(l, 2 * 0.25f - 0.5f);
    EXPECT_TRUE(StereoExpander1().isTransparent());
    EXPECT_FALSE(wide.isTransparent());
}

TEST(UtilityEffects, BlockFormsMatchTheSampleForm) {
    const Stereo dry = test::noise(100, 5);
    // The block form runs in two calls of 37 and 63 samples, covering all 100. Any state carried
    // across the boundary has to match the sample form exactly.
    auto compare = [&](EffectBase& bySample, EffectBase& byBlock) {
        Stereo a(dry.size()), b(dry.size());
        for (size_t i = 0; i < dry.size(); ++i)
            bySample.processSample(&a.left[i], &a.right[i], dry.left[i], dry.right[i]);
        byBlock.processBlock(dry.left.data(), dry.right.data(), b.left.data(), b.right.data(), 37);
        byBlock.processBlock(dry.left.data() + 37, dry.right.data() + 37, b.left.data() + 37,
                             b.right.data() + 37, 63);
        for (size_t i = 0; i < dry.size(); ++i) {
            EXPECT_EQ(a.left[i], b.left[i]) << i;
            EXPECT_EQ(a.right[i], b.right[i]) << i;
        }
    };
    Gain1 g1(-3.0f), g2(-3.0f);
    compare(g1, g2);
    Drive1 d1(1.7f), d2(1.7f);
    compare(d1, d2);

    Gain1 gain(-3.0f);
    Drive1 drive(1.7f);
    std::vector<float> monoOut(dry.size());
    // processMonoBlock reads one input and applies the same cached factor that the stereo path
    // uses.
    gain.processMonoBlock(dry.left.data(), monoOut.data(), static_cast<unsigned>(dry.size()));
    for (size_t i = 0; i < dry.size(); ++i) EXPECT_EQ(monoOut[i], gain.gainFactor * dry.left[i]);
    drive.processMonoBlock(dry.left.data(), monoOut.data(), static_cast<unsigned>(dry.size()));
    for (size_t i = 0; i < dry.size(); ++i) EXPECT_EQ(monoOut[i], 1.7f * dry.left[i]);
}

TEST(UtilityEffects, NonFiniteParametersKeepTheLastUsableValue) {
    // Each effect runs three times: once with a good value, once with the bad value written into
    // its field, and once with the good value restored.
    for (float bad : {kNaN, kInf, -kInf}) {
        SCOPED_TRACE(bad);
        Gain1 gain(-6.0f);
        Drive1 drive(0.5f);
        StereoExpander1 expander(0.5f);
        float* fields[] = {&gain.gainDb, &drive.gain, &expander.width};
        EffectBase* effects[] = {&gain, &drive, &expander};
        for (int e = 0; e < 3; ++e) {
            float before[2], during[2], after[2];
            effects[e]->processSample(&before[0], &before[1], 0.5f, -0.25f);
            const float good = *fields[e];
            *fields[e] = bad;
            effects[e]->processSample(&during[0], &during[1], 0.5f, -0.25f);
            EXPECT_TRUE(std::isfinite(during[0]) && std::isfinite(during[1])) << e;
            *fields[e] = good;
            effects[e]->processSample(&after[0], &after[1], 0.5f, -0.25f);
            // The restored output must match the first output exactly, so the bad value left
            // nothing behind in any cache.
            EXPECT_EQ(after[0], before[0]) << e;
            EXPECT_EQ(after[1], before[1]) << e;
            // Gain1 takes infinite decibels as the extremes of its range; everything else holds.
            if (e != 0 || std::isnan(bad)) {
                EXPECT_EQ(during[0], before[0]) << e << ": the last value holds";
            }
        }
    }
    // -inf dB is silence as far as the approximation goes; absurdly high gains stay finite.
    Gain1 gain(-kInf);
    float l, r;
    gain.processSample(&l, &r, 1.0f, 1.0f);
    EXPECT_LT(l, 1e-30f);
    gain.gainDb = 5000.0f;
    gain.processSample(&l, &r, 1.0f, 1.0f);
    // 5000 dB still yields a finite factor above 1e37 rather than overflowing to infinity.
    EXPECT_TRUE(std::isfinite(l));
    EXPECT_GT(l, 1e37f);
}

} // namespace
} // namespace TESK
