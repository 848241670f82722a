/*
 * Tests for a 16-line multichannel FDN reverb effect that holds four internal NewFDN16 networks.
 * The tests check that each network's delay table is seeded from the effect's seed, and that the
 * left input reaches the right output through network 2. They also measure the cross shelf's
 * damping per octave band, check that exactly eight script arguments bind in order, confirm the
 * decay time from a script line, and require finite output for extreme argument values. The last
 * test requires that block processing matches per-sample processing exactly. Impulse, energy, band
 * and RT60 measurements come from the ReverbKit helpers, and script runs go through
 * ScriptedReverb.
 */
#include "reverb/effects/FDNReverbEffectMultiChannel16.h"
#include "tests/dsp/effects/EffectContract.h"
#include "tests/dsp/effects/EffectDriver.h"
#include "tests/reverb/support/ReverbKit.h"
#include "tests/reverb/support/ScriptedReverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace TESK::test {
namespace {

// Works on an energy ratio rather than an amplitude, hence 10·log10: a ratio of 1/16 gives about
// -12.04 dB, and a ratio of 0 gives -infinity.
double decibels(double energyRatio) {
    return 10.0 * std::log10(energyRatio);
}

TEST(FDNReverbEffectMultiChannel16Test, NetworkKGetsSeedPlusTenThousandK) {
    for (float seed : {0.0f, 1.0f, 3.0f}) {
        SCOPED_TRACE(seed);
        FDNReverbEffectMultiChannel16 effect;
        effect.seed = seed;
        effect.setSampleRate(48000.0f);
        float l = 0.0f, r = 0.0f;
        // The delays are read only after one processSample call, so the comparison sees the
        // networks as they stand once processing has started.
        effect.processSample(&l, &r, 0.0f, 0.0f);
        for (int32_t k = 0; k < 4; ++k) {
            NewFDN16 alone;
            alone.setSampleRate(48000.0f);
            alone.maxDelay = 0.11f;
            // For seed 3 and k = 2 the standalone network gets seed 20003; 10000·k is exact in
            // float for k up to 3.
            alone.seed = seed + 10000.0f * static_cast<float>(k);
            alone.rebuildDelays();
            for (int32_t i = 0; i < 16; ++i)
                EXPECT_EQ(effect.networks[k].lines[i].delaySamples, alone.lines[i].delaySamples)
                    << k << ", " << i;
        }
    }
    // Seed 0 and 1 give network 0 the two tables.
    FDNReverbEffectMultiChannel16 effect;
    float l = 0.0f, r = 0.0f;
    effect.processSample(&l, &r, 0.0f, 0.0f);
    // Exact float equality pins the table value itself, not just a difference between seeds.
    EXPECT_EQ(effect.networks[0].lines[0].delayTime, 0.049433f);
    effect.seed = 1.0f;
    // The seed change is expected to reach network 0 within these 1024 calls.
    for (int i = 0; i < 1024; ++i) effect.processSample(&l, &r, 0.0f, 0.0f);
    EXPECT_EQ(effect.networks[0].lines[0].delayTime, 0.078005f);
}

TEST(FDNReverbEffectMultiChannel16Test, LeftInputReachesBothSidesThroughTheirOwnNetworks) {
    FDNReverbEffectMultiChannel16 effect;
    effect.dry = 0.0f;
    effect.decayTime = 1.0f;
    // The impulse goes to the left input only (1, 0) for 0.5 s at 44.1 kHz, yet both output sides
    // must carry energy above 1e-3.
    const StereoResponse ir = captureImpulseResponse(effect, 44100.0f, 0.5, 1.0f, 0.0f);
    EXPECT_GT(energy(ir.left, 0, ir.left.size()), 1e-3);
    EXPECT_GT(energy(ir.right, 0, ir.right.size()), 1e-3);
    // With a flat shelf the right side is network 2 (seed 20000) fed the left input, unfiltered.
    NewFDN16 network2;
    network2.maxDelay = 0.11f;
    network2.decayTime = 1.0f;
    network2.seed = 20000.0f;
    network2.rebuildDelays();
    for (size_t i = 0; i < ir.right.size(); ++i) {
        float l = 0.0f, r = 0.0f;
        const float x = i == 0 ? 1.0f : 0.0f;
        // The impulse is fed to both inputs of the standalone network, and its left output must
        // match the effect's right channel sample by sample within 1e-6.
        network2.processSample(&l, &r, x, x);
        ASSERT_NEAR(ir.right[i], l, 1e-6f) << i;
    }
}

TEST(FDNReverbEffectMultiChannel16Test, TheCrossShelfDampsOnlyAboveItsCorner) {
    // The same networks with and without the shelf: the cross-fed side differs by the shelf alone.
    auto crossFed = [](float gainDb) {
        FDNReverbEffectMultiChannel16 effect;
        effect.dry = 0.0f;
        effect.decayTime = 0.5f;
        effect.crossShelfFrequency = 800.0f;
        effect.crossShelfGain = gainDb;
        return captureImpulseResponse(effect, 48000.0f, 0.6, 1.0f, 0.0f).right;
    };
    const std::vector<float> flat = crossFed(0.0f);
    // With the shelf corner at 800 Hz, the 125 Hz band should be unchanged, 250 Hz gets a wider
    // 1.5 dB tolerance for lying nearer the corner, and 4 kHz and 8 kHz should sit 12 dB down.
    const std::vector<float> damped = crossFed(-12.0f);
    const struct {
        double band, expectedDb, tolerance;
    } cases[] = {{125.0, 0.0, 1.0}, {250.0, 0.0, 1.5}, {4000.0, -12.0, 1.0}, {8000.0, -12.0, 1.0}};
    for (const auto& c : cases) {
        const std::vector<float> a = octaveBand(flat, 48000.0, c.band);
        const std::vector<float> b = octaveBand(damped, 48000.0, c.band);
        // Energy of the damped band over the flat one, in dB; for example, a quarter of the energy
        // reads about -6 dB.
        EXPECT_NEAR(decibels(energy(b, 0, b.size()) / energy(a, 0, a.size())), c.expectedDb, c.tolerance)
            << c.band << " Hz";
    }
}

TEST(FDNReverbEffectMultiChannel16Test, OnlyALineOfEightArgumentsBuildsTheEffectInScriptOrder) {
    const struct {
        const char* script;
        // The expected count of installed effects: 0 for seven or nine arguments, 1 only for
        // eight.
        int32_t effects;
    } cases[] = {
        {"FDNReverbEffectMultiChannel16(1, 2, 0.03, 0.11, 0, 0, 800)", 0},
        {"FDNReverbEffectMultiChannel16(1, 2, 0.03, 0.11, 0, 0, 800, -12)", 1},
        {"FDNReverbEffectMultiChannel16(1, 2, 0.03, 0.11, 0, 0, 800, -12, 1)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptedReverb plugin(c.script, 44100);
        AudioBuild* build = plugin.vm->getAudioEngine().installedBuild();
        ASSERT_NE(build, nullptr);
        EXPECT_EQ(build->effectCount(), c.effects);
    }
    FDNReverbEffectMultiChannel16 effect;
    EXPECT_FALSE(effect.isTransparent());
    const float* expected[] = {&effect.dry,
                               &effect.decayTime,
                               &effect.minDelay,
                               &effect.maxDelay,
                               &effect.tappedInput,
                               &effect.seed,
                               &effect.crossShelfFrequency,
                               &effect.crossShelfGain};
    // argumentField(k) points at the field the k-th script argument sets; index 8 is past the end
    // and yields null.
    for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(effect.argumentField(k), expected[k]) << k;
    EXPECT_EQ(effect.argumentField(8), nullptr);
}

TEST(FDNReverbEffectMultiChannel16Test, TheScriptLineDecaysInItsDecayTime) {
    // The second argument sets a 1.0 s decay, so the RT60 measured on a 1.3 s response must be 1.0
    // ± 0.15 s on both sides.
    ScriptedReverb plugin("FDNReverbEffectMultiChannel16(0, 1.0, 0.03, 0.11, 0, 0, 800, -6)", 48000);
    const StereoResponse ir = plugin.impulse(1.3);
    EXPECT_NEAR(measureRT60(ir.left, 48000.0), 1.0, 0.15);
    EXPECT_NEAR(measureRT60(ir.right, 48000.0), 1.0, 0.15);
}

TEST(FDNReverbEffectMultiChannel16Test, AnyValueOfAnyArgumentKeepsTheOutputFinite) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         0.0f,
                         -1.0f,
                         1.0e30f};
    for (int32_t field = 0; field < FDNReverbEffectMultiChannel16::kArgumentCount; ++field) {
        for (float value : bad) {
            SCOPED_TRACE("argument " + std::to_string(field + 1) + " = " + std::to_string(value));
            FDNReverbEffectMultiChannel16 effect;
            *effect.argumentField(field) = value;
            const NoiseReport report = runNoise(effect, 44100.0f, 0.05, 1.0f, 3, 0.05);
            // On failure the message names the noise seed and the first non-finite sample.
            EXPECT_TRUE(report.finite) << "noise seed " << report.seed << ", sample " << report.firstBad;
        }
    }
}

TEST(FDNReverbEffectMultiChannel16Test, TheBlockFormGivesThePerSampleOutputForAnySplit) {
    const Stereo input = noise(3000, 5);
    for (float tapped : {0.0f, 1.0f}) {
        auto render = [&](size_t split) {
            FDNReverbEffectMultiChannel16 effect;
            effect.crossShelfGain = -9.0f;
            effect.tappedInput = tapped;
            // render(1) is the per-sample reference. A split of 3000 is one whole block, and 77
            // leaves a 74-frame remainder (38·77 = 2926).
            return test::processInBlocks(effect, input, {split}, true);
        };
        const Stereo one = render(1);
        for (size_t split : {size_t{3000}, size_t{77}}) {
            const Stereo blocks = render(split);
            // Exact equality, not a tolerance: block output must match per-sample output bit for
            // bit, with tapped input both off and on.
            EXPECT_EQ(blocks.left, one.left) << tapped;
            EXPECT_EQ(blocks.right, one.right) << tapped;
        }
    }
}

} // namespace
} // namespace TESK::test
