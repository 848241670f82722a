/*
 * Builds one-line and multi-line scripts through the fixture, runs audio through the virtual
 * machine and checks output samples against values worked out from the script. Drive1 acts as a
 * plain multiplier, so output over input is the value its expression gave. The tests cover effect
 * scaling, the summing of paths 0 to 5 before path six, block sizes set by SetFramesPerUpdate,
 * linear and exponential smoothing, time and song position, the meters, replacing versus
 * accumulating calls, in-place buffers and unsupported channel counts. Blocks are 64 frames and
 * the rate is 44100 unless a case changes them.
 */
#include "engine/script/FastMath.h"
#include "tests/engine/vm/VmTestSupport.h"

#include <cmath>
#include <string>

namespace TESK::testing {
namespace {

class VirtualMachineGUIAudioTest : public VmFixture {};

TEST_F(VirtualMachineGUIAudioTest, EffectLinesScaleTheSignalAsTheirArgumentsSay) {
    struct Case {
        const char* script;
        float factor;
    };
    // sample_rate / 88200 is 0.5 at 44100. Two Drive1 lines in a row multiply, so 0.5 * 0.5 gives
    // 0.25.
    const Case cases[] = {
        {"Drive1(0.5)", 0.5f},
        {"Drive1(2*0.125)", 0.25f},
        {"Variable(g, 0.25)\nDrive1(g)", 0.25f},
        {"Gain1(-6)", fastDbToGain(-6.0f)},
        {"Drive1(0.5)\nDrive1(0.5)", 0.25f},
        {"Drive1(sample_rate / 88200)", 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        build(c.script);
        const std::vector<float> out = processConstant(0.5f, 256);
        for (float x : out) ASSERT_FLOAT_EQ(x, 0.5f * c.factor);
    }
}

TEST_F(VirtualMachineGUIAudioTest, PathsZeroToFiveAreSummedAndPathSixRunsOnTheSum) {
    struct Case {
        const char* script;
        float factor; // output / input
    };
    // SetCurrentEffectPath(-1) selects path six, which runs after the sum. The mixed case sums 0.5
    // and 0.25 on paths 0 and 1, giving 0.75, and path six then doubles that to 1.5. The last case
    // gives 0.5 * 3 * 0.5 = 0.75.
    const Case cases[] = {
        // No effect on paths 0 to 5: nothing reaches the sum.
        {"", 0.0f},
        {"SetCurrentEffectPath(-1)\nDrive1(2)", 0.0f},
        {"Drive1(1)", 1.0f},
        {"SetCurrentEffectPath(2)\nDrive1(0.5)", 0.5f},
        // Two transparent effects on two paths: twice the dry signal.
        {"Drive1(1)\nSetCurrentEffectPath(1)\nDrive1(1)", 2.0f},
        {"Drive1(0.5)\nSetCurrentEffectPath(1)\nDrive1(0.25)\nSetCurrentEffectPath(-1)\nDrive1(2)", 1.5f},
        // Path 6 effects in line order, after the sum.
        {"SetCurrentEffectPath(5)\nDrive1(0.5)\nSetCurrentEffectPath(-1)\nDrive1(3)\nDrive1(0.5)", 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        build(c.script);
        StereoBuffers buffers(200, 0.25f, -0.125f);
        process(buffers);
        for (int32_t j = 0; j < buffers.frames(); ++j) {
            ASSERT_FLOAT_EQ(buffers.outL[static_cast<size_t>(j)], 0.25f * c.factor) << "frame " << j;
            ASSERT_FLOAT_EQ(buffers.outR[static_cast<size_t>(j)], -0.125f * c.factor) << "frame " << j;
        }
    }
}

TEST_F(VirtualMachineGUIAudioTest, BlocksFollowFramesPerUpdate) {
    // The gain reads the time at the start of each block, so every block boundary shows in the output.
    struct Case {
        const char* setting;
        int32_t blockFrames;
    };
    // As the cases show, 20 frames per update gives 32-frame blocks and 5000 is capped at 512.
    const Case cases[] = {{"", 64},
                          {"SetFramesPerUpdate(64)", 64},
                          {"SetFramesPerUpdate(32)", 32},
                          {"SetFramesPerUpdate(20)", 32},
                          {"SetFramesPerUpdate(5000)", 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        build(std::string(c.setting) + "\nDrive1(time_seconds * 1000)");
        StereoBuffers buffers(1100, 1.0f, 1.0f);
        process(buffers);
        for (int32_t j = 0; j < buffers.frames(); ++j) {
            // Integer division rounds down to the block start. Frame 100 in 64-frame blocks
            // belongs to the block at 64, so the expected value is 64 / 44100 * 1000, about 1.451.
            const int32_t blockStart = j / c.blockFrames * c.blockFrames;
            const float expected = static_cast<float>(static_cast<double>(blockStart) / 44100.0) * 1000.0f;
            ASSERT_FLOAT_EQ(buffers.outL[static_cast<size_t>(j)], expected) << "frame " << j;
        }
    }
}

TEST_F(VirtualMachineGUIAudioTest, AHundredFramesAtSixtyFourAreTwoBlocks) {
    // time_seconds * 44100 is the first frame of the current block: 0 for frames 0 to 63 and 64
    // for frames 64 to 99.
    build("Drive1(time_seconds * 44100)");
    const std::vector<float> out = processConstant(1.0f, 100);
    for (int32_t j = 0; j < 64; ++j) EXPECT_EQ(out[static_cast<size_t>(j)], 0.0f) << j;
    for (int32_t j = 64; j < 100; ++j) EXPECT_FLOAT_EQ(out[static_cast<size_t>(j)], 64.0f) << j;
}

TEST_F(VirtualMachineGUIAudioTest, HostCallSplitsDoNotChangeTheOutput) {
    const char* script = "Drive1(0.7)\nFilterLP2(2000)\nSetCurrentEffectPath(3)\nFilterHP1(300)\n"
                         "SetCurrentEffectPath(-1)\nStereoExpander1(1.5)";
    std::vector<float> reference; // left, then right
    // Three ways to split the same 1000 frames: one call, a thousand single frames, and uneven
    // calls of 37, 512, 1 and 450 frames.
    const std::vector<std::vector<int32_t>> splits = {
        {1000}, std::vector<int32_t>(1000, 1), {37, 512, 1, 450}};
    for (const std::vector<int32_t>& split : splits) {
        build(script);
        std::vector<float> left, right;
        int32_t done = 0;
        for (int32_t frames : split) {
            StereoBuffers buffers(frames);
            for (int32_t j = 0; j < frames; ++j) {
                // The phase uses done + j, so the sine continues across calls and every split sees
                // the same signal.
                buffers.inL[static_cast<size_t>(j)] = 0.5f * std::sin(0.05f * static_cast<float>(done + j));
                buffers.inR[static_cast<size_t>(j)] = 0.3f * std::cos(0.031f * static_cast<float>(done + j));
            }
            process(buffers);
            left.insert(left.end(), buffers.outL.begin(), buffers.outL.end());
            right.insert(right.end(), buffers.outR.begin(), buffers.outR.end());
            done += frames;
        }
        std::vector<float> out = left;
        out.insert(out.end(), right.begin(), right.end());
        // The first split's output becomes the reference, and each later split must match it
        // within 1e-6.
        if (reference.empty()) {
            reference = out;
            continue;
        }
        ASSERT_EQ(out.size(), reference.size());
        for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], reference[i], 1e-6f) << i;
    }
}

TEST_F(VirtualMachineGUIAudioTest, AVariableInAnExpressionDrivesAnEffectField) {
    build("Variable(g, BPM / 240)\nDrive1(g)");
    // At 120 BPM, g = 120 / 240 = 0.5.
    EXPECT_FLOAT_EQ(processConstant(1.0f, 64, 120.0)[10], 0.5f);
    // The variable follows the tempo in the first block; the effect's binding sees it from the next one.
    const std::vector<float> out = processConstant(1.0f, 128, 60.0);
    // Frame 10 lies in the first block and still uses 0.5. Frame 70 lies in the second block,
    // where 60 / 240 = 0.25 applies.
    EXPECT_FLOAT_EQ(out[10], 0.5f);
    EXPECT_FLOAT_EQ(out[70], 0.25f);
    EXPECT_FLOAT_EQ(vm->getVariableValue(0), 0.25f);
}

TEST_F(VirtualMachineGUIAudioTest, LinearSmoothingMovesAFixedStepPerSampleAndStopsOnTheTarget) {
    // -441 units per second: 0.01 per sample at 44100 Hz.
    build("SetParameterSmoothingTime(-441)\nDrive1(BPM / 120)");
    // The first call at 120 BPM sets the target to 1 with nothing to smooth.
    EXPECT_FLOAT_EQ(processConstant(1.0f, 64, 120.0)[0], 1.0f);
    const std::vector<float> out = processConstant(1.0f, 128, 60.0);
    for (int32_t j = 0; j < 128; ++j) {
        // At 60 BPM the target is 0.5. Sample j shows 1 - 0.01 * (j + 1), reaches 0.5 at j = 49
        // and holds there.
        const float expected = std::max(0.5f, 1.0f - 0.01f * static_cast<float>(j + 1));
        ASSERT_NEAR(out[static_cast<size_t>(j)], expected, 2e-6f) << j;
    }
    EXPECT_EQ(out[127], 0.5f);
}

TEST_F(VirtualMachineGUIAudioTest, ExponentialSmoothingKeepsItsTimeConstantAtEveryRate) {
    // A smoothing time t shrinks the remaining distance to 1/e after t seconds, whatever the rate.
    for (int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        build("SetParameterSmoothingTime(0.01)\nDrive1(BPM / 120)");
        // The rate is set after the build, so the smoothing constant has to follow the new rate.
        vm->setSampleRate(rate);
        processConstant(1.0f, 64, 120.0);
        const int32_t frames = rate / 100; // 10 ms
        const std::vector<float> out = processConstant(1.0f, frames, 60.0);
        // The target falls from 1 to 0.5. After 10 ms, which equals the smoothing time, the
        // remaining fraction should be about e^-1, so the output is about 0.684.
        const float remaining = (out[static_cast<size_t>(frames - 1)] - 0.5f) / 0.5f;
        EXPECT_NEAR(remaining, std::exp(-1.0f), 0.01f);
        // It lands on the target exactly instead of creeping towards it for ever.
        const std::vector<float> later = processConstant(1.0f, rate, 60.0);
        EXPECT_EQ(later.back(), 0.5f);
    }
}

TEST_F(VirtualMachineGUIAudioTest, TimeAndSongPositionAdvanceWithTheFramesProcessed) {
    build("Drive1(1)");
    StereoBuffers buffers(44100, 0.1f, 0.1f);
    process(buffers, 90.0, 8.0);
    // Advanced block by block in single precision.
    EXPECT_NEAR(vm->songPosition, 8.0f + 1.5f, 1e-3f);
    EXPECT_FLOAT_EQ(vm->tempo, 90.0f);
    EXPECT_NEAR(vm->getAudioEngine().timeSeconds, 1.0f, 1e-6f);
    // Hosts without a tempo or position get 120 and 0.
    StereoBuffers more(64, 0.1f, 0.1f);
    process(more, 0.0, -3.0);
    EXPECT_FLOAT_EQ(vm->tempo, 120.0f);
    // Tempo 0 becomes 120 and position -3 becomes 0. After 64 frames at 2 beats per second, the
    // position is 2 * 64 / 44100.
    EXPECT_NEAR(vm->songPosition, 120.0f / 60.0f * 64.0f / 44100.0f, 1e-6f);
}

TEST_F(VirtualMachineGUIAudioTest, MetersFollowTheInputAndOutputPeaks) {
    build("Drive1(0.5)\nVariable(seen, input_level)");
    StereoBuffers buffers(64, 0.8f, -0.2f);
    process(buffers);
    // The input meter reads 0.8, and the output meter reads 0.8 * 0.5 = 0.4 after the Drive1.
    EXPECT_FLOAT_EQ(vm->getAudioEngine().inputLevel, 0.8f);
    EXPECT_FLOAT_EQ(vm->getAudioEngine().outputLevel, 0.4f);
    // Silence lets the meters fall, slowly for the input and fast for the output.
    StereoBuffers silence(4410);
    process(silence);
    // The input meter loses a factor of 0.9999 per silent sample: 0.8 * 0.9999^4410 is about 0.51.
    EXPECT_NEAR(vm->getAudioEngine().inputLevel, 0.8f * std::pow(0.9999f, 4410.0f), 1e-3f);
    EXPECT_LT(vm->getAudioEngine().outputLevel, 1e-15f);
    // Expressions read the level the meters held when the block began.
    StereoBuffers loud(64, 0.8f, 0.0f);
    process(loud);
    StereoBuffers one(1, 0.0f, 0.0f);
    process(one);
    // seen is variable 0 because Drive1 defines none. In the one-frame call it reads the 0.8 held
    // after the loud block.
    EXPECT_FLOAT_EQ(vm->getVariableValue(0), 0.8f);
}

TEST_F(VirtualMachineGUIAudioTest, AccumulatingCallsAddToTheOutputs) {
    build("Drive1(0.5)");
    StereoBuffers buffers(64, 0.5f, 0.5f);
    buffers.outL.assign(64, 1.0f);
    buffers.outR.assign(64, -1.0f);
    // The last argument false accumulates: each output becomes its old value plus 0.5 * 0.5,
    // giving 1.25 and -0.75.
    process(buffers, 120.0, 0.0, false);
    EXPECT_FLOAT_EQ(buffers.outL[5], 1.25f);
    EXPECT_FLOAT_EQ(buffers.outR[5], -0.75f);
}

TEST_F(VirtualMachineGUIAudioTest, InPlaceBuffersAreReadBeforeTheyAreWritten) {
    build("Drive1(0.5)");
    std::vector<float> left(300, 0.5f), right(300, -0.5f);
    float* channels[2] = {left.data(), right.data()};
    // Accumulating with the inputs as outputs still replaces: there is nothing to add to.
    vm->processAudio(channels, 2, channels, 2, 300, 120.0, 0.0, false);
    for (size_t j = 0; j < 300; ++j) {
        ASSERT_FLOAT_EQ(left[j], 0.25f) << j;
        ASSERT_FLOAT_EQ(right[j], -0.25f) << j;
    }
}

TEST_F(VirtualMachineGUIAudioTest, TheHostInputIsNotWritten) {
    build("Drive1(0.5)");
    StereoBuffers buffers(64, 0.0f, 0.0f);
    process(buffers);
    // The second call reads the same input buffer, so any write to it would show in the check
    // below.
    process(buffers);
    for (float x : buffers.inL) ASSERT_EQ(x, 0.0f);
}

TEST_F(VirtualMachineGUIAudioTest, EveryEffectLineBuildsAnEffectThatPlaysFiniteAudio) {
    // Plain arguments and absurd ones: expressions may give anything.
    for (const char* argument : {"0.5", "1e30", "-1 / 0"}) {
        for (const EffectLine& line : effectLines()) {
            std::string text(line.keyword);
            text += "(";
            // Each line gets exactly its minimum number of arguments. -1 / 0 gives negative
            // infinity and 1e30 is far out of any range.
            for (int32_t k = 0; k < line.minimumArguments; ++k)
                text += k == 0 ? argument : std::string(", ") + argument;
            text += ")";
            SCOPED_TRACE(text);
            build(text);
            ASSERT_EQ(vm->getLiveEffects().size(), 1u);
            StereoBuffers buffers(256);
            for (int32_t j = 0; j < 256; ++j) {
                buffers.inL[static_cast<size_t>(j)] = 0.5f * std::sin(0.07f * static_cast<float>(j));
                buffers.inR[static_cast<size_t>(j)] = 0.5f * std::sin(0.05f * static_cast<float>(j));
            }
            // Two calls, so state left by the first call is also checked for non-finite output.
            process(buffers);
            process(buffers);
            for (int32_t j = 0; j < 256; ++j) {
                ASSERT_TRUE(std::isfinite(buffers.outL[static_cast<size_t>(j)])) << j;
                ASSERT_TRUE(std::isfinite(buffers.outR[static_cast<size_t>(j)])) << j;
            }
        }
    }
}

TEST_F(VirtualMachineGUIAudioTest, OtherChannelCountsGiveSilenceInReplacingModeAndNothingAddedOtherwise) {
    build("Drive1(0.5)");
    std::vector<float> in(64, 0.5f), out(64, 0.7f);
    float* inputs[1] = {in.data()};
    float* outputs[1] = {out.data()};
    // A mono call that accumulates leaves the outputs as they were, at 0.7.
    vm->processAudio(inputs, 1, outputs, 1, 64, 120.0, 0.0, false);
    for (float x : out) ASSERT_EQ(x, 0.7f);
    // A mono call that replaces writes silence.
    vm->processAudio(inputs, 1, outputs, 1, 64, 120.0, 0.0, true);
    for (float x : out) ASSERT_EQ(x, 0.0f);
    // The build was installed all the same.
    EXPECT_NE(audioBuild(), nullptr);
}

} // namespace
} // namespace TESK::testing
