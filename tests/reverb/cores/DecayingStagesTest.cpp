#include "reverb/cores/DecayingDelayLineSet.h"
#include "reverb/cores/DecayingDelayLineTapper.h"
#include "reverb/cores/HouseholderRotate4.h"
#include "reverb/cores/ModulatorSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace TESK::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The gain for a fall of 60 dB in decay seconds over length seconds, from the definition.
double referenceGain(double length, double decay) {
    return std::pow(10.0, -3.0 * length / decay);
}

TEST(DecayingDelayLineSetTest, LineLengthsFollowTheFixedDelaysOrTheSpread) {
    const struct Case {
        float fixed[4];
        float minDelay, maxDelay;
        uint8_t curve;
        double expected[4];
    } cases[] = {
        // Curve 3: geometric from the shortest to exactly the longest.
        {{0, 0, 0, 0},
         0.01f,
         0.08f,
         0,
         {0.01, 0.01 + 0.07 * (std::cbrt(2.0) - 1), 0.01 + 0.07 * (std::cbrt(4.0) - 1), 0.08}},
        // Curve 4 stops short of the longest.
        {{0, 0, 0, 0},
         0.02f,
         0.1f,
         1,
         {0.02, 0.02 + 0.08 * (std::pow(2.0, 0.25) - 1), 0.02 + 0.08 * (std::sqrt(2.0) - 1),
          0.02 + 0.08 * (std::pow(2.0, 0.75) - 1)}},
        // A positive first fixed delay takes all four, the zero one included.
        {{0.02f, 0, 0.05f, 0.1f}, 0.01f, 0.08f, 0, {0.02, 0, 0.05, 0.1}},
        // No spread: every line at the shortest.
        {{0, 0.3f, 0, 0}, 0.04f, 0.04f, 0, {0.04, 0.04, 0.04, 0.04}},
        // Negative, NaN and absurd lengths stay within 0 .. the longest line.
        {{-1.0f, 0, 0, 0}, -0.5f, -0.5f, 0, {0, 0, 0, 0}},
        {{0.01f, kNaN, 1.0e30f, kInf}, 0, 0, 0, {0.01, 0, 0.3, 0.3}},
    };
    for (const Case& c : cases) {
        DecayingDelayLineSet<4> set;
        std::copy(std::begin(c.fixed), std::end(c.fixed), set.fixedDelay);
        set.minDelay = c.minDelay;
        set.maxDelay = c.maxDelay;
        set.curveIndex = c.curve;
        set.setDelays();
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE("line " + std::to_string(k) + " of min " + std::to_string(c.minDelay));
            EXPECT_NEAR(set.lines[k].delayTime, c.expected[k], 1e-4 * c.expected[k] + 1e-9);
            // The ring holds the delay, and the read never runs ahead of the write.
            EXPECT_EQ(set.lines[k].delaySamples, static_cast<uint32_t>(set.lines[k].delayTime * 44100.0f));
            EXPECT_LT(set.lines[k].delaySamples, set.lines[k].size);
        }
    }
}

