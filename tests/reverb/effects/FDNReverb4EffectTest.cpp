/*
 * Tests FDNReverb4Effect, a five-argument stereo reverb with one network per channel. It is driven
 * either through a script line in ScriptedReverb or by calling processSample directly after
 * setting its public argument fields. The tests measure decay times from impulse responses and
 * check the order in which arguments bind. They check when decay, seed and size reach the two
 * networks: on the first call and on every 64th call after it. They also cover the seeded
 * generator of line lengths, block processing against per-sample processing, allocation, bounded
 * output and recovery from bad arguments. Several tests read internal members (left, right,
 * lineDelay, randomSeed, outputScale, lastSeed), so they follow that layout.
 */
#include "reverb/effects/FDNReverb4Effect.h"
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

// NaN and both infinities are among the bad values written into every argument field further down.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The effect with the settings of the script line FDNReverb4Effect(decay, size, dry, wet, seed).
void configure(FDNReverb4Effect& effect, float decay, float size, float dry, float wet, float seed) {
    // Only the fields are written here; the networks see them at the next parameter check inside
    // processSample, or when a test calls updateParameters itself.
    effect.decayTime = decay;
    effect.size = size;
    effect.dry = dry;
    effect.wet = wet;
    effect.seed = seed;
}

// Each host rate builds the effect from its script line and takes a 1.3 s impulse response; dry is
// 1, so the direct impulse is stripped before the RT60 is measured against 1.0 s within 0.15 s.
TEST(FDNReverb4EffectTest, TheScriptLineDecaysInItsDecayTimeAtEveryHostRate) {
    for (int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        ScriptedReverb plugin("FDNReverb4Effect(1.0, 0.005, 1, 0.5, 0)", rate);
        const StereoResponse ir = plugin.impulse(1.3);
        EXPECT_NEAR(measureRT60(withoutDirectSound(ir.left, 1.0f), rate), 1.0, 0.15);
        // Equal channels in, equal channels out, sample for sample.
        EXPECT_EQ(ir.left, ir.right);
        // The energy sum starts at sample 1, so the direct impulse at sample 0 is excluded and a
        // real tail above 0.01 is required.
        EXPECT_GT(energy(ir.left, 1, ir.left.size()), 0.01);
    }
}

TEST(FDNReverb4EffectTest, WithoutDampingEveryOctaveDecaysAlike) {
    // The networks filter nothing, so every band falls at the broadband rate.
    FDNReverb4Effect effect;
    // Dry 0 and wet 1 leave only the networks in the output, and every octave from 125 Hz to 8 kHz
    // must show the 1.5 s decay within 10 %.
    configure(effect, 1.5f, 0.005f, 0.0f, 1.0f, 0.0f);
    const StereoResponse ir = captureImpulseResponse(effect, 48000.0f, 1.6);
    for (double band : {125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0})
        EXPECT_NEAR(octaveBandRT60(ir.left, ir.sampleRate, band), 1.5, 0.1 * 1.5) << band << " Hz";
}

TEST(FDNReverb4EffectTest, TheSameSeedGivesTheSameResponseAndAnotherSeedAnotherOne) {
    // Each call builds a fresh plugin at 44.1 kHz and keeps the left channel of a 0.2 s impulse
    // response, so equal scripts must give bit-identical vectors.
    auto response = [](const char* script) {
        ScriptedReverb plugin(script, 44100);
        return plugin.impulse(0.2).left;
    };
    const std::vector<float> first = response("FDNReverb4Effect(1.0, 0.005, 1, 0.5, 3)");
    EXPECT_EQ(first, response("FDNReverb4Effect(1.0, 0.005, 1, 0.5, 3)"));
    EXPECT_NE(first, response("FDNReverb4Effect(1.0, 0.005, 1, 0.5, 4)"));
}

