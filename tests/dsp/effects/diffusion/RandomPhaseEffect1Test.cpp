/*
 * Exercises RandomPhaseEffect1, a randomly wandering modulated delay with an allpass stage,
 * through its per-sample form, its modulated-delay block form and its stereo and mono block forms.
 * The shared globalRandomState decides the LFO draws, so tests that compare two instances store
 * the same state before constructing each one. Block forms are checked bit for bit, either against
 * the sample path or against themselves under different block splits. Spectral tests check the
 * allpass magnitude, the damped form's low-band behaviour and the absence of sidebands at the LFO
 * point rate. The rest pins reset, the construction draws, the line sizes and the argument order.
 */
#include "dsp/effects/diffusion/RandomPhaseEffect1.h"

#include "engine/script/FastMath.h"
#include "tests/dsp/blocks/FilterReference.h"
#include "tests/dsp/blocks/SineFit.h"
#include "tests/dsp/effects/diffusion/DiffusionTestSupport.h"
#include "tests/dsp/effects/spectral/SpectralPeak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace TESK {
namespace {

using RandomPhaseEffect1Test = test::SeededRandomTest;

struct Rendered {
    std::vector<float> left, right;
};

// Noise (left) and its negation (right) through processSample.
Rendered render(EffectBase& effect, size_t n, uint32_t seed = 21, bool sameOnBoth = false) {
    // Both outputs are returned in full so tests can compare whole vectors with EXPECT_EQ. By
    // default the right channel gets the negated noise, so the two inputs differ.
    const std::vector<float> in = test::noiseSignal(n, seed);
    Rendered out{std::vector<float>(n), std::vector<float>(n)};
    for (size_t i = 0; i < n; ++i) {
        float l = in[i], r = sameOnBoth ? in[i] : -in[i];
        effect.processSample(&l, &r, l, r);
        out.left[i] = l;
        out.right[i] = r;
    }
    return out;
}

TEST_F(RandomPhaseEffect1Test, WithoutDepthOrBaseDelayItDelaysByOneSample) {
    // Arguments are lfoRate, depth, baseDelay, stereoSpread and mix, in that order, so this is
    // depth 0, base delay 0 and fully wet.
    RandomPhaseEffect1 effect(0.2f, 0.0f, 0.0f, 1.0f, 1.0f);
    const std::vector<float> in = test::noiseSignal(3000, 4);
    const Rendered out = render(effect, in.size(), 4, true);
    // The loop starts at 1 because each output is compared with the input one sample earlier, and
    // sample 0 has no earlier input.
    for (size_t i = 1; i < in.size(); ++i) ASSERT_NEAR(out.left[i], in[i - 1], 1e-5f) << i;
}

TEST_F(RandomPhaseEffect1Test, MixZeroPassesTheInputAtTheApproximateUnitGain) {
    for (const float spread : {1.0f, 0.5f}) {
        SCOPED_TRACE(::testing::Message() << "spread " << spread);
        // mix 0 with a 5 ms depth and a 1 ms base: the delay is running, but none of it may reach
        // the output.
        RandomPhaseEffect1 effect(0.2f, 5.0f, 1.0f, spread, 0.0f);
        const std::vector<float> in = test::noiseSignal(2000, 9);
        const Rendered out = render(effect, in.size(), 9);
        const float unit = fastSqrt(1.0f); // 1.0000184
        for (size_t i = 0; i < in.size(); ++i) {
            // Exact equality, so the dry path scales by fastSqrt(1) and nothing else, on the
            // negated right channel too.
            ASSERT_EQ(out.left[i], unit * in[i]) << i;
            ASSERT_EQ(out.right[i], unit * -in[i]) << i;
        }
    }
}

TEST_F(RandomPhaseEffect1Test, SpreadZeroGivesBothChannelsTheSameDelays) {
    // Spread 0 with the same input on both sides; any per-channel difference in the delay draws
    // would show as unequal vectors.
    RandomPhaseEffect1 effect(3.0f, 8.0f, 1.0f, 0.0f, 1.0f);
    const Rendered out = render(effect, 20000, 5, true);
    EXPECT_EQ(out.left, out.right);

    // Storing state 0 before the second instance makes its draws start from a known state, so the
    // inequality comes from the full spread.
    globalRandomState.store(0);
    RandomPhaseEffect1 independent(3.0f, 8.0f, 1.0f, 1.0f, 1.0f);
    const Rendered apart = render(independent, 20000, 5, true);
    EXPECT_NE(apart.left, apart.right);
}

TEST_F(RandomPhaseEffect1Test, TheSameDrawsRenderTheSameSound) {
    auto renderFrom = [](uint32_t state) {
        // The state is stored before construction because construction draws from
        // globalRandomState.
        globalRandomState.store(state);
        RandomPhaseEffect1 effect(2.0f, 6.0f, 0.5f, 1.0f, 0.7f);
        return render(effect, 10000).left;
    };
    const std::vector<float> first = renderFrom(0);
    EXPECT_EQ(renderFrom(0), first);
    EXPECT_NE(renderFrom(12345), first);
}

TEST_F(RandomPhaseEffect1Test, TheModulatedDelayBlockIsTheSamplePathInBlocks) {
    for (const float spread : {1.0f, 0.3f}) {
        SCOPED_TRACE(::testing::Message() << "spread " << spread);
        globalRandomState.store(0);
        RandomPhaseEffect1 perSample(1.5f, 6.0f, 2.0f, spread, 0.6f);
        const Rendered expected = render(perSample, 5000);

        globalRandomState.store(0);
        RandomPhaseEffect1 blocks(1.5f, 6.0f, 2.0f, spread, 0.6f);
        const std::vector<float> in = test::noiseSignal(5000, 21);
        std::vector<float> inR(in.size()), outL(in.size()), outR(in.size());
        // The right input is negated to match what render feeds the per-sample instance.
        for (size_t i = 0; i < in.size(); ++i) inR[i] = -in[i];
        // Sizes around 64 are cycled with k % 6 and clipped to the samples left, so block ends
        // fall at many offsets.
        const unsigned splits[] = {1, 63, 64, 200, 7, 1000};
        size_t at = 0;
        for (int k = 0; at < in.size(); ++k) {
            const unsigned n = std::min<unsigned>(splits[k % 6], static_cast<unsigned>(in.size() - at));
            blocks.processModulatedDelayBlock(&in[at], &inR[at], &outL[at], &outR[at], n);
            at += n;
        }
        // Exact equality: the block form must reproduce the per-sample rounding, not merely come
        // close to it.
        EXPECT_EQ(outL, expected.left);
        EXPECT_EQ(outR, expected.right);
    }
}

// The block forms with parameters held still: one block or uneven blocks, the same output.
TEST_F(RandomPhaseEffect1Test, BlockFormsDoNotDependOnTheBlockSplit) {
    struct Case {
        const char* name;
        float damping;
        float spread;
        bool mono;
    };
    const Case cases[] = {{"plain", 0.0f, 1.0f, false},
                          {"plain, spread", 0.0f, 0.4f, false},
                          {"damped", 1000.0f, 1.0f, false},
                          {"damped, spread", 1000.0f, 0.4f, false},
                          {"mono", 0.0f, 1.0f, true}};
    const std::vector<float> in = test::noiseSignal(4000, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each run stores the state again and builds a fresh effect, so only the split differs; in
        // the mono case the left result comes from processMonoBlock.
        auto run = [&](const std::vector<unsigned>& splits) {
            globalRandomState.store(0);
            RandomPhaseEffect1 effect(4.0f, 6.0f, 1.0f, c.spread, 0.8f);
            effect.dampingFrequency = c.damping;
            std::vector<float> outL(in.size()), outR(in.size());
            size_t at = 0;
            for (size_t k = 0; at < in.size(); ++k) {
                const unsigned n =
                    std::min<unsigned>(splits[k % splits.size()], static_cast<unsigned>(in.size() - at));
                if (c.mono) {
                    effect.processMonoBlock(&in[at], &outL[at], n);
                } else {
                    effect.processBlock(&in[at], &in[at], &outL[at], &outR[at], n);
                }
                at += n;
            }
            return outL;
        };
        // One block of 4000, single-sample blocks, and a repeating uneven cycle of 17, 64, 3 and
        // 500 must all give the same left output bit for bit.
        const std::vector<float> whole = run({4000});
        EXPECT_EQ(run({1}), whole);
        EXPECT_EQ(run({17, 64, 3, 500}), whole);
    }
}

TEST_F(RandomPhaseEffect1Test, TheAllpassBlockFormKeepsAFlatMagnitude) {
    // Depth and base delay 0: a still allpass on the shortest delay.
    RandomPhaseEffect1 effect(0.2f, 0.0f, 0.0f, 1.0f, 1.0f);
    effect.allpassGain = 0.6f;
    std::vector<float> h(4096), silent(4096);
    h[0] = 1.0f;
    std::vector<float> right(h.size());
    // h is both the input and the output buffer, so the block form is also exercised in place.
    effect.processBlock(h.data(), silent.data(), h.data(), right.data(), static_cast<unsigned>(h.size()));
    EXPECT_NEAR(test::energy(h), 1.0, 1e-4);
    EXPECT_LT(test::magnitudeRange(h).spreadDb(), 0.01);
}

TEST_F(RandomPhaseEffect1Test, TheDampedBlockFormAllpassesOnlyBelowItsCutoff) {
    // wet = x - low + allpass(low): it departs from the input by at most twice the low-pass's share.
    const double cutoff = 1000.0;
    // k is the one-pole coefficient for the cutoff: at 1000 Hz, exp(-2pi * 1000 / 44100) is about
    // 0.867.
    const double k = std::exp(-test::kTwoPi * cutoff / 44100.0);
    // The magnitude of (1 - k) / (1 - k e^-jw): unity at DC, falling above the cutoff.
    auto lowPassMagnitude = [k](double w) { return (1.0 - k) / std::abs(1.0 - k * std::polar(1.0, -w)); };
    auto largestDeparture = [&](double hertz) {
        globalRandomState.store(0);
        RandomPhaseEffect1 effect(0.2f, 5.0f, 1.0f, 1.0f, 1.0f);
        effect.dampingFrequency = static_cast<float>(cutoff);
        const double w = test::kTwoPi * hertz / 44100.0;
        double worst = 0.0;
        // Single-sample blocks are used, and the first 4000 samples are skipped so the filters
        // settle before the worst departure is taken.
        for (int n = 0; n < 20000; ++n) {
            const float x = static_cast<float>(std::sin(w * n));
            float l, r;
            effect.processBlock(&x, &x, &l, &r, 1);
            if (n > 4000) worst = std::max(worst, std::fabs(static_cast<double>(l) - x));
        }
        return worst;
    };
    for (const double hertz : {8000.0, 15000.0}) {
        const double w = test::kTwoPi * hertz / 44100.0;
        // At 15 kHz the low-pass magnitude is about 0.081, so the departure must stay under about
        // 0.17; at 8 kHz it is about 0.13.
        EXPECT_LT(largestDeparture(hertz), 2.0 * lowPassMagnitude(w) + 0.01) << hertz;
    }
    // At 100 Hz nearly all of the sine is low band, so the allpass must move it by more than 0.3.
    EXPECT_GT(largestDeparture(100.0), 0.3);
}

TEST_F(RandomPhaseEffect1Test, TheMonoBlockCrossfadesLinearly) {
    // mix 0 through processMonoBlock.
    RandomPhaseEffect1 dryOnly(0.2f, 5.0f, 1.0f, 1.0f, 0.0f);
    const std::vector<float> in = test::noiseSignal(1000, 3);
    std::vector<float> out(in.size());
    dryOnly.processMonoBlock(in.data(), out.data(), static_cast<unsigned>(in.size()));
    // Exact equality here, unlike processSample at mix 0, which scales by fastSqrt(1).
    EXPECT_EQ(out, in);
}

// The delay glides from one LFO point to the next (one every 65 samples) without a step, so a sine comes out
// with nothing but its slow wander: no sidebands at +-rate / 65, where a step at every point would put them.
// The carrier's own level is the input's (the delay passes a sine at unit gain).
TEST_F(RandomPhaseEffect1Test, TheWanderingDelayAddsNoSidebandsAtItsPointRate) {
    struct Case {
        double rate;
        float depth; // ms
    };
    // Two sample rates and two depths. The point spacing is 65 samples at either rate, so the
    // sideband offset grows with the rate.
    for (const Case c : {Case{44100, 1.0f}, Case{44100, 5.0f}, Case{96000, 1.0f}, Case{96000, 5.0f}}) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, depth " << c.depth << " ms");
        globalRandomState.store(0);
        RandomPhaseEffect1 effect(1.0f, c.depth, 1.0f, 1.0f, 1.0f);
        effect.setSampleRate(static_cast<float>(c.rate));
        const double tone = 5000.0, amplitude = 0.5;
        const int settle = 4096, kept = 16384;
        std::vector<float> out;
        for (int n = 0; n < settle + kept; ++n) {
            float l = static_cast<float>(amplitude * std::sin(2 * test::kPi * tone * n / c.rate)), r = l;
            effect.processSample(&l, &r, l, r);
            if (n >= settle) out.push_back(l);
        }
        const double carrier = amplitude / 4; // a Hann-windowed sine of this amplitude
        // At 44100 Hz the offset is about 678 Hz, putting the sidebands near 4322 and 5678 Hz; at
        // 96000 Hz the offset is about 1477 Hz.
        for (const double side : {tone - c.rate / 65, tone + c.rate / 65}) {
            double largest = 0;
            // The scan covers 10 Hz either side in 1 Hz steps, so a sideband slightly off the
            // computed frequency is still found.
            for (double f = side - 10; f <= side + 10; f += 1) {
                largest = std::max(largest, test::windowedMagnitude(out, f, c.rate));
            }
            // The sideband must sit below -60 dB relative to the carrier's windowed level of
            // 0.125.
            EXPECT_LT(20 * std::log10(largest / carrier), -60.0) << side << " Hz";
        }
    }
}

