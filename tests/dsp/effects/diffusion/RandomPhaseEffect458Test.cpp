/*
 * Tests three crossover-based diffusers, RandomPhaseEffect4, 5 and 8, which split the input into
 * low and high bands and send one band or both through seeded allpass chains. kKinds builds each
 * one with depth 10 ms, base 3 ms and a 2000 Hz crossover so the shared tests can loop over all
 * three. referenceBands rebuilds the crossover from separate Linkwitz-Riley filters to predict the
 * output when the chains are left out. Per-kind tests check reconstruction at mix 0, the seamless
 * switch to whole-sample delays, band routing at extreme crossovers, the wet band's latency, and
 * when delay changes take effect.
 */
#include "dsp/effects/diffusion/RandomPhaseEffect4.h"
#include "dsp/effects/diffusion/RandomPhaseEffect5.h"
#include "dsp/effects/diffusion/RandomPhaseEffect8.h"

#include "dsp/blocks/LinkwitzRiley2.h"
#include "dsp/blocks/LinkwitzRiley4.h"
#include "engine/script/FastMath.h"
#include "tests/dsp/effects/diffusion/DiffusionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace TESK {
namespace {

struct Rendered {
    std::vector<float> left, right;
};

Rendered render(EffectBase& effect, const std::vector<float>& in, bool sameOnBoth = false,
                const std::function<void(size_t)>& afterSample = nullptr) {
    Rendered out{std::vector<float>(in.size()), std::vector<float>(in.size())};
    for (size_t i = 0; i < in.size(); ++i) {
        float l = in[i], r = sameOnBoth ? in[i] : -in[i];
        effect.processSample(&l, &r, l, r);
        out.left[i] = l;
        out.right[i] = r;
        // The hook runs after each sample, so a test can read effect state that the sample just
        // changed.
        if (afterSample) afterSample(i);
    }
    return out;
}

// The two bands of a crossover as the effects split them, from independent filter instances.
template <typename Split>
void referenceBands(const std::vector<float>& in, float frequency, std::vector<float>& low,
                    std::vector<float>& high) {
    // Each filter is fresh, so the reference starts from its initial state; mode 0 is the low-pass
    // and 1 the high-pass.
    Split lowPass, highPass;
    lowPass.mode = 0.0f;
    highPass.mode = 1.0f;
    lowPass.frequency = highPass.frequency = frequency;
    low.resize(in.size());
    high.resize(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        float unused;
        // The same sample goes in on both channels, and the second output is thrown away.
        lowPass.processSample(&low[i], &unused, in[i], in[i]);
        highPass.processSample(&high[i], &unused, in[i], in[i]);
    }
}

using Factory = std::function<std::unique_ptr<EffectBase>(float seed, float spread, float mix)>;

struct Kind {
    const char* name;
    Factory make;
};

// Arguments are seed, depth, base delay, spread, mix and crossover frequency; only seed, spread
// and mix vary across the shared tests.
const Kind kKinds[] = {
    {"RandomPhaseEffect4",
     [](float seed, float spread, float mix) {
         return std::make_unique<RandomPhaseEffect4>(seed, 10.0f, 3.0f, spread, mix, 2000.0f);
     }},
    {"RandomPhaseEffect5",
     [](float seed, float spread, float mix) {
         return std::make_unique<RandomPhaseEffect5>(seed, 10.0f, 3.0f, spread, mix, 2000.0f);
     }},
    {"RandomPhaseEffect8",
     [](float seed, float spread, float mix) {
         return std::make_unique<RandomPhaseEffect8>(seed, 10.0f, 3.0f, spread, mix, 2000.0f);
     }},
};

TEST(BandSplitDiffusers, TheSameSeedRendersIdenticallyAndAnotherSeedDiffers) {
    const std::vector<float> in = test::noiseSignal(6000, 31);
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        // Each instance is built fresh for its render, so equal seeds must give equal output and
        // seed 6 must not.
        const std::vector<float> first = render(*kind.make(5.0f, 1.0f, 1.0f), in).left;
        EXPECT_EQ(render(*kind.make(5.0f, 1.0f, 1.0f), in).left, first);
        EXPECT_NE(render(*kind.make(6.0f, 1.0f, 1.0f), in).left, first);
    }
}

TEST(BandSplitDiffusers, SpreadZeroWithIdenticalInputsGivesIdenticalOutputs) {
    const std::vector<float> in = test::noiseSignal(6000, 32);
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        // Spread 0 against spread 1, with the same input on both sides.
        const Rendered same = render(*kind.make(5.0f, 0.0f, 1.0f), in, true);
        EXPECT_EQ(same.left, same.right);
        const Rendered apart = render(*kind.make(5.0f, 1.0f, 1.0f), in, true);
        EXPECT_NE(apart.left, apart.right);
    }
}

