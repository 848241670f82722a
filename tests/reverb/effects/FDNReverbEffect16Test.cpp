/*
 * Tests FDNReverbEffect16, a six-argument stereo reverb whose settings are copied into an inner
 * engine on the first processSample call and then on every 1024th call. The tests set public
 * fields or use a script line in ScriptedReverb. They check the decay time measured at several
 * rates, how many arguments build the effect and the order they bind in, and the hand-over cadence
 * through the engine's seed and line tables. They also check the dry path and the first arrival,
 * silence after reset, bit-equal block and per-sample output, no allocation, and finite output
 * under extreme or invalid values.
 */
#include "reverb/effects/FDNReverbEffect16.h"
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

// NaN and both infinities are among the bad values written into each argument field below.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The settings of the script line FDNReverbEffect16(dry, decay, min, max, tapped, seed).
void configure(FDNReverbEffect16& effect, float dry, float decay, float minDelay, float maxDelay,
               float tapped, float seed) {
    // Only the effect's fields change here; the engine takes them at its next hand-over.
    effect.dry = dry;
    effect.decayTime = decay;
    effect.minDelay = minDelay;
    effect.maxDelay = maxDelay;
    effect.tappedInput = tapped;
    effect.seed = seed;
}

TEST(FDNReverbEffect16Test, TheScriptLineDecaysInItsDecayTimeAtEveryHostRate) {
    const struct {
        int32_t rate;
        const char* script;
    } cases[] = {
        {44100, "FDNReverbEffect16(0, 1.0, 0.03, 0.11, 0, 0)"},
        {48000, "FDNReverbEffect16(0, 1.0, 0.03, 0.11, 0, 0)"},
        {96000, "FDNReverbEffect16(0, 1.0, 0.03, 0.11, 0, 0)"},
        {48000, "FDNReverbEffect16(0, 1.0, 0.03, 0.11, 1, 0)"},
        {48000, "FDNReverbEffect16(0, 1.0, 0.03, 0.11, 0, 7)"},
    };
    // Besides three host rates, the cases cover the tapped input and seed 7, and both channels
    // must decay in 1.0 s within 0.15 s.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.script << " at " << c.rate);
        ScriptedReverb plugin(c.script, c.rate);
        const StereoResponse ir = plugin.impulse(1.3);
        EXPECT_NEAR(measureRT60(ir.left, c.rate), 1.0, 0.15);
        EXPECT_NEAR(measureRT60(ir.right, c.rate), 1.0, 0.15);
    }
}

TEST(FDNReverbEffect16Test, OnlyALineOfSixArgumentsBuildsTheEffect) {
    const struct {
        const char* script;
        int32_t effects;
    } cases[] = {
        {"FDNReverbEffect16(1, 2, 0.03, 0.11, 0)", 0},
        {"FDNReverbEffect16(1, 2, 0.03, 0.11, 0, 0)", 1},
        {"FDNReverbEffect16(1, 2, 0.03, 0.11, 0, 0, 1)", 0},
    };
    // Five or seven arguments must leave the build with no effect; exactly six give one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptedReverb plugin(c.script, 44100);
        AudioBuild* build = plugin.vm->getAudioEngine().installedBuild();
        ASSERT_NE(build, nullptr);
        EXPECT_EQ(build->effectCount(), c.effects);
    }
}

TEST(FDNReverbEffect16Test, ArgumentsBindInScriptOrder) {
    FDNReverbEffect16 effect;
    // Unlike FDNReverb4Effect, a freshly built effect does not report itself transparent.
    EXPECT_FALSE(effect.isTransparent());
    ASSERT_EQ(effect.argumentCount(), 6);
    const float* expected[] = {&effect.dry,      &effect.decayTime,   &effect.minDelay,
                               &effect.maxDelay, &effect.tappedInput, &effect.seed};
    for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(effect.argumentField(k), expected[k]) << k;
    EXPECT_EQ(effect.argumentField(6), nullptr);
}

TEST(FDNReverbEffect16Test, ParametersAreHandedOverOnTheFirstCallAndEvery1024th) {
    FDNReverbEffect16 effect;
    effect.setSampleRate(44100.0f);
    float l = 0.0f, r = 0.0f;
    effect.processSample(&l, &r, 0.0f, 0.0f);
    EXPECT_EQ(effect.engine.seed, 0.0f);
    EXPECT_EQ(effect.engine.maxDelay, 0.11f);
    EXPECT_EQ(effect.engine.lines[0].delayTime, 0.049433f); // the first table
    effect.seed = 1.0f;
    effect.decayTime = 3.0f;
    // Seed and decay changes stay in the effect's own fields through call 1024; call 1025 brings
    // the new decay and a line-0 delay time of 0.078005.
    for (int call = 2; call <= 1024; ++call) {
        effect.processSample(&l, &r, 0.0f, 0.0f);
        ASSERT_EQ(effect.engine.seed, 0.0f) << call;
    }
    effect.processSample(&l, &r, 0.0f, 0.0f); // call 1025
    EXPECT_EQ(effect.engine.decayTime, 3.0f);
    EXPECT_EQ(effect.engine.lines[0].delayTime, 0.078005f); // the second table
}