// Four or six arguments must leave the installed build with no effect; exactly five give one.
TEST(FDNReverb4EffectTest, OnlyALineOfFiveArgumentsBuildsTheEffect) {
    const struct {
        const char* script;
        int32_t effects;
    } cases[] = {
        {"FDNReverb4Effect(1, 0.005, 1, 0.5)", 0},
        {"FDNReverb4Effect(1, 0.005, 1, 0.5, 0)", 1},
        {"FDNReverb4Effect(1, 0.005, 1, 0.5, 0, 2)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptedReverb plugin(c.script, 44100);
        AudioBuild* build = plugin.vm->getAudioEngine().installedBuild();
        ASSERT_NE(build, nullptr);
        EXPECT_EQ(build->effectCount(), c.effects);
    }
}

TEST(FDNReverb4EffectTest, ArgumentsBindInScriptOrderAndTheFreshEffectIsTransparent) {
    FDNReverb4Effect effect;
    // A fresh effect reports itself transparent, and a wet of 0.1 makes it not; argumentField
    // returns the address of each field in script order and nullptr past the last one.
    EXPECT_TRUE(effect.isTransparent());
    EXPECT_EQ(effect.argumentCount(), 5);
    const float* expected[] = {&effect.decayTime, &effect.size, &effect.dry, &effect.wet, &effect.seed};
    for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(effect.argumentField(k), expected[k]) << k;
    EXPECT_EQ(effect.argumentField(5), nullptr);
    effect.wet = 0.1f;
    EXPECT_FALSE(effect.isTransparent());
}

// Changes made after call 1 stay invisible for calls 2 to 64 and all land on call 65, including a
// new seed that redraws lineDelay[1] identically for both channels.
TEST(FDNReverb4EffectTest, DecayAndSeedAreHandedOverOnTheFirstCallAndEverySixtyFourthAfterIt) {
    FDNReverb4Effect effect;
    configure(effect, 1.0f, 0.005f, 1.0f, 0.5f, 0.0f);
    effect.setSampleRate(44100.0f);
    float l = 0.0f, r = 0.0f;
    effect.processSample(&l, &r, 0.0f, 0.0f); // call 1: the check runs
    EXPECT_EQ(effect.left.decayTime, 1.0f);
    const float lengthBefore = effect.left.lineDelay[1];
    effect.decayTime = 2.0f;
    effect.seed = 5.0f;
    for (int call = 2; call <= 64; ++call) {
        effect.processSample(&l, &r, 0.0f, 0.0f);
        ASSERT_EQ(effect.left.decayTime, 1.0f) << call;
        ASSERT_EQ(effect.left.lineDelay[1], lengthBefore) << call;
    }
    effect.processSample(&l, &r, 0.0f, 0.0f); // call 65
    EXPECT_EQ(effect.left.decayTime, 2.0f);
    EXPECT_EQ(effect.right.decayTime, 2.0f);
    EXPECT_NE(effect.left.lineDelay[1], lengthBefore);
    EXPECT_EQ(effect.left.lineDelay[1], effect.right.lineDelay[1]);
}

TEST(FDNReverb4EffectTest, TheSeedDrawsTheLineLengthsInUnitsOfSize) {
    // The generator of the line lengths, written out: state = trunc(seed * 32431 + 54731), each draw
    // (state >> 16) & 0x7fff before the state steps by 214013 and 2531011.
    for (float seed : {0.0f, 1.0f, 77.0f, -3.0f}) {
        SCOPED_TRACE(seed);
        FDNReverb4Effect effect;
        configure(effect, 1.0f, 0.01f, 1.0f, 0.5f, seed);
        // lastSeed is set to the seed by hand before updateParameters is called directly, outside
        // the processSample cadence.
        effect.lastSeed = seed;
        effect.updateParameters();
        // Worked numbers: seed 1 gives 32431 + 54731 = 87162; seed -3 gives -42562, which the
        // int64-to-uint32 cast wraps to 4294924734.
        uint32_t x = static_cast<uint32_t>(static_cast<int64_t>(seed * 32431.0f + 54731.0f));
        EXPECT_EQ(static_cast<uint32_t>(effect.randomSeed), x);
        for (int i = 0; i < 4; ++i) {
            const double r = ((x >> 16) & 0x7fff) / 32767.0;
            x = x * 214013u + 2531011u;
            EXPECT_NEAR(effect.left.lineDelay[static_cast<size_t>(i)], 0.01 * (i + r), 1e-7) << i;
        }
    }
    // Seed 0 starts the generator at 54731, whose first draw is 0.
    FDNReverb4Effect effect;
    EXPECT_EQ(effect.randomSeed, 54731);
    EXPECT_EQ(effect.left.lineDelay[0], 0.0f);
}

TEST(FDNReverb4EffectTest, ANewSizeWaitsForANewSeed) {
    FDNReverb4Effect effect;
    configure(effect, 1.0f, 0.005f, 1.0f, 0.5f, 0.0f);
    effect.setSampleRate(44100.0f);
    const float before = effect.left.lineDelay[3];
    effect.size = 0.05f;
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 200; ++i) effect.processSample(&l, &r, 0.0f, 0.0f);
    EXPECT_EQ(effect.left.lineDelay[3], before);
    effect.seed = 1.0f;
    for (int i = 0; i < 64; ++i) effect.processSample(&l, &r, 0.0f, 0.0f);
    EXPECT_GT(effect.left.lineDelay[3], 0.05f * 3.0f);
}