TEST(RandomPhaseEffect4, MixZeroGivesTheCrossoversAllpassReconstruction) {
    const std::vector<float> in = test::noiseSignal(4000, 33);
    std::vector<float> low, high;
    // A fourth-order Linkwitz-Riley reference at 1000 Hz; at mix 0 the output must be low plus
    // high, the crossover's own allpass sum.
    referenceBands<LinkwitzRiley4>(in, 1000.0f, low, high);
    RandomPhaseEffect4 effect(5.0f, 10.0f, 0.0f, 1.0f, 0.0f, 1000.0f);
    const Rendered out = render(effect, in, true);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out.left[i], low[i] + high[i], 1e-6f) << i;

    RandomPhaseEffect4 impulse(5.0f, 10.0f, 0.0f, 1.0f, 0.0f, 1000.0f);
    // Flat to 0.01 dB: the summed bands lose no frequency even though their phase is shifted.
    const test::StereoResponse h = test::impulseResponse(impulse, 1 << 14);
    EXPECT_LT(test::magnitudeRange(h.left).spreadDb(), 0.01);
}

TEST(RandomPhaseEffect4, TheHandOverToWholeSampleDelaysIsSeamless) {
    // A low sine through the chains: when the glide settles, the stages go on with the same recurrence on
    // whole-sample delays, so the output keeps moving as smoothly as before.
    RandomPhaseEffect4 effect(3.0f, 10.0f, 4.0f, 1.0f, 1.0f, 20000.0f);
    const double w = 6.283185307179586 * 100.0 / 44100.0;
    std::vector<float> in(6000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(0.5 * std::sin(w * i));
    size_t settled = 0;
    const Rendered out = render(effect, in, true, [&](size_t i) {
        // Records the first sample after which rampActive reads false, which marks the end of the
        // glide.
        if (settled == 0 && !effect.rampActive) settled = i;
    });
    ASSERT_GT(settled, 0u);
    // A 100 Hz sine of amplitude 0.5 moves by at most 0.5 * 2pi * 100 / 44100, about 0.0071, per
    // sample, so the 0.03 limit is about four times that and catches a jump at the switch.
    double largestStep = 0.0;
    // Looks at the 32 samples on either side of the switch.
    for (size_t i = settled - 32; i < settled + 32; ++i)
        largestStep = std::max(largestStep, std::fabs(static_cast<double>(out.left[i + 1]) - out.left[i]));
    EXPECT_LT(largestStep, 0.03);
}

TEST(RandomPhaseEffect5, ExtremeCrossoversSendEverythingThroughOneBand) {
    const std::vector<float> in = test::noiseSignal(4000, 34);
    // 10 Hz: all of the input is high band, which always passes the chains, whatever mix says.
    RandomPhaseEffect5 lowMix(5.0f, 10.0f, 3.0f, 1.0f, 0.0f, 10.0f);
    RandomPhaseEffect5 fullMix(5.0f, 10.0f, 3.0f, 1.0f, 1.0f, 10.0f);
    // Equal outputs show that mix has no effect when nothing is in the low band.
    EXPECT_EQ(render(lowMix, in).left, render(fullMix, in).left);

    // 20 kHz: all of it is low band; the chains get in * mix and the rest is added back.
    RandomPhaseEffect5 wet(5.0f, 10.0f, 3.0f, 1.0f, 1.0f, 20000.0f);
    RandomPhaseEffect5 part(5.0f, 10.0f, 3.0f, 1.0f, 0.3f, 20000.0f);
    const Rendered wetOut = render(wet, in);
    const Rendered partOut = render(part, in);
    // 0.3 of the wet output plus 0.7 of the input: the low band is the whole input, so the part
    // left dry is 0.7 of it.
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(partOut.left[i], 0.3f * wetOut.left[i] + 0.7f * in[i], 1e-5f) << i;
}

TEST(RandomPhaseEffect5, WithBothBandsDryItIsTheSecondOrderReconstruction) {
    const std::vector<float> in = test::noiseSignal(4000, 35);
    std::vector<float> low, high;
    referenceBands<LinkwitzRiley2>(in, 1500.0f, low, high);
    // mix 0 together with highMix 0 leaves both bands dry.
    RandomPhaseEffect5 effect(5.0f, 10.0f, 3.0f, 1.0f, 0.0f, 1500.0f);
    effect.highMix = 0.0f;
    const Rendered out = render(effect, in, true);
    // The second-order Linkwitz-Riley bands are summed as low minus high, the sign at which they
    // add to a flat magnitude.
    for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out.left[i], low[i] - high[i], 1e-6f) << i;

    RandomPhaseEffect5 impulse(5.0f, 10.0f, 3.0f, 1.0f, 0.0f, 1500.0f);
    impulse.highMix = 0.0f;
    const test::StereoResponse h = test::impulseResponse(impulse, 1 << 14);
    EXPECT_LT(test::magnitudeRange(h.left).spreadDb(), 0.01);
}