TEST(FDNReverbEffect16Test, DryAddsTheInputAndTheReverbStartsWithTheSecondBlock) {
    FDNReverbEffect16 effect;
    configure(effect, 0.5f, 1.0f, 0.03f, 0.11f, 0.0f, 0.0f);
    // Dry 0.5 scales the input at sample 0, so 1 gives 0.5 on the left and -2 gives -1 on the
    // right.
    const StereoResponse ir = captureImpulseResponse(effect, 44100.0f, 0.2, 1.0f, -2.0f);
    EXPECT_EQ(ir.left[0], 0.5f);
    EXPECT_EQ(ir.right[0], -1.0f);
    // The shortest line is 0.020045 s; nothing comes back before it.
    for (size_t i = 1; i < 884; ++i) ASSERT_EQ(ir.left[i], 0.0f) << i;
    EXPECT_GT(energy(ir.left, 884, ir.left.size()), 1e-4);
    // Opposite inputs on the two sides make different (decorrelated) channels.
    EXPECT_LT(std::abs(tailCorrelation(ir.left, ir.right, 4410, ir.left.size())), 0.5);
}

TEST(FDNReverbEffect16Test, ResetGivesExactSilenceAtOnce) {
    // Both tapped-input modes must fall to exact silence right after reset.
    for (float tapped : {0.0f, 1.0f}) {
        FDNReverbEffect16 effect;
        configure(effect, 0.0f, 3.0f, 0.03f, 0.11f, tapped, 5.0f);
        runNoise(effect, 44100.0f, 0.2, 1.0f, 7, 0.0);
        EXPECT_EQ(firstSoundAfterReset(effect, 5000), -1);
    }
}

TEST(FDNReverbEffect16Test, TheBlockFormGivesThePerSampleOutputForAnySplit) {
    const Stereo input = noise(5000, 99);
    for (float tapped : {0.0f, 1.0f}) {
        auto render = [&](const std::vector<size_t>& splits) {
            FDNReverbEffect16 effect;
            configure(effect, 0.7f, 0.8f, 0.01f, 0.05f, tapped, 4.0f);
            effect.setSampleRate(48000.0f);
            Stereo out = input;
            if (splits.empty()) {
                for (size_t i = 0; i < out.size(); ++i)
                    effect.processSample(&out.left[i], &out.right[i], out.left[i], out.right[i]);
                return out;
            }
            return test::processInBlocks(effect, input, splits);
        };
        const Stereo perSample = render({});
        // The splits put block edges on both sides of sample 64 and at single samples, and each
        // must reproduce the per-sample render in both tapped modes.
        for (const auto& splits : std::vector<std::vector<size_t>>{{5000}, {1}, {7, 64, 1, 200}, {63, 65}}) {
            const Stereo blocks = render(splits);
            EXPECT_EQ(blocks.left, perSample.left);
            EXPECT_EQ(blocks.right, perSample.right);
        }
    }
}

TEST(FDNReverbEffect16Test, ProcessingNeverAllocatesWhateverTheArgumentsDo) {
    FDNReverbEffect16 effect;
    effect.setSampleRate(48000.0f);
    AllocationCounter counter;
    counter.start();
    float l = 0.0f, r = 0.0f;
    // Over 12288 calls, twelve hand-overs see a fractional seed, a maxDelay of 1e9, a toggled
    // tapped input and a modulation depth of 2 semitones.
    for (int i = 0; i < 12288; ++i) {
        if (i % 1024 == 0) {
            effect.seed = static_cast<float>(i % 3) + (i % 2048 == 0 ? 0.5f : 0.0f);
            effect.maxDelay = i % 2048 == 0 ? 1.0e9f : 0.2f;
            effect.tappedInput = static_cast<float>((i / 1024) % 2);
            effect.modSemitones1 = 2.0f;
        }
        effect.processSample(&l, &r, 0.5f, -0.5f);
    }
    EXPECT_EQ(counter.stop(), 0);
}

TEST(FDNReverbEffect16Test, StaysFiniteThroughThirtySecondsOfNoiseAtTheExtremes) {
    FDNReverbEffect16 effect;
    // The extremes are a million-second decay, a zero minimum and a huge maximum delay, extreme
    // decay factors and input compensations, and 24-semitone modulation on both modulators; the
    // output must stay finite with a peak below 1e4.
    configure(effect, 1.0f, 1.0e6f, 0.0f, 1.0e6f, 1.0f, 3.0f);
    effect.lowDecayFactor = 100.0f;
    effect.highDecayFactor = 0.01f;
    effect.lowInputCompensation = 5.0f;
    effect.highInputCompensation = -5.0f;
    effect.modSemitones1 = 24.0f;
    effect.modSemitones2 = 24.0f;
    const NoiseReport report = runNoise(effect, 44100.0f, 30.0);
    EXPECT_TRUE(report.finite) << "noise seed " << report.seed << ", sample " << report.firstBad;
    EXPECT_LT(report.peak, 1.0e4f) << "noise seed " << report.seed;
}

TEST(FDNReverbEffect16Test, AnyValueOfAnyArgumentKeepsTheOutputFinite) {
    const float bad[] = {kNaN, kInf, -kInf, 0.0f, -1.0f, 1.0e30f};
    // Each field takes each bad value on a fresh effect, and only finiteness is checked here, with
    // no recovery test afterwards.
    for (int32_t field = 0; field < FDNReverbEffect16::kArgumentCount; ++field) {
        for (float value : bad) {
            SCOPED_TRACE("argument " + std::to_string(field + 1) + " = " + std::to_string(value));
            FDNReverbEffect16 effect;
            configure(effect, 1.0f, 1.0f, 0.03f, 0.11f, 0.0f, 0.0f);
            *effect.argumentField(field) = value;
            const NoiseReport report = runNoise(effect, 44100.0f, 0.1, 1.0f, 3, 0.05);
            EXPECT_TRUE(report.finite) << "noise seed " << report.seed << ", sample " << report.firstBad;
        }
    }
}

} // namespace
} // namespace TESK::test
