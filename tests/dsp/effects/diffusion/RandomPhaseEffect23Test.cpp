/*
 * Tests RandomPhaseEffect2, the LFO-driven form, and RandomPhaseEffect3, the seeded form, side by
 * side wherever their behaviour should match. Both take six arguments: rate or seed, depth, base
 * delay, stereo spread, mix and damping frequency. The impulse tests see three stages, checking a
 * flat magnitude and the direct path. The LFO form's draws come from globalRandomState, which
 * tests store before each construction, while the seeded form's output follows its rounded seed.
 * The remaining tests pin mix weighting, stereo spread, gliding and reset at control boundaries,
 * block-split independence, and LFOs that keep running through reset.
 */
#include "dsp/effects/diffusion/RandomPhaseEffect2.h"
#include "dsp/effects/diffusion/RandomPhaseEffect3.h"

#include "engine/script/FastMath.h"
#include "tests/dsp/blocks/SineFit.h"
#include "tests/dsp/effects/diffusion/DiffusionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace TESK {
namespace {

using RandomPhaseEffect23Test = test::SeededRandomTest;

struct Rendered {
    std::vector<float> left, right;
};

// in on the left and -in on the right (or in on both) through processSample, with an optional field write
// before each sample.
Rendered render(EffectBase& effect, const std::vector<float>& in, bool sameOnBoth = false,
                const std::function<void(size_t)>& beforeSample = nullptr) {
    // The optional hook runs before each sample, so a test can write a field at an exact sample
    // index.
    Rendered out{std::vector<float>(in.size()), std::vector<float>(in.size())};
    for (size_t i = 0; i < in.size(); ++i) {
        if (beforeSample) beforeSample(i);
        float l = in[i], r = sameOnBoth ? in[i] : -in[i];
        effect.processSample(&l, &r, l, r);
        out.left[i] = l;
        out.right[i] = r;
    }
    return out;
}

// Builds the seeded form behind EffectBase so it can share loops and unique_ptr slots with
// RandomPhaseEffect2.
std::unique_ptr<EffectBase> makeSeeded(float seed, float depth, float baseDelay, float spread, float mix,
                                       float damping) {
    return std::make_unique<RandomPhaseEffect3>(seed, depth, baseDelay, spread, mix, damping);
}

TEST_F(RandomPhaseEffect23Test, UndampedStagesAreAllpassesWithAFlatMagnitude) {
    // Depth 0 and 10 ms: every stage a whole 441-sample allpass (0.5 - z^-442) / (1 - 0.5 z^-442).
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "RandomPhaseEffect2" : "RandomPhaseEffect3");
        std::unique_ptr<EffectBase> effect;
        if (kind == 0) {
            // Rate 0.5 Hz, depth 0, base 10 ms, full spread, fully wet, and damping at 30000 Hz,
            // above the 22050 Hz Nyquist limit.
            effect = std::make_unique<RandomPhaseEffect2>(0.5f, 0.0f, 10.0f, 1.0f, 1.0f, 30000.0f);
        } else {
            effect = makeSeeded(7.0f, 0.0f, 10.0f, 1.0f, 1.0f, 30000.0f);
        }
        const test::StereoResponse h = test::impulseResponse(*effect, 1 << 15);
        EXPECT_NEAR(test::energy(h.left), 1.0, 1e-4);
        // Unit energy with a flat magnitude shows the three stages stay allpass once they are
        // mixed.
        EXPECT_LT(test::magnitudeRange(h.left).spreadDb(), 0.01);
        // 0.5 cubed, the direct path of three stages, times the wet gain (sqrt(1) = 1.0000184 in the LFO
        // form).
        EXPECT_NEAR(h.left[0], 0.125f, 3e-6f);
    }
}

