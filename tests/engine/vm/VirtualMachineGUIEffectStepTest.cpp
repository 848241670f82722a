/*
 * Builds scripts with probe effects that record their calls, resets, gains, block sizes and sample
 * rate, and can be told to generate a fixed value or pass audio through. The tests check when an
 * effect sleeps and wakes, how long its tail runs and how transparent stretches end in one reset.
 * They also check how owned bindings catch up after sleep, how resting bindings hand whole blocks
 * to the effect, how NaN targets recover and that transport start resets every effect. The last
 * tests cover settling of variables that read each other and deferred sample-rate changes.
 */
#include "tests/engine/vm/VmTestSupport.h"

#include <cmath>

namespace TESK::testing {
namespace {

class VirtualMachineGUIEffectStepTest : public VmFixture {};

TEST_F(VirtualMachineGUIEffectStepTest, IdleEffectsWakeAboveTheThresholdAndSleepAfterTheirTail) {
    buildWithProbes("Exciter2(1)");
    // Input at the threshold (about 1e-5) never wakes the effect, whatever it would generate.
    probe().generated = 0.5f;
    // 9e-6 lies below the wake threshold, so the probe never runs even though it would generate
    // 0.5.
    const std::vector<float> quiet = processConstant(9.0e-6f, 640);
    EXPECT_EQ(probe().calls, 0);
    EXPECT_FLOAT_EQ(quiet[100], 9.0e-6f); // the path passes unchanged
    EXPECT_EQ(audioBuild()->idle[0], 1);
    probe().generated = 0.0f;

    const std::vector<float> loud = processConstant(0.01f, 64);
    // 0.01 wakes the effect, and it is called once per sample, 64 times.
    EXPECT_EQ(probe().calls, 64);
    EXPECT_EQ(audioBuild()->idle[0], 0);
    EXPECT_FLOAT_EQ(loud[0], 0.01f);

    // Input and output silent for the tail (1 s = 44100 samples): 689 blocks of 64 are not enough, 690 are.
    for (int block = 0; block < 689; ++block) processConstant(0.0f, 64);
    EXPECT_EQ(audioBuild()->idle[0], 0);
    processConstant(0.0f, 64);
    EXPECT_EQ(audioBuild()->idle[0], 1);
    const int callsWhenIdle = probe().calls;
    processConstant(0.0f, 640);
    EXPECT_EQ(probe().calls, callsWhenIdle);
}

TEST_F(VirtualMachineGUIEffectStepTest, AnEffectGeneratingSoundStaysAwake) {
    buildWithProbes("Exciter2(1)");
    processConstant(0.01f, 64);
    probe().generated = 0.001f;
    for (int block = 0; block < 800; ++block) processConstant(0.0f, 64);
    EXPECT_EQ(audioBuild()->idle[0], 0);
    // The input counter reaches 800 * 64 = 51200, past the tail, but the probe's output of 0.001
    // keeps the output counter at 0, so the effect stays awake.
    EXPECT_EQ(audioBuild()->silentInput[0], 800 * 64);
    EXPECT_EQ(audioBuild()->silentOutput[0], 0);
}

TEST_F(VirtualMachineGUIEffectStepTest, ATransparentStretchEndsWithOneReset) {
    buildWithProbes("Exciter2(1)");
    processConstant(0.5f, 64);
    const int resetsBefore = probe().resets;
    const int callsBefore = probe().calls;
    probe().transparent = true;
    const std::vector<float> passed = processConstant(0.5f, 64);
    EXPECT_EQ(probe().calls, callsBefore);
    EXPECT_FLOAT_EQ(passed[3], 0.5f);
    probe().transparent = false;
    processConstant(0.5f, 64);
    processConstant(0.5f, 64);
    // Leaving the transparent stretch costs exactly one reset, and the two following blocks add
    // 128 calls.
    EXPECT_EQ(probe().resets, resetsBefore + 1);
    EXPECT_EQ(probe().calls, callsBefore + 128);
}

TEST_F(VirtualMachineGUIEffectStepTest, OwnedBindingsCatchUpInOneStepWhenTheirEffectWakes) {
    // 4.41 units per second: 1e-4 per sample.
    buildWithProbes("SetParameterSmoothingTime(-4.41)\nSetFramesPerUpdate(512)\nExciter2(BPM / 100)");
    processConstant(0.0f, 64, 120.0);
    EXPECT_FLOAT_EQ(probe().gain, 1.2f);
    // The tempo changes while the effect sleeps: 1064 samples go by without a step since it was installed.
    processConstant(0.0f, 1000, 100.0);
    EXPECT_FLOAT_EQ(probe().gain, 1.2f);
    EXPECT_EQ(audioBuild()->skipped[0], 1064);
    processConstant(0.25f, 3, 100.0);
    ASSERT_EQ(probe().gains.size(), 3u);
    // The first awake sample applies the 1064 skipped steps plus its own in one go: 1.2 - 1065 *
    // 1e-4.
    EXPECT_NEAR(probe().gains[0], 1.2f - 1065.0f * 1.0e-4f, 1e-5f);
    EXPECT_NEAR(probe().gains[1], 1.2f - 1066.0f * 1.0e-4f, 1e-5f);
    EXPECT_NEAR(probe().gains[2], 1.2f - 1067.0f * 1.0e-4f, 1e-5f);
    EXPECT_EQ(audioBuild()->skipped[0], 0);
}

TEST_F(VirtualMachineGUIEffectStepTest, RestingBindingsHandWholeBlocksToTheEffect) {
    // 4.41 units per second: 1e-4 per sample.
    buildWithProbes("SetParameterSmoothingTime(-4.41)\nExciter2(BPM / 100)");
    processConstant(0.5f, 100, 120.0);
    // While the gain rests, the 100 frames reach the effect as two whole blocks of 64 and 36.
    EXPECT_EQ(probe().blockFrames, (std::vector<int32_t>{64, 36}));
    // A step of 0.0025 takes 25 samples: the rest of the block goes whole.
    probe().blockFrames.clear();
    probe().gains.clear();
    processConstant(0.5f, 64, 119.75);
    // 119.75 / 100 is 1.1975, a step of 0.0025, which takes 25 samples at 1e-4 each. Samples 0 to
    // 24 go one at a time and the remaining 39 go as one block.
    EXPECT_EQ(probe().blockFrames, (std::vector<int32_t>{39}));
    // calls counts samples, including those handed over in a block: 100 + 64 = 164.
    EXPECT_EQ(probe().calls, 164);
    EXPECT_NEAR(probe().gains[0], 1.2f - 1.0e-4f, 1e-6f);
    EXPECT_FLOAT_EQ(probe().gains[24], 1.1975f);
    EXPECT_FLOAT_EQ(probe().gains[63], 1.1975f);
    // Without block steps every sample goes alone.
    vm->getAudioEngine().setBlockSteps(false);
    probe().blockFrames.clear();
    processConstant(0.5f, 64, 119.75);
    EXPECT_TRUE(probe().blockFrames.empty());
    // With block steps off, the same 64 samples are 64 single calls: 164 + 64 = 228.
    EXPECT_EQ(probe().calls, 228);
}

TEST_F(VirtualMachineGUIEffectStepTest, ATargetStuckAtNaNTakesTheNextValue) {
    buildWithProbes("Variable(v, BPM - 120)\nExciter2(v / v)");
    processConstant(0.5f, 64, 120.0);
    // At 120 BPM v is 0, so v / v is NaN.
    EXPECT_TRUE(std::isnan(probe().gain));
    processConstant(0.5f, 64, 60.0);
    processConstant(0.5f, 64, 60.0);
    // At 60 BPM, v / v is 1. One block updates the variable, and the next block's binding jumps
    // from NaN straight to 1 instead of smoothing from NaN.
    EXPECT_FLOAT_EQ(probe().gain, 1.0f);
}

TEST_F(VirtualMachineGUIEffectStepTest, TransportStartSettlesTheBindingsAndResetsEveryEffect) {
    buildWithProbes("Exciter2(1)\nSetCurrentEffectPath(-1)\nExciter2(2)");
    processConstant(0.5f, 64);
    const int resets0 = probe(0).resets;
    const int resets1 = probe(1).resets;
    vm->transportStarted();
    EXPECT_EQ(probe(0).resets, resets0); // carried out by the next audio call
    processConstant(0.5f, 64);
    EXPECT_EQ(probe(0).resets, resets0 + 1);
    // Both effects are reset, the one on the first path and the one on path six.
    EXPECT_EQ(probe(1).resets, resets1 + 1);
}

TEST_F(VirtualMachineGUIEffectStepTest, SettlingStopsAfterTwentyPassesWhenVariablesFeedEachOther) {
    build("Variable(a, b + 1)\nVariable(b, a + 1)");
    // The rebuild evaluated each once: a = 0 + 1, b = 1 + 1.
    EXPECT_FLOAT_EQ(vm->getVariableValue(0), 1.0f);
    EXPECT_FLOAT_EQ(vm->getVariableValue(1), 2.0f);
    StereoBuffers none(0);
    process(none); // installs the build, processes nothing
    vm->settleAudioBindings();
    // Each pass adds 2 to both variables. Twenty passes take a from 1 to 41 and b from 2 to 42.
    EXPECT_FLOAT_EQ(vm->getVariableValue(0), 41.0f);
    EXPECT_FLOAT_EQ(vm->getVariableValue(1), 42.0f);
}

TEST_F(VirtualMachineGUIEffectStepTest, SettlingEndsWhenNothingChanges) {
    build("Variable(a, 3)\nVariable(b, a * 2)\nVariable(c, b + a)");
    StereoBuffers none(0);
    process(none);
    vm->settleAudioBindings();
    // a = 3, b = 6, c = 6 + 3 = 9.
    EXPECT_FLOAT_EQ(vm->getVariableValue(2), 9.0f);
}

// While processing; with processing off the rate is applied at once (VirtualMachineGUISampleRateTest).
TEST_F(VirtualMachineGUIEffectStepTest, ARateChangeWhileProcessingReachesEffectsAndExpressionsAtTheNextCall) {
    buildWithProbes("Exciter2(sample_rate / 96000)");
    vm->resumed();
    processConstant(0.5f, 64);
    EXPECT_EQ(probe().sampleRate, 44100);
    const int changes = probe().rateChanges;
    vm->setSampleRate(48000);
    EXPECT_EQ(probe().rateChanges, changes);
    const std::vector<float> out = processConstant(0.5f, 64);
    EXPECT_EQ(probe().rateChanges, changes + 1);
    EXPECT_EQ(probe().sampleRate, 48000);
    // The rate reaches the expression too: 48000 / 96000 = 0.5, and 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(out[10], 0.25f);
    // A rate of 0 is not taken.
    vm->setSampleRate(0);
    processConstant(0.5f, 64);
    EXPECT_EQ(probe().sampleRate, 48000);
    // Restores the default rate for the tests that follow.
    vm->setSampleRate(44100);
}

TEST_F(VirtualMachineGUIEffectStepTest, AnIdleEffectOnPathSixDoesNotWakeOnSilence) {
    buildWithProbes("SetCurrentEffectPath(-1)\nExciter2(1)");
    probe().generated = 1.0f;
    const std::vector<float> out = processConstant(0.5f, 256);
    EXPECT_EQ(probe().calls, 0);
    // Nothing is on paths 0 to 5, so the sum and path six see silence. The probe is not woken, and
    // the 1.0 it would generate never reaches the output.
    for (float x : out) ASSERT_EQ(x, 0.0f);
}

} // namespace
} // namespace TESK::testing