TEST(FDNReverb4EffectTest, NewLineLengthsKeepTheDecayTime) {
    // A new seed (and with it a new size) changes the line lengths while the decay time stays: the gains
    // must follow the lengths, or the reverb rings on for several times the decay it was given.
    for (float size : {0.005f, 0.05f, FDNReverb4Effect::kMaxSize}) {
        SCOPED_TRACE(size);
        FDNReverb4Effect effect;
        configure(effect, 1.0f, 0.005f, 0.0f, 1.0f, 0.0f);
        effect.setSampleRate(44100.0f);
        // 1.3 s at 44.1 kHz is 57330 samples.
        std::vector<float> ir(static_cast<size_t>(44100 * 1.3), 0.0f);
        float l = 0.0f, r = 0.0f;
        effect.processSample(&l, &r, 0.0f, 0.0f); // the first hand-over
        effect.size = size;
        effect.seed = 9.0f;
        // 63 silent calls bring the count to 64, so the new size and seed land on call 65, which
        // is the impulse sample ir[0].
        for (int i = 1; i < 64; ++i) effect.processSample(&l, &r, 0.0f, 0.0f);
        ir[0] = 1.0f;
        for (float& s : ir) {
            float right = s;
            // The left channel is processed in place; the right is a throwaway copy fed the same
            // sample.
            effect.processSample(&s, &right, s, right);
        }
        EXPECT_NEAR(measureRT60(ir, 44100.0), 1.0, 0.15);
    }
}

// The listed pairs match 2 / decay held between 1 and 100: 0.1 gives 20, 0.02 gives 100, 0.01 is
// capped at 100 and 2 gives 1, while zero and negative decays give 1.
TEST(FDNReverb4EffectTest, TheWetGainGrowsForShortDecaysUpToOneHundred) {
    const struct {
        float decay, scale;
    } cases[] = {{0.01f, 100.0f}, {0.02f, 100.0f}, {0.1f, 20.0f}, {2.0f, 1.0f}, {0.0f, 1.0f}, {-1.0f, 1.0f}};
    for (const auto& c : cases) {
        FDNReverb4Effect effect;
        configure(effect, c.decay, 0.005f, 1.0f, 0.5f, 0.0f);
        float l = 0.0f, r = 0.0f;
        // One call runs the first check, which sets outputScale; setSampleRate is never called
        // here.
        effect.processSample(&l, &r, 0.0f, 0.0f);
        EXPECT_FLOAT_EQ(effect.outputScale, c.scale) << c.decay;
    }
}

