/*
 * Tests graphics-rate variable updates against a manual clock. SetUp stops the fake OS clock at
 * 1000 ms, frameAfter advances the clock and runs one frame update, and setTempo makes a one-frame
 * audio call that carries the tempo. The tests check linear and exponential smoothing across
 * frames, jumps when smoothing is off or the window is closed, that audio-rate variables are left
 * to the audio side, and that drawing runs a frame update first.
 */
#include "tests/engine/vm/VmTestSupport.h"

#include <cmath>

namespace TESK::testing {
namespace {

class VirtualMachineGUIFrameTest : public VmFixture {
protected:
    void SetUp() override {
        // A manual clock lets each frame's elapsed time be set exactly.
        layers.os->manual = true;
        layers.os->now = 1000;
    }
    // One GUI frame `ms` milliseconds after the previous one.
    void frameAfter(uint64_t ms) {
        layers.os->now += ms;
        vm->updateFrame();
    }
    // One audio call of one frame at the tempo.
    void setTempo(double tempo) {
        StereoBuffers one(1);
        process(one, tempo);
    }
};

TEST_F(VirtualMachineGUIFrameTest, LinearSmoothingAtFiftyFramesMovesAFixedStepAndStopsOnTheValue) {
    build("SetParameterSmoothingTime(-2)\nGraphicsVariable(v, BPM / 100)");
    vm->openWindow(nullptr, 0, 0);
    EXPECT_FLOAT_EQ(vm->getVariableValue(0), 1.2f);
    setTempo(100.0);
    // -2 units per second at 20 ms per frame is 0.04 per frame. The value goes from 1.2 down to
    // 1.0 on the fifth frame and holds there.
    const float expected[] = {1.16f, 1.12f, 1.08f, 1.04f, 1.0f, 1.0f};
    for (float value : expected) {
        frameAfter(20);
        EXPECT_NEAR(vm->getVariableValue(0), value, 1e-6f);
    }
    EXPECT_EQ(vm->getVariableValue(0), 1.0f);
    vm->closeWindow();
}

TEST_F(VirtualMachineGUIFrameTest, ExponentialSmoothingFollowsTheFrameRate) {
    // 0.1 s: after 0.1 s of frames, at any frame rate, 1/e of the distance is left.
    for (uint64_t frameMs : {10u, 20u, 50u}) {
        SCOPED_TRACE(frameMs);
        build("SetParameterSmoothingTime(0.1)\nGraphicsVariable(v, BPM / 100)");
        vm->openWindow(nullptr, 0, 0);
        // This frame comes before the tempo change, so the loop measures only the frames that
        // follow it.
        frameAfter(frameMs);
        setTempo(100.0);
        for (uint64_t elapsed = 0; elapsed < 100; elapsed += frameMs) frameAfter(frameMs);
        // 100 ms equals the smoothing time, so about e^-1 of the 0.2 distance remains, whether it
        // took 10, 5 or 2 frames.
        EXPECT_NEAR((vm->getVariableValue(0) - 1.0f) / 0.2f, std::exp(-1.0f), 0.02f);
        vm->closeWindow();
    }
}

TEST_F(VirtualMachineGUIFrameTest, WithoutSmoothingOrWithTheWindowClosedTargetsJump) {
    struct Case {
        const char* script;
        bool windowOpen;
    };
    const Case cases[] = {{"GraphicsVariable(v, BPM / 100)", true},
                          {"SetParameterSmoothingTime(-2)\nGraphicsVariable(v, BPM / 100)", false},
                          {"SetParameterSmoothingTime(0.5)\nGraphicsVariable(v, BPM / 100)", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        build(c.script);
        if (c.windowOpen) vm->openWindow(nullptr, 0, 0);
        setTempo(100.0);
        frameAfter(20);
        EXPECT_FLOAT_EQ(vm->getVariableValue(0), 1.0f);
        setTempo(50.0);
        // A timer tick also moves the value straight to the target, 50 / 100 = 0.5.
        vm->timerTick();
        EXPECT_FLOAT_EQ(vm->getVariableValue(0), 0.5f);
        if (c.windowOpen) vm->closeWindow();
    }
}

TEST_F(VirtualMachineGUIFrameTest, AudioRateBindingsAreLeftToTheAudioSide) {
    build("Variable(a, BPM / 100)\nGraphicsVariable(g, 2 * BPM / 100)");
    setTempo(100.0);
    // The audio call evaluated the audio-rate binding; the graphics one waits for a frame.
    EXPECT_FLOAT_EQ(vm->getVariableValue(0), 1.0f);
    // The audio call evaluated only a, as 100 / 100. g still holds 2 * 120 / 100 from the rebuild.
    EXPECT_FLOAT_EQ(vm->getVariableValue(1), 2.4f);
    vm->tempo = 50.0f; // as a host adapter would set it, without an audio call
    frameAfter(20);
    EXPECT_FLOAT_EQ(vm->getVariableValue(0), 1.0f);
    // The frame uses the new tempo for g, 2 * 50 / 100, and leaves a as it was.
    EXPECT_FLOAT_EQ(vm->getVariableValue(1), 1.0f);
}

TEST_F(VirtualMachineGUIFrameTest, DrawingRunsAFrameUpdateFirst) {
    build("GraphicsVariable(v, BPM / 100)");
    setTempo(100.0);
    layers.os->now += 20;
    vm->draw(vm.get(), Rect(0, 0, 740, 400));
    // Without any call to updateFrame, the draw alone brings v to 100 / 100.
    EXPECT_FLOAT_EQ(vm->getVariableValue(0), 1.0f);
}

} // namespace
} // namespace TESK::testing