TEST(DecayingDelayLineSetTest, GainsDecaySixtyDecibelsInTheDecayTimeAndNeverReachOne) {
    const struct Case {
        float fixed0, decayTime, decayLength;
        double expected; // gain of line 0
    } cases[] = {
        {0.05f, 2.0f, 0.0f, referenceGain(0.05, 2.0)},
        {0.05f, 0.5f, 0.0f, referenceGain(0.05, 0.5)},
        {0.05f, 2.0f, 0.2f, referenceGain(0.2, 2.0)}, // decayLength instead of the line
        {0.05f, 0.0f, 0.0f, 0.0},
        {0.05f, -1.0f, 0.0f, 0.0},
        {0.05f, kNaN, 0.0f, 0.0},
        // A line of no length decays as one sample; an endless decay stays below 1.
        {-0.2f, 2.0f, 0.0f, referenceGain(1.0 / 44100.0, 2.0)},
        {0.05f, kInf, 0.0f, 0.99999},
        {0.05f, 1.0e30f, 0.0f, 0.99999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("delay " + std::to_string(c.fixed0) + ", decay " + std::to_string(c.decayTime));
        DecayingDelayLineSet<4> set;
        set.fixedDelay[0] = c.fixed0;
        set.fixedDelay[1] = c.fixed0;
        set.decayLength[0] = c.decayLength;
        set.decayTime = c.decayTime;
        set.setDelays();
        EXPECT_NEAR(set.gain[0], c.expected, 1e-3 * c.expected + 1e-7);
        EXPECT_LT(set.gain[0], 1.0f);
        EXPECT_LT(set.gain[1], 1.0f);
    }
}

TEST(DecayingDelayLineSetTest, SampleRateIsWholeSamplesAndTheRingsNeverShrink) {
    DecayingDelayLineSet<4> set;
    set.reserveMemory(0.1f);
    set.setSampleRate(48000.7f);
    EXPECT_EQ(set.sampleRate, 48000);
    const uint32_t reserved = set.lines[0].size;
    EXPECT_GE(reserved, 4800u);
    set.fixedDelay[0] = 0.001f;
    set.setDelays();
    EXPECT_EQ(set.lines[0].size, reserved); // a short line keeps the reserved ring
    set.fixedDelay[0] = 0.25f;
    set.setDelays();
    EXPECT_GT(set.lines[0].size, reserved); // a longer one grows it
    set.setSampleRate(-5.0f);
    set.setSampleRate(kNaN);
    EXPECT_EQ(set.sampleRate, 48000);
}

TEST(DecayingDelayLineSetTest, ProcessDelaysAndScalesEachChannelAndTheAllpassKeepsThePower) {
    DecayingDelayLineSet<4> set;
    const float fixed[4] = {0.001f, 0.002f, 0.0005f, 0.003f};
    std::copy(fixed, fixed + 4, set.fixedDelay);
    set.decayTime = 1.0f;
    set.setDelays();
    // An impulse on every channel leaves line k after its delay, times its gain.
    for (int n = 0; n < 200; ++n) {
        float v[4];
        std::fill(v, v + 4, n == 0 ? 1.0f : 0.0f);
        set.process(v);
        for (int k = 0; k < 4; ++k) {
            const int delay = static_cast<int>(fixed[k] * 44100.0f);
            const double expected = n == delay ? referenceGain(fixed[k], 1.0) : 0.0;
            ASSERT_NEAR(v[k], expected, 1e-3) << "channel " << k << " at " << n;
        }
    }
    // The all-pass passes white noise at the same power (the gains are held at the cap, all but 1).
    DecayingDelayLineSet<4> allpassed;
    std::copy(fixed, fixed + 4, allpassed.fixedDelay);
    allpassed.decayTime = kInf;
    allpassed.setDelays();
    std::mt19937 random(17);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    double in = 0.0, out[4] = {};
    for (int n = 0; n < 200000; ++n) {
        float v[4];
        const float x = uniform(random);
        std::fill(v, v + 4, x);
        in += static_cast<double>(x) * x;
        allpassed.processAllpassed(v);
        for (int k = 0; k < 4; ++k) out[k] += static_cast<double>(v[k]) * v[k];
    }
    for (double o : out) EXPECT_NEAR(o / in, 1.0, 0.01);
    allpassed.clear();
    float v[4] = {};
    allpassed.processAllpassed(v);
    for (float x : v) EXPECT_EQ(x, 0.0f);
}

TEST(DecayingDelayLineSetTest, ARestartReadsTheOldContentsAsSilence) {
    // New lengths at the restart, and a longer one a little later: nothing of what the lines held before the
    // restart comes out, in either form, and what goes in after it does.
    for (bool allpassed : {false, true}) {
        for (float length : {0.001f, 0.01f, 0.0f}) {
            SCOPED_TRACE("length " + std::to_string(length) + (allpassed ? ", all-passed" : ""));
            DecayingDelayLineSet<4> set;
            set.reserveMemory(0.02f);
            set.fixedDelay[0] = 0.015f;
            set.setDelays();
            auto step = [&](float x) {
                float v[4] = {x, -x, 0.5f * x, 0.25f * x};
                if (allpassed)
                    set.processAllpassed(v);
                else
                    set.process(v);
                return v[0];
            };
            for (int n = 0; n < 5000; ++n) step(1.0f);
            set.fixedDelay[0] = length;
            set.setDelays();
            set.restartFromSilence();
            for (int n = 0; n < 100; ++n) ASSERT_EQ(step(0.0f), 0.0f) << n;
            set.fixedDelay[0] = 0.018f;
            set.setDelays();
            for (int n = 100; n < 3000; ++n) ASSERT_EQ(step(0.0f), 0.0f) << n;
            float heard = 0.0f;
            for (int n = 0; n < 2000; ++n) heard += std::abs(step(n == 0 ? 1.0f : 0.0f));
            EXPECT_GT(heard, 0.5f);
        }
    }
}

TEST(DecayingDelayLineTapperTest, TapsReadBehindTheNewestSampleWithTheirDecay) {
    const struct Case {
        float minDelay, maxDelay, decay;
        int taps[4];
    } cases[] = {
        // 0.001 s at 44.1 kHz spread on curve 3: 0, 11.46, 25.9 and 44.1 samples.
        {0.0f, 0.001f, 2.0f, {0, 11, 25, 44}},
        // No spread: every tap at the shortest; a tap of 0 is the input itself.
        {0.0f, 0.0f, 2.0f, {0, 0, 0, 0}},
        {0.002f, 0.001f, 1.0f, {88, 88, 88, 88}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("min " + std::to_string(c.minDelay) + " max " + std::to_string(c.maxDelay));
        DecayingDelayLineTapper<4> tapper;
        tapper.minDelay = c.minDelay;
        tapper.maxDelay = c.maxDelay;
        tapper.decayTime = c.decay;
        tapper.recalculate();
        for (int n = 0; n < 100; ++n) {
            float out[4];
            tapper.process(out, n == 0 ? 1.0f : 0.0f);
            for (int k = 0; k < 4; ++k) {
                const double expected = n == c.taps[k] ? referenceGain(c.taps[k] / 44100.0, c.decay) : 0.0;
                ASSERT_NEAR(out[k], expected, 1e-4) << "tap " << k << " at " << n;
            }
        }
    }
}

TEST(ModulatorSetTest, WithoutDepthTheValuesPassAndNothingMoves) {
    for (float depth : {0.0f, -0.01f, kNaN}) {
        ModulatorSet<4> modulators;
        modulators.depth1 = depth;
        modulators.depth2 = depth;
        modulators.rate1 = 3.0f;
        modulators.update();
        const float before = modulators.oscillators1[0].value;
        for (int n = 0; n < 300; ++n) {
            float v[4] = {1.0f * n, -2.0f, 3.0f, 0.5f};
            modulators.process(v);
            ASSERT_EQ(v[0], 1.0f * n);
            ASSERT_EQ(v[3], 0.5f);
        }
        EXPECT_EQ(modulators.lines[0].writeIndex, 0u);
        EXPECT_EQ(modulators.oscillators1[0].value, before);
    }
}

TEST(ModulatorSetTest, ReadsNeverCloserThanOneSampleAndStepTheOscillatorsEvery129Samples) {
    ModulatorSet<4> modulators;
    modulators.depth1 = 1.0e-9f; // far below one sample: the read sits at the shortest delay
    modulators.rate1 = 5.0f;
    modulators.update();
    float previous[4] = {};
    std::vector<int> refreshes;
    float lastStep = modulators.oscillators1[2].rampStep;
    for (int n = 0; n < 600; ++n) {
        float v[4];
        const float x = static_cast<float>(std::sin(0.05 * n));
        std::fill(v, v + 4, x);
        modulators.process(v);
        // Cubic through the last samples at 1.0000009537 samples: the previous input, within the
        // interpolation's error on a smooth signal.
        for (int k = 0; k < 4; ++k) ASSERT_NEAR(v[k], previous[k], 1e-5) << n;
        std::fill(previous, previous + 4, x);
        if (modulators.oscillators1[2].rampStep != lastStep) refreshes.push_back(n);
        lastStep = modulators.oscillators1[2].rampStep;
    }
    ASSERT_GE(refreshes.size(), 3u);
    for (size_t i = 1; i < refreshes.size(); ++i) EXPECT_EQ(refreshes[i] - refreshes[i - 1], 129);
}

TEST(ModulatorSetTest, DepthsBeyondTheCapsNeverReallocate) {
    ModulatorSet<4> modulators;
    modulators.setSampleRate(96000.0f);
    const float* ring = modulators.lines[1].buffer.get();
    for (float depth : {0.0f, 0.01f, 1.0e30f, kInf, 0.025f}) {
        modulators.depth1 = depth;
        modulators.depth2 = depth;
        modulators.baseDelay = depth;
        modulators.update();
        EXPECT_EQ(modulators.lines[1].buffer.get(), ring) << depth;
        float v[4] = {1, 1, 1, 1};
        for (int n = 0; n < 2000; ++n) modulators.process(v);
        for (float x : v) EXPECT_TRUE(std::isfinite(x)) << depth;
    }
}

TEST(HouseholderRotate4Test, ReflectsAndRotatesWithoutChangingTheEnergy) {
    float v[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    householderRotate4(v);
    const float expected[4] = {-0.5f, -0.5f, -0.5f, 0.5f};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(v[k], expected[k]);
    std::mt19937 random(5);
    std::normal_distribution<float> normal;
    for (int trial = 0; trial < 100; ++trial) {
        float w[4];
        double before = 0.0, after = 0.0;
        for (float& x : w) {
            x = normal(random);
            before += static_cast<double>(x) * x;
        }
        householderRotate4(w);
        for (float x : w) after += static_cast<double>(x) * x;
        EXPECT_NEAR(after, before, 1e-5 * before);
    }
}

} // namespace
} // namespace TESK::test