TEST(FDNReverb4EffectTest, AnEndlessDecayNeitherGrowsNorFades) {
    // With loop gains at (almost) 1 the orthogonal mixing keeps the circulating energy: a wrong sign or a
    // lost line would make it grow or fall.
    FDNReverb4Effect effect;
    // A decay of a million seconds puts the loop gains at almost exactly 1.
    configure(effect, 1.0e6f, 0.005f, 0.0f, 1.0f, 0.0f);
    const StereoResponse ir = captureImpulseResponse(effect, 44100.0f, 2.5);
    // The two windows are 0.5 to 1.5 s and 1.5 to 2.5 s at 44.1 kHz, and their energies must agree
    // within 2 %.
    const double early = energy(ir.left, 22050, 66150);
    const double late = energy(ir.left, 66150, 110250);
    EXPECT_GT(early, 0.0);
    // A decay of 1 s would leave 1e-6 of it; a growing loop far more than all of it.
    EXPECT_NEAR(late / early, 1.0, 0.02);
}

TEST(FDNReverb4EffectTest, EachChannelHasItsOwnNetwork) {
    FDNReverb4Effect effect;
    configure(effect, 1.0f, 0.005f, 0.0f, 1.0f, 0.0f);
    // A left-only impulse must leave the right output at exactly zero energy, and opposite
    // impulses must give mirrored tails with correlation -1 within 1e-9.
    const StereoResponse leftOnly = captureImpulseResponse(effect, 44100.0f, 0.3, 1.0f, 0.0f);
    EXPECT_EQ(energy(leftOnly.right, 0, leftOnly.right.size()), 0.0);
    const StereoResponse opposite = captureImpulseResponse(effect, 44100.0f, 0.3, 1.0f, -1.0f);
    EXPECT_NEAR(tailCorrelation(opposite.left, opposite.right, 0, opposite.left.size()), -1.0, 1e-9);
}

TEST(FDNReverb4EffectTest, ResetGivesExactSilenceAtOnce) {
    FDNReverb4Effect effect;
    configure(effect, 3.0f, 0.02f, 0.0f, 1.0f, 2.0f);
    runNoise(effect, 44100.0f, 0.2, 1.0f, 7, 0.0);
    // After 0.2 s of noise, the reset check over 5000 samples must return -1.
    EXPECT_EQ(firstSoundAfterReset(effect, 5000), -1);
}

TEST(FDNReverb4EffectTest, TheBlockFormGivesThePerSampleOutputForAnySplit) {
    // Plain noise, and noise with a sample so loud that the networks overflow and start again from silence.
    Stereo loud = noise(8000, 99);
    // Samples 700 to 4999 are set to 3e38, close to the largest float.
    for (size_t i = 700; i < 5000; ++i) loud.left[i] = loud.right[i] = 3.0e38f;
    for (const Stereo& input : {noise(3000, 99), loud}) {
        auto render = [&input](const std::vector<size_t>& splits) {
            FDNReverb4Effect effect;
            configure(effect, 0.8f, 0.01f, 0.7f, 0.6f, 4.0f);
            effect.setSampleRate(48000.0f);
            Stereo out = input;
            if (splits.empty()) {
                for (size_t i = 0; i < out.size(); ++i)
                    effect.processSample(&out.left[i], &out.right[i], out.left[i], out.right[i]);
                return out;
            }
            // Splits such as {63, 65} and {7, 64, 1, 200} put block edges on both sides of the
            // 64-call check, and the output must still match the per-sample render bit for bit.
            return test::processInBlocks(effect, input, splits);
        };
        const Stereo perSample = render({});
        for (const auto& splits : std::vector<std::vector<size_t>>{{3000}, {1}, {7, 64, 1, 200}, {63, 65}}) {
            const Stereo blocks = render(splits);
            EXPECT_EQ(blocks.left, perSample.left);
            EXPECT_EQ(blocks.right, perSample.right);
        }
    }
}

