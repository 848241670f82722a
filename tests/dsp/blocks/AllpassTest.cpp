/*
 * Tests the Allpass stage and its nested form. runStage drives a stage's delay line by hand, one
 * sample per call, so a sine fit can check unit gain at every probed frequency. Other tests check
 * how setSampleRate resizes lines and retunes the dampers and modulators.
 */
#include "dsp/blocks/Allpass.h"

#include "tests/dsp/blocks/SineFit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace TESK {
namespace {

// The stage as its owners run it: d from the line's fixed read, v = x - g d into the line, out g v + d.
float runStage(Allpass& stage, float x) {
    EfficientDelayLine& line = stage.line;
    // The read and write indexes each advance once per call and wrap through the mask, so the gap
    // between them, which is the delay, stays constant.
    const float d = line.buffer[(line.readIndex++) & line.mask];
    const float v = x - stage.gain * d;
    line.buffer[(line.writeIndex++) & line.mask] = v;
    return stage.gain * v + d;
}

TEST(Allpass, TheStageOnItsLinePassesEverySineAtUnitGain) {
    for (const float gain : {0.5f, -0.7f, 0.9f}) {
        for (const float delayTime : {0.0005f, 0.0031f}) {
            SCOPED_TRACE(::testing::Message() << "g " << gain << ", " << delayTime << " s");
            Allpass stage;
            stage.gain = gain;
            stage.line.delayTime = delayTime;
            stage.setSampleRate(44100);
            // Emptying the line after resizing starts every measurement from silence.
            stage.line.clear();
            for (const double f : {60.0, 440.0, 1234.5, 5000.0, 15000.0}) {
                const double g = test::sineGain([&](float x) { return runStage(stage, x); },
                                                test::kTwoPi * f / 44100, 30000, 20000);
                EXPECT_NEAR(g, 1.0, 2e-4) << f << " Hz";
            }
        }
    }
}

TEST(Allpass, SetSampleRateRetunesLineDampersAndModulator) {
    Allpass stage;
    // Before any sample rate is set the line holds only two slots.
    EXPECT_EQ(stage.line.size, 2u);
    EXPECT_EQ(stage.gain, 0.5f);
    EXPECT_FALSE(stage.active);
    stage.line.modulationHeadroom = 0.01f;
    stage.damperB.cutoff = 1000;
    stage.modulator.depth = 0.01f;
    stage.modulator.rate = 1;

    stage.setSampleRate(48000);
    EXPECT_EQ(stage.line.sampleRate, 48000.0f);
    // A headroom of 0.01 s at 48000 Hz is 480 samples, rounded up to the next power of two, 512.
    EXPECT_EQ(stage.line.size, 512u); // 480 samples of headroom
    EXPECT_EQ(stage.line.delaySamples, 480u);
    // Each damper's a0 is 1 - exp(-2π·cutoff/rate); damperA is expected to keep a 20000 Hz cutoff.
    EXPECT_NEAR(stage.damperA.a0, 1 - std::exp(-test::kTwoPi * 20000 / 48000), 1e-6);
    EXPECT_NEAR(stage.damperB.a0, 1 - std::exp(-test::kTwoPi * 1000 / 48000), 1e-6);
    EXPECT_EQ(stage.modulator.sampleRate, 48000.0f);
    EXPECT_EQ(stage.modulator.line.sampleRate, 48000.0f);
    EXPECT_EQ(stage.modulator.line.margin, 6u);
    // The modulator line needs 480 samples plus a margin of 6, which is 486, so it rounds up to
    // 512.
    EXPECT_EQ(stage.modulator.line.size, 512u);                          // 480 + 6 samples
    // A 1 Hz modulator advanced by one 64-sample update moves 2π·64/48000 rad.
    EXPECT_NEAR(stage.modulator.phase, test::kTwoPi * 64 / 48000, 1e-6); // one update
}

TEST(NestedAllpass, RetunesInnerAndOuterStage) {
    NestedAllpass stage;
    stage.inner.line.modulationHeadroom = 0.002f;
    stage.line.modulationHeadroom = 0.02f;
    stage.setSampleRate(96000);
    // 0.002 s at 96000 Hz is 192 samples, which rounds up to 256; 0.02 s is 1920, which rounds up
    // to 2048.
    EXPECT_EQ(stage.inner.line.size, 256u);
    EXPECT_EQ(stage.line.size, 2048u);
    EXPECT_EQ(stage.inner.damperA.sampleRate, 96000.0f);
    EXPECT_EQ(stage.modulator.sampleRate, 96000.0f);
    EXPECT_EQ(stage.inner.modulator.sampleRate, 96000.0f);
}

} // namespace
} // namespace TESK
