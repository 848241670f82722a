#include "dsp/blocks/SineModulator.h"

#include "tests/dsp/blocks/SineFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace TESK {
namespace {

SineModulator modulatorAt(float rate, float depth, float sampleRate) {
    SineModulator modulator;
    modulator.rate = rate;
    modulator.depth = depth;
    modulator.sampleRate = sampleRate;
    modulator.line.sampleRate = sampleRate;
    modulator.line.resize();
    return modulator;
}

// Index of the sample at which an impulse fed at sample 0 comes back, or -1.
int echoOfAnImpulse(SineModulator& modulator, int within) {
    for (int t = 0; t < within; ++t) {
        const float y = modulator.processSample(t == 0 ? 1.0f : 0.0f);
        if (std::fabs(y - 1.0f) < 1e-4f) return t;
    }
    return -1;
}

TEST(SineModulator, WithoutDepthItIsATwoSampleDelay) {
    for (const float sampleRate : {44100.0f, 48000.0f, 96000.0f}) {
        SineModulator modulator = modulatorAt(3, 0, sampleRate);
        EXPECT_EQ(echoOfAnImpulse(modulator, 100), 2) << sampleRate;
    }
    SineModulator modulator;
    EXPECT_EQ(modulator.line.size, 2u); // two samples of headroom
    EXPECT_EQ(modulator.line.delaySamples, 2u);
    modulator.processSample(0); // the first sample sizes the ring for margin 6
    EXPECT_EQ(modulator.line.margin, 6u);
    EXPECT_EQ(modulator.line.size, 8u);
}

// A ramp read back with linear interpolation gives its own position, so t - y is the delay in force at
// sample t. It must follow 2 samples + (sin + 1) * depth / 2, with the sine taken every 64 samples from
// std::sin at the exact phase and joined by straight lines.
TEST(SineModulator, DelayFollowsTheSineOfItsPhaseJoinedEverySixtyFourSamples) {
    struct Case {
        float rate, depth, sampleRate;
    };
    for (const Case c : {Case{5, 0.005f, 44100}, Case{1.5f, 0.002f, 96000}, Case{40, 0.001f, 48000}}) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.depth << " s at " << c.sampleRate);
        SineModulator modulator = modulatorAt(c.rate, c.depth, c.sampleRate);
        const double step = test::kTwoPi * c.rate * 64.0 / c.sampleRate;
        const double halfSweep = 0.5 * c.depth * c.sampleRate;
        const int kSamples = 16000; // the ramp stays exact in single precision
        for (int t = 0; t < kSamples; ++t) {
            const float y = modulator.processSample(static_cast<float>(t));
            const int k = t / 64, j = t % 64;
            const double s0 = std::sin(k * step), s1 = std::sin((k + 1) * step);
            const double expected = 2.0 + (s0 + 1) * halfSweep + j * (s1 - s0) * halfSweep / 64;
            if (t < expected + 2) continue; // the ramp must be in the ring
            ASSERT_NEAR(t - y, expected, 0.01) << "sample " << t;
        }
    }
}

TEST(SineModulator, PhaseStepsAndWrapsWithTheSameSine) {
    SineModulator modulator = modulatorAt(1, 0, 44100);
    modulator.update();
    EXPECT_NEAR(modulator.phase, test::kTwoPi * 64 / 44100, 1e-6); // about 0.00912
    int updates = 1;
    float before = modulator.phase;
    while (modulator.phase >= before && updates < 10000) {
        before = modulator.phase;
        modulator.update();
        ++updates;
    }
    EXPECT_EQ(updates, 690);
    EXPECT_NEAR(std::sin(modulator.phase), std::sin(690 * test::kTwoPi * 64 / 44100), 2e-4);
    EXPECT_LT(std::fabs(modulator.phase), 1.6f);
}

// An hour of audio at 96 kHz: the LFO must still run at its rate, also backwards, and its phase must stay
// small enough for the steps to count.
TEST(SineModulator, SlowLfoKeepsItsRateForAnHourInBothDirections) {
    for (const float rate : {0.1f, -0.1f, 0.7f}) {
        SCOPED_TRACE(rate);
        SineModulator modulator = modulatorAt(rate, 0, 96000);
        const long updates = 96000L * 3600 / 64;
        int risingCrossings = 0;
        float previous = std::sin(modulator.phase);
        float largestPhase = 0;
        for (long k = 0; k < updates; ++k) {
            modulator.update();
            const float s = std::sin(modulator.phase);
            if ((rate > 0 ? previous < 0 && s >= 0 : previous > 0 && s <= 0)) ++risingCrossings;
            previous = s;
            largestPhase = std::max(largestPhase, std::fabs(modulator.phase));
        }
        EXPECT_NEAR(risingCrossings, std::fabs(rate) * 3600, 1.0);
        EXPECT_LE(largestPhase, 6.3f);
    }
}

TEST(SineModulator, AbsurdSettingsKeepTheOutputFiniteAndItRecovers) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        float rate, depth, sampleRate;
    };
    const Case cases[] = {{kNaN, 0.001f, 44100}, {1, kNaN, 44100}, {kInf, 0.001f, 44100}, {1, kInf, 44100},
                          {1, 1e30f, 44100},     {1, -5, 44100},   {1, 0.001f, 0},        {1, 0.001f, kNaN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.depth << " s at " << c.sampleRate);
        SineModulator modulator = modulatorAt(c.rate, c.depth, c.sampleRate);
        for (int t = 0; t < 1000; ++t)
            ASSERT_TRUE(std::isfinite(modulator.processSample(std::sin(0.1f * t))));
        modulator.rate = 2;
        modulator.depth = 0;
        modulator.sampleRate = 44100;
        modulator.line.sampleRate = 44100;
        modulator.line.resize();
        modulator.phase = 0;
        modulator.line.clear();
        modulator.stepCounter = 0;
        EXPECT_EQ(echoOfAnImpulse(modulator, 100), 2);
    }
}

} // namespace
} // namespace TESK