TEST(FDNReverb4EffectTest, ProcessingNeverAllocatesWhateverTheSettingsDo) {
    FDNReverb4Effect effect;
    configure(effect, 1.0f, 0.005f, 1.0f, 0.5f, 0.0f);
    effect.setSampleRate(44100.0f);
    AllocationCounter counter;
    counter.start();
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 20000; ++i) {
        // Every 500 calls a new seed makes the new size count; that size is 1e6 on each 1000th
        // call, and the counter must record no allocation in 20000 calls.
        if (i % 500 == 0) {
            effect.seed = static_cast<float>(i);
            effect.size = i % 1000 == 0 ? 1.0e6f : 0.001f * static_cast<float>(i % 97);
            effect.decayTime = 0.1f + static_cast<float>(i % 7);
        }
        effect.processSample(&l, &r, 0.5f, -0.5f);
    }
    EXPECT_EQ(counter.stop(), 0);
}

// The cases are an almost endless decay at kMaxSize and a 0.01 s decay with zero size; 30 s of
// noise must stay finite with a peak below 2000.
TEST(FDNReverb4EffectTest, StaysBoundedThroughThirtySecondsOfNoiseAtTheExtremes) {
    const struct {
        float decay, size, seed;
    } cases[] = {{1.0e6f, FDNReverb4Effect::kMaxSize, 1.0f}, {0.01f, 0.0f, 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.decay);
        FDNReverb4Effect effect;
        configure(effect, c.decay, c.size, 1.0f, 1.0f, c.seed);
        const NoiseReport report = runNoise(effect, 44100.0f, 30.0);
        EXPECT_TRUE(report.finite) << "noise seed " << report.seed << ", sample " << report.firstBad;
        EXPECT_LT(report.peak, 2000.0f) << "noise seed " << report.seed;
    }
}

TEST(FDNReverb4EffectTest, AnyValueOfAnyArgumentKeepsTheOutputFiniteAndTheReverbRecovers) {
    const float bad[] = {kNaN, kInf, -kInf, 0.0f, -1.0f, 1.0e30f};
    FDNReverb4Effect reference;
    configure(reference, 1.0f, 0.005f, 0.0f, 1.0f, 0.0f);
    const double expected = measureRT60(captureImpulseResponse(reference, 44100.0f, 1.2).left, 44100.0);
    ASSERT_NEAR(expected, 1.0, 0.15);

    // Each of the five fields takes each bad value in turn, with a fresh effect for every pair.
    for (int32_t field = 0; field < FDNReverb4Effect::kArgumentCount; ++field) {
        for (float value : bad) {
            SCOPED_TRACE("argument " + std::to_string(field + 1) + " = " + std::to_string(value));
            FDNReverb4Effect effect;
            configure(effect, 1.0f, 0.005f, 0.0f, 1.0f, 0.0f);
            effect.setSampleRate(44100.0f);
            *effect.argumentField(field) = value;
            if (field != 4) effect.seed = 1.0f; // a new seed makes a new size count
            const NoiseReport report = runNoise(effect, 44100.0f, 0.2, 1.0f, 3, 0.0);
            EXPECT_TRUE(report.finite) << "noise seed " << report.seed << ", sample " << report.firstBad;

            // Sane again: the old tail dies away and the reverb has its decay time once more.
            configure(effect, 1.0f, 0.005f, 0.0f, 1.0f, 0.0f);
            // Two seconds of silence after the sane settings let the tail left by the bad value
            // die away.
            std::vector<float> silence(44100 * 2, 0.0f);
            for (float& s : silence) effect.processSample(&s, &s, 0.0f, 0.0f);
            // 52920 samples are 1.2 s at 44.1 kHz, the same length as the reference response.
            std::vector<float> ir(52920, 0.0f);
            ir[0] = 1.0f;
            for (float& s : ir) {
                float right = s;
                effect.processSample(&s, &right, s, right);
            }
            // The recovered decay must be within 10 % of the reference measured above.
            EXPECT_NEAR(measureRT60(ir, 44100.0), expected, 0.1 * expected);
        }
    }
}

} // namespace
} // namespace TESK::test