TEST_F(RandomPhaseEffect23Test, SeededFractionalDelaysNeverGain) {
    // A 10 ms depth and a 4 ms base give delays that fall between samples, unlike the whole
    // 441-sample delays above.
    auto effect = makeSeeded(2.0f, 10.0f, 4.0f, 1.0f, 1.0f, 30000.0f);
    const test::StereoResponse h = test::impulseResponse(*effect, 1 << 15);
    // Fractional delays read with linear interpolation inside the loops dull the top octaves; nothing gains.
    EXPECT_GT(test::energy(h.left), 0.3);
    // highestDb under 0.01 means no frequency comes out louder than it went in.
    EXPECT_LT(test::magnitudeRange(h.left).highestDb, 0.01);
}

TEST_F(RandomPhaseEffect23Test, TheSameSeedRendersIdenticallyAndAnotherSeedDiffers) {
    const std::vector<float> in = test::noiseSignal(6000, 12);
    auto renderSeed = [&](float seed) {
        auto effect = makeSeeded(seed, 10.0f, 4.0f, 1.0f, 1.0f, 30000.0f);
        return render(*effect, in).left;
    };
    const std::vector<float> two = renderSeed(2.0f);
    EXPECT_EQ(renderSeed(2.0f), two);
    EXPECT_EQ(renderSeed(2.4f), two); // seeds are rounded
    EXPECT_NE(renderSeed(3.0f), two);
    // 2.4 rounds to 2 and 2.6 to 3, so seeds within half a unit of the same integer render alike.
    EXPECT_EQ(renderSeed(2.6f), renderSeed(3.0f));
}

TEST_F(RandomPhaseEffect23Test, TheSeedsSequenceStepsBeforeEachRead) {
    // Seed 5, base delay 0 and damping 0; one sample triggers the first control update.
    RandomPhaseEffect3 effect(5.0f, 10.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    float l = 0.0f, r = 0.0f;
    effect.processSample(&l, &r, l, r);
    uint32_t x = 5;
    for (int i = 0; i < 6; ++i) {
        // Replays the linear congruential step from seed 5: the state steps first and is read only
        // afterwards, so the first target comes from the stepped value, not from 5 itself.
        x = x * 214013u + 2531011u;
        // Bits 16 to 30 of the state, scaled into 0 .. 1.
        const float target = static_cast<float>((x >> 16) & 0x7fffu) / 32767.0f;
        // The first update aims every value from 0 over 64 samples; one step has been taken.
        EXPECT_FLOAT_EQ(effect.ramps.modulation[i].step, target / 64.0f) << i;
    }
    // Six draws feed the six modulation ramps; the stored seed then holds the state after a
    // seventh step.
    x = x * 214013u + 2531011u;
    EXPECT_EQ(effect.randomSeed, static_cast<int32_t>(x));
}

TEST_F(RandomPhaseEffect23Test, MixWeighsLinearlyInTheSeededFormAndByPowerInTheLfoForm) {
    const std::vector<float> in = test::noiseSignal(5000, 2);
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "RandomPhaseEffect2" : "RandomPhaseEffect3");
        auto make = [&](float mix) -> std::unique_ptr<EffectBase> {
            // Storing state 0 inside make gives the LFO form the same draws for both mix settings.
            globalRandomState.store(0);
            if (kind == 0) return std::make_unique<RandomPhaseEffect2>(1.0f, 8.0f, 2.0f, 1.0f, mix, 30000.0f);
            return makeSeeded(4.0f, 8.0f, 2.0f, 1.0f, mix, 30000.0f);
        };
        // Each one rendered right after its construction, so both LFO sets draw the same targets.
        const Rendered wet = render(*make(1.0f), in);
        const Rendered mixed = render(*make(0.5f), in);
        // Both sides get the same weight: the LFO form uses fastSqrt(0.5) for wet and dry, an
        // equal-power split, while the seeded form uses 0.5 for each.
        const float weight = kind == 0 ? fastSqrt(0.5f) : 0.5f; // about 0.7071 / exactly 0.5
        for (size_t i = 0; i < in.size(); ++i) {
            ASSERT_NEAR(mixed.left[i], weight * wet.left[i] + weight * in[i], 1e-5f) << i;
        }
    }
}

