/*
 * Checks the nested allpass diffuser NestedAPEffect1 by driving it with impulses and noise and
 * reading its output and public fields. Impulse tests pin the allpass property (unit energy, flat
 * magnitude) and the exact latency of the path through both delays and both modulators. Noise
 * tests compare the dry/wet mix and the modulated delays against an unmodulated twin. The last
 * tests check that reset clears every stage and that script arguments map, in order, to the gain
 * and delay fields. Each test builds its own effect, so no state carries between them.
 */
#include "dsp/effects/diffusion/NestedAPEffect1.h"

#include "tests/dsp/effects/diffusion/DiffusionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace TESK {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Unit energy together with a magnitude spread under 0.01 dB across the spectrum means the
// response is an allpass; 1 << 16 samples give the diffused tail room to decay before the sums are
// taken.
TEST(NestedAPEffect1, DiffusesAnImpulseWithUnitEnergyAndAFlatMagnitude) {
    // The default levels make it the diffuser alone (with both levels at zero it would output silence).
    NestedAPEffect1 effect(0.6f, 0.5f, 0.0123f, 0.0071f);
    const test::StereoResponse h = test::impulseResponse(effect, 1 << 16);
    EXPECT_NEAR(test::energy(h.left), 1.0, 1e-4);
    EXPECT_LT(test::magnitudeRange(h.left).spreadDb(), 0.01);
    EXPECT_EQ(h.left, h.right);

    // Diffused: no echo carries much of the energy, and many carry some.
    int echoes = 0;
    float largest = 0.0f;
    // Every sample above 1e-3 counts as an echo, and the largest magnitude is tracked; one tall
    // spike holding most of the energy would fail the first bound.
    for (float v : h.left) {
        largest = std::max(largest, std::fabs(v));
        if (std::fabs(v) > 1e-3f) ++echoes;
    }
    EXPECT_LT(largest, 0.75f);
    EXPECT_GT(echoes, 100);
}

TEST(NestedAPEffect1, AtGainsZeroTheImpulseCrossesBothDelaysAndBothModulators) {
    struct Case {
        float outer, inner; // seconds
        size_t expected;    // 2 + outer + 2 + inner samples, each delay int(44100 * t), under a sample: 2
    };
    // Worked: 0.01 s and 0.03 s give 441 and 1323 samples plus the fixed 4. Both under a sample
    // give 2 + 2 + 2 + 2 = 8. 0.001 s gives 44 plus 6. A 5 s outer delay is expected at 16384
    // samples, so the outer length is capped there.
    const Case cases[] = {
        {0.01f, 0.03f, 4 + 441 + 1323}, {0.0f, 0.0f, 8}, {0.0f, 0.001f, 6 + 44}, {5.0f, 0.0f, 6 + 16384}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.outer << " / " << c.inner << " s");
        NestedAPEffect1 effect(0.0f, 0.0f, c.outer, c.inner);
        effect.setSampleRate(96000); // the lines stay at 44100 Hz
        // Forty samples past the expected peak, so peakIndex can see where the peak lies and would
        // catch one that came later.
        const test::StereoResponse h = test::impulseResponse(effect, c.expected + 40);
        EXPECT_EQ(test::peakIndex(h.left), c.expected);
        // A peak of 1 and a total energy of 1 leave nothing anywhere else, so with both gains at
        // zero each stage acts as a pure delay.
        EXPECT_NEAR(h.left[c.expected], 1.0f, 1e-6f);
        EXPECT_NEAR(test::energy(h.left), 1.0, 1e-6);
    }
}

// Both instances get the same noise and the same settings, so wetOnly's output is exactly the wet
// part that mixed must weigh; the check is per sample, so a timing difference would fail too.
TEST(NestedAPEffect1, DryAndWetMixTheInputAndTheDiffuser) {
    NestedAPEffect1 wetOnly(0.5f, 0.5f, 0.002f, 0.003f);
    NestedAPEffect1 mixed(0.5f, 0.5f, 0.002f, 0.003f);
    mixed.dry = 0.25f;
    mixed.wet = 0.5f;
    const std::vector<float> in = test::noiseSignal(3000, 11);
    for (float x : in) {
        float wl = x, wr = x, ml = x, mr = x;
        wetOnly.processSample(&wl, &wr, wl, wr);
        mixed.processSample(&ml, &mr, ml, mr);
        ASSERT_NEAR(ml, 0.25f * x + 0.5f * wl, 1e-6f);
    }
}