TEST_F(RandomPhaseEffect1Test, ResetSilencesTheRingsAndSkipsTheNextRefresh) {
    RandomPhaseEffect1 effect(0.2f, 5.0f, 1.0f, 1.0f, 1.0f);
    render(effect, 3000);
    effect.reset();
    // The test expects reset to leave the counter at -1 rather than 0; the 3000 silent samples
    // that follow must be exact zeros on both channels.
    EXPECT_EQ(effect.updateCounter, -1);
    for (int i = 0; i < 3000; ++i) {
        float l = 0.0f, r = 0.0f;
        effect.processSample(&l, &r, l, r);
        ASSERT_EQ(l, 0.0f);
        ASSERT_EQ(r, 0.0f);
    }
}

TEST_F(RandomPhaseEffect1Test, ConstructionDrawsOnceForEachLfoAndSetsTheRing) {
    RandomPhaseEffect1 effect;
    EXPECT_EQ(effect.lfoL.value, 0.0f);             // the first draw from state 0
    EXPECT_EQ(effect.lfoR.value, 38.0f / 32767.0f); // the second
    // 0.02 s is 882 samples at 44.1 kHz and 1920 samples at 96 kHz; the asserted sizes are the
    // powers of two just above each.
    EXPECT_EQ(effect.allpassL.line.size, 1024u);    // 0.02 s at 44.1 kHz
    effect.setSampleRate(96000.0f);
    // The stored rate compares equal to the 96000 that was passed in.
    EXPECT_EQ(effect.sampleRate, 96000);
    EXPECT_EQ(effect.allpassR.line.size, 2048u);
    EXPECT_EQ(effect.argumentCount(), 5);
    float* const fields[] = {&effect.lfoRate, &effect.depth, &effect.baseDelay, &effect.stereoSpread,
                             &effect.mix};
    // The fields come in script order, and index 5, one past the count, must be nullptr.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(effect.argumentField(i), fields[i]);
    EXPECT_EQ(effect.argumentField(5), nullptr);
    EXPECT_FALSE(effect.isTransparent());
}

} // namespace
} // namespace TESK