TEST_F(RandomPhaseEffect23Test, SpreadZeroWithIdenticalInputsGivesIdenticalOutputs) {
    const std::vector<float> in = test::noiseSignal(8000, 6);
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "RandomPhaseEffect2" : "RandomPhaseEffect3");
        std::unique_ptr<EffectBase> spreadZero, spreadOne;
        if (kind == 0) {
            spreadZero = std::make_unique<RandomPhaseEffect2>(3.0f, 8.0f, 2.0f, 0.0f, 1.0f, 30000.0f);
            spreadOne = std::make_unique<RandomPhaseEffect2>(3.0f, 8.0f, 2.0f, 1.0f, 1.0f, 30000.0f);
        } else {
            spreadZero = makeSeeded(9.0f, 8.0f, 2.0f, 0.0f, 1.0f, 30000.0f);
            spreadOne = makeSeeded(9.0f, 8.0f, 2.0f, 1.0f, 1.0f, 30000.0f);
        }
        // The same input goes to both channels, so only spread can make them differ.
        const Rendered same = render(*spreadZero, in, true);
        EXPECT_EQ(same.left, same.right);
        const Rendered apart = render(*spreadOne, in, true);
        EXPECT_NE(apart.left, apart.right);
    }
}

TEST_F(RandomPhaseEffect23Test, ChangesApplyAtOnceAfterResetAndGlideOverOneBlockLater) {
    RandomPhaseEffect3 effect(3.0f, 8.0f, 2.0f, 1.0f, 1.0f, 30000.0f);
    const std::vector<float> in = test::noiseSignal(2000, 1);
    // mix 0 written before sample 640, a control boundary: the gains glide over 640 .. 703.
    const Rendered out = render(effect, in, false, [&](size_t i) {
        // 640 is ten blocks of 64, so the write lands exactly on a control boundary.
        if (i == 640) effect.mix = 0.0f;
    });
    // Sample 672 lies in the middle of the glide, so the output there still carries wet signal.
    EXPECT_GT(std::fabs(out.left[672] - in[672]), 1e-3f);
    // From 704 on the glide is over, and mix 0 passes the input unscaled in the seeded form.
    for (size_t i = 704; i < in.size(); ++i) ASSERT_NEAR(out.left[i], in[i], 1e-6f) << i;

    effect.mix = 1.0f;
    // mix is 1 going into reset and 0 after it. A first output sample equal to the input shows the
    // new mix took effect at once instead of gliding.
    effect.reset();
    effect.mix = 0.0f;
    const Rendered afterReset = render(effect, in);
    EXPECT_EQ(afterReset.left[0], in[0]);
}

TEST_F(RandomPhaseEffect23Test, TheDefaultDampingLeavesNearlyTheInput) {
    // dampingFrequency 0 puts the stage low-passes at 20 Hz: what they let through is all the stages change.
    auto effect = makeSeeded(1.0f, 10.0f, 4.0f, 1.0f, 1.0f, 0.0f);
    // A 5000 Hz sine, far above the 20 Hz stage low-passes.
    const double w = test::kTwoPi * 5000.0 / 44100.0;
    const double gain = test::sineGain(
        [&](float x) {
            float l = x, r = x;
            effect->processSample(&l, &r, l, r);
            return l;
        },
        w, 5000, 10000);
    // The gain must be within 2 percent of unity.
    EXPECT_NEAR(gain, 1.0, 0.02);
}