TEST(NestedAPEffect1, ModulatorArgumentsSetDepthRateAndQuadraturePhases) {
    struct Case {
        std::vector<float> values; // script arguments from the fifth on
        float outerDepth, outerRate, innerDepth, innerRate;
        bool phased;
    };
    // The table pins how many values are needed: none or one value changes nothing; two set depth
    // and rate for both the outer and the inner modulators; three still copy the outer pair
    // inward; only four give the inner pair its own depth and rate.
    const Case cases[] = {
        {{}, 0.0f, 0.0f, 0.0f, 0.0f, false},
        {{0.004f}, 0.0f, 0.0f, 0.0f, 0.0f, false},
        {{0.002f, 0.3f}, 0.002f, 0.3f, 0.002f, 0.3f, true},
        {{0.002f, 0.3f, 0.001f}, 0.002f, 0.3f, 0.002f, 0.3f, true},
        {{0.002f, 0.3f, 0.001f, 0.7f}, 0.002f, 0.3f, 0.001f, 0.7f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.values.size() << " values");
        NestedAPEffect1 effect(0.5f, 0.5f, 0.01f, 0.03f);
        effect.setModulators(c.values.data(), static_cast<int32_t>(c.values.size()));
        // The order is left outer, left inner, right outer, right inner, so i moves the start
        // phase on by a quarter turn each time: 0, pi/2, pi, 3pi/2.
        const SineModulator* modulators[4] = {&effect.nestedL.modulator, &effect.nestedL.inner.modulator,
                                              &effect.nestedR.modulator, &effect.nestedR.inner.modulator};
        for (int i = 0; i < 4; ++i) {
            const bool outer = i % 2 == 0;
            EXPECT_EQ(modulators[i]->depth, outer ? c.outerDepth : c.innerDepth) << i;
            EXPECT_EQ(modulators[i]->rate, outer ? c.outerRate : c.innerRate) << i;
            if (!c.phased) {
                EXPECT_EQ(modulators[i]->phase, 0.0f);
                continue;
            }
            // Set to i * pi / 2, then one 64-sample step on.
            const double step = modulators[i]->rate * kTwoPi * 64.0 / 44100.0;
            const double expected = i * kTwoPi / 4 + step;
            // Comparing sine and cosine, not the phase itself, accepts a phase wrapped to any 2pi
            // range.
            EXPECT_NEAR(std::sin(modulators[i]->phase), std::sin(expected), 1e-5) << i;
            EXPECT_NEAR(std::cos(modulators[i]->phase), std::cos(expected), 1e-5) << i;
        }
    }
}

// Four seconds of noise go through a modulated instance and an unmodulated one with the same gains
// and delays.
TEST(NestedAPEffect1, ModulatedDelaysSweepAndStayBounded) {
    NestedAPEffect1 swept(0.5f, 0.5f, 0.01f, 0.03f);
    NestedAPEffect1 still(0.5f, 0.5f, 0.01f, 0.03f);
    const float values[] = {0.002f, 0.3f};
    swept.setModulators(values, 2);
    const std::vector<float> in = test::noiseSignal(44100 * 4, 3);
    double inEnergy = 0.0, outEnergy = 0.0, difference = 0.0;
    for (float x : in) {
        float l = x, r = x, sl = x, sr = x;
        swept.processSample(&l, &r, l, r);
        still.processSample(&sl, &sr, sl, sr);
        ASSERT_TRUE(std::isfinite(l) && std::isfinite(r));
        inEnergy += static_cast<double>(x) * x;
        outEnergy += static_cast<double>(l) * l;
        difference += static_cast<double>(l - sl) * (l - sl);
    }
    // The swept delays read between samples, which dulls white noise inside the loops, but the loops
    // never gain.
    EXPECT_GT(outEnergy / inEnergy, 0.3);
    EXPECT_LT(outEnergy / inEnergy, 1.0);
    // A residual above a tenth of the input energy shows the modulation really moves the delays
    // instead of leaving the output the same as the still instance's.
    EXPECT_GT(difference / inEnergy, 0.1);
}

// Noise first fills every delay line, the modulated inner ones included. After reset, 5000 silent
// samples must come out exactly zero, which fails if any ring keeps a trace.
TEST(NestedAPEffect1, ResetSilencesEveryRingInnerStagesIncluded) {
    NestedAPEffect1 effect(0.7f, 0.6f, 0.01f, 0.03f);
    const float values[] = {0.002f, 0.3f};
    effect.setModulators(values, 2);
    const std::vector<float> in = test::noiseSignal(5000, 5);
    for (float x : in) {
        float l = x, r = x;
        effect.processSample(&l, &r, l, r);
    }
    effect.reset();
    for (int i = 0; i < 5000; ++i) {
        float l = 0.0f, r = 0.0f;
        effect.processSample(&l, &r, l, r);
        ASSERT_EQ(l, 0.0f) << i;
        ASSERT_EQ(r, 0.0f) << i;
    }
}

TEST(NestedAPEffect1, ArgumentsReachGainsThenDelays) {
    NestedAPEffect1 effect;
    // Index 4, one past the count, must return nullptr rather than some other field.
    EXPECT_EQ(effect.argumentCount(), 4);
    EXPECT_EQ(effect.argumentField(0), &effect.outerGain);
    EXPECT_EQ(effect.argumentField(1), &effect.innerGain);
    EXPECT_EQ(effect.argumentField(2), &effect.outerDelay);
    EXPECT_EQ(effect.argumentField(3), &effect.innerDelay);
    EXPECT_EQ(effect.argumentField(4), nullptr);
    EXPECT_FALSE(effect.isTransparent());
}

} // namespace
} // namespace TESK