TEST(RandomPhaseEffect8, TheWetLowBandComesFifteenSamplesLate) {
    // Coefficient 0 and depth 0 make each stage a one-sample delay: the wet low band arrives 15 + 3
    // samples after the dry high band.
    const std::vector<float> in = test::noiseSignal(3000, 36);
    std::vector<float> low, high;
    referenceBands<LinkwitzRiley4>(in, 1000.0f, low, high);
    // Depth 0, base 0 and full mix, with allpassGain 0 written before reset.
    RandomPhaseEffect8 effect(5.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1000.0f);
    effect.allpassGain = 0.0f;
    effect.reset();
    const Rendered out = render(effect, in, true);
    const float wetGain = fastSqrt(1.0f);
    // At mix 1 the dry gain is exactly 0, so no dry low band leaks in.
    EXPECT_EQ(effect.dryGain, 0.0f);
    // Before any wet sample arrives, only the high band appears.
    for (size_t i = 0; i < 16; ++i) ASSERT_NEAR(out.left[i], high[i], 1e-6f) << i;
    // From sample 19 on, the wet low band is the reference delayed by 18 samples and scaled by
    // fastSqrt(1); samples 16 to 18 are not checked.
    for (size_t i = 19; i < in.size(); ++i)
        ASSERT_NEAR(out.left[i], high[i] + wetGain * low[i - 18], 1e-5f) << i;
}

TEST(RandomPhaseEffect8, DelaysChangeOnlyAtABlockBoundaryAfterAWatchedChange) {
    RandomPhaseEffect8 effect(5.0f, 10.0f, 0.0f, 1.0f, 1.0f, 1000.0f);
    // The first stage's delay before any change.
    const float before = effect.stageDelays[0];
    std::vector<float> in = test::noiseSignal(64, 37);
    for (size_t i = 0; i < 20; ++i) {
        float l = in[i], r = in[i];
        effect.processSample(&l, &r, l, r);
    }
    effect.depth = 20.0f; // between the boundaries after samples 15 and 31
    // Samples 20 to 31 still run before the next boundary, so the old delay must hold through all
    // of them.
    for (size_t i = 20; i < 32; ++i) {
        float l = in[i], r = in[i];
        effect.processSample(&l, &r, l, r);
        ASSERT_EQ(effect.stageDelays[0], before) << i;
    }
    float l = in[32], r = in[32];
    effect.processSample(&l, &r, l, r);
    // Doubling the depth from 10 to 20 doubles the delay, which is recomputed at the boundary that
    // sample 32 crosses.
    EXPECT_FLOAT_EQ(effect.stageDelays[0], 2.0f * before);
}

TEST(RandomPhaseEffect8, BaseDelayGrowsNothingAndStaysOutOfTheDelays) {
    RandomPhaseEffect8 effect(5.0f, 10.0f, 50.0f, 0.5f, 1.0f, 1000.0f);
    // A separate sequence built from the same seed reproduces the effect's six draws.
    diffusion::SeededSequence sequence(5.0f);
    float r[6];
    for (float& v : r) v = sequence.next();
    for (int k = 0; k < 3; ++k) {
        // Each of the first three delays is 0.000499 * depth * its draw; the 50 ms base delay adds
        // nothing.
        EXPECT_FLOAT_EQ(effect.stageDelays[k], 0.000499f * 10.0f * r[k]);
        // With spread 0.5, each of the last three delays blends its own draw with the matching
        // draw of the first three in equal parts.
        EXPECT_FLOAT_EQ(effect.stageDelays[k + 3], 0.000499f * 10.0f * (0.5f * r[k] + 0.5f * r[k + 3]));
    }
    // The lines stay at 8192 samples even with a 50 ms base delay.
    for (const Allpass& stage : effect.allpasses) EXPECT_EQ(stage.line.size, 8192u); // 0.1 s at 44.1 kHz
}

TEST(BandSplitDiffusers, ArgumentsInScriptOrder) {
    RandomPhaseEffect4 four;
    RandomPhaseEffect5 five;
    RandomPhaseEffect8 eight;
    // Checks the count, the field order, the nullptr past the end, and that no effect reports
    // itself as transparent.
    auto check = [](EffectBase& effect, float* seed, float* depth, float* base, float* spread, float* mix,
                    float* crossover) {
        float* const fields[] = {seed, depth, base, spread, mix, crossover};
        EXPECT_EQ(effect.argumentCount(), 6);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(effect.argumentField(i), fields[i]) << i;
        EXPECT_EQ(effect.argumentField(6), nullptr);
        EXPECT_FALSE(effect.isTransparent());
    };
    check(four, &four.seed, &four.depth, &four.baseDelay, &four.stereoSpread, &four.mix,
          &four.crossoverFrequency);
    check(five, &five.seed, &five.depth, &five.baseDelay, &five.stereoSpread, &five.mix,
          &five.crossoverFrequency);
    check(eight, &eight.seed, &eight.depth, &eight.baseDelay, &eight.stereoSpread, &eight.mix,
          &eight.crossoverFrequency);
}

} // namespace
} // namespace TESK