TEST_F(RandomPhaseEffect23Test, TheLfoBlockFormBelowFullSpreadIsTheSamplePath) {
    const std::vector<float> in = test::noiseSignal(3000, 17);
    globalRandomState.store(0);
    // Spread 0.5 with damping 3000 Hz; the per-sample instance and the block instance start from
    // the same stored state and get the same input on both channels.
    RandomPhaseEffect2 perSample(2.0f, 8.0f, 2.0f, 0.5f, 0.8f, 3000.0f);
    const Rendered expected = render(perSample, in, true);

    globalRandomState.store(0);
    RandomPhaseEffect2 block(2.0f, 8.0f, 2.0f, 0.5f, 0.8f, 3000.0f);
    std::vector<float> outL(in.size()), outR(in.size());
    // One call over all 3000 samples must match the sample path exactly on both channels.
    block.processBlock(in.data(), in.data(), outL.data(), outR.data(), static_cast<unsigned>(in.size()));
    EXPECT_EQ(outL, expected.left);
    EXPECT_EQ(outR, expected.right);
}

TEST_F(RandomPhaseEffect23Test, TheLfoBlockFormsDoNotDependOnTheBlockSplit) {
    const std::vector<float> in = test::noiseSignal(4000, 23);
    for (const float damping : {0.0f, 2000.0f}) {
        SCOPED_TRACE(::testing::Message() << "damping " << damping);
        // Damping 0 and 2000 Hz; each run stores the state again and rebuilds the effect, so only
        // the split varies.
        auto run = [&](const std::vector<unsigned>& splits) {
            globalRandomState.store(0);
            RandomPhaseEffect2 effect(5.0f, 8.0f, 2.0f, 1.0f, 0.7f, damping);
            std::vector<float> outL(in.size()), outR(in.size());
            size_t at = 0;
            for (size_t k = 0; at < in.size(); ++k) {
                const unsigned n =
                    std::min<unsigned>(splits[k % splits.size()], static_cast<unsigned>(in.size() - at));
                effect.processBlock(&in[at], &in[at], &outL[at], &outR[at], n);
                at += n;
            }
            return outL;
        };
        const std::vector<float> whole = run({4000});
        EXPECT_EQ(run({1}), whole);
        EXPECT_EQ(run({17, 64, 3, 500}), whole);
        // This also rules out NaN or infinity anywhere in the block path.
        for (float v : whole) ASSERT_TRUE(std::isfinite(v));
    }
}

TEST_F(RandomPhaseEffect23Test, TheLfosKeepRunningAcrossReset) {
    RandomPhaseEffect2 effect(20.0f, 8.0f, 2.0f, 1.0f, 1.0f, 30000.0f);
    // Renders first, so the LFOs have stepped and drawn before reset.
    render(effect, test::noiseSignal(3000, 1));
    const float before = effect.lfos[0].value;
    const uint32_t drawn = globalRandomState.load();
    effect.reset();
    // Reset keeps the LFO value and draws nothing more from globalRandomState, but it does set
    // firstUpdate again.
    EXPECT_EQ(effect.lfos[0].value, before);
    EXPECT_EQ(globalRandomState.load(), drawn);
    EXPECT_TRUE(effect.firstUpdate);
}

TEST_F(RandomPhaseEffect23Test, ArgumentsInScriptOrder) {
    RandomPhaseEffect2 lfoForm;
    RandomPhaseEffect3 seeded;
    float* const lfoFields[] = {&lfoForm.lfoRate,      &lfoForm.depth, &lfoForm.baseDelay,
                                &lfoForm.stereoSpread, &lfoForm.mix,   &lfoForm.dampingFrequency};
    float* const seededFields[] = {&seeded.seed,         &seeded.depth, &seeded.baseDelay,
                                   &seeded.stereoSpread, &seeded.mix,   &seeded.dampingFrequency};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(lfoForm.argumentField(i), lfoFields[i]);
        EXPECT_EQ(seeded.argumentField(i), seededFields[i]);
    }
    EXPECT_EQ(lfoForm.argumentField(6), nullptr);
    EXPECT_EQ(seeded.argumentField(6), nullptr);
    EXPECT_EQ(lfoForm.argumentCount(), 6);
    EXPECT_EQ(seeded.argumentCount(), 6);
    // As constructed, the seeded form's first stage has a delay line of 1024 samples.
    EXPECT_EQ(seeded.allpasses[0].line.size, 1024u);
}

} // namespace
} // namespace TESK
