#include "dsp/blocks/HermiteLFO.h"

#include "dsp/blocks/GlobalRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace TESK {
namespace {

// An independent replica of the process-wide generator: a draw reads the state, then the state steps.
struct ReferenceDraws {
    uint32_t x;
    double next() {
        const uint32_t v = (x >> 16) & 0x7fffu;
        x = x * 214013u + 2531011u;
        return v;
    }
};

// A fixture, because every test must start the shared generator from a known state.
class HermiteLFOTest : public ::testing::Test {
protected:
    static constexpr uint32_t kSeed = 987654321u;
    void SetUp() override { globalRandomState = kSeed; }
    ReferenceDraws reference{kSeed};
};

TEST_F(HermiteLFOTest, ConstructionTakesOneDrawAsTargetAndValue) {
    HermiteLFO lfo;
    const double first = reference.next() / 32767.0;
    EXPECT_FLOAT_EQ(lfo.target, first);
    EXPECT_EQ(lfo.value, lfo.target);
    EXPECT_EQ(lfo.phase, 1.0f);
    EXPECT_EQ(globalRandomState.load(), reference.x);
}

// The smooth step start + (target - start)(3t^2 - 2t^3) over several segments, with draws and segment
// boundaries worked out independently, for increments that do and do not divide a segment.
TEST_F(HermiteLFOTest, NextFollowsTheSmoothStepBetweenRandomTargets) {
    for (const float increment : {0.5f, 0.0137f, 0.25f}) {
        SCOPED_TRACE(increment);
        globalRandomState = kSeed;
        reference.x = kSeed;
        HermiteLFO lfo;
        double start = 0, target = reference.next() / 32767.0, phase = 1.0;
        for (int n = 0; n < 2000; ++n) {
            const float value = lfo.next(increment);
            phase += increment;
            if (phase >= 1) {
                start = target;
                target = reference.next() / 32767.0;
                phase -= 1;
            }
            const double t = lfo.phase; // float phase: compare the curve, not the accumulated rounding
            ASSERT_NEAR(phase, t, 1e-4) << n;
            ASSERT_NEAR(value, start + (target - start) * (3 * t * t - 2 * t * t * t), 2e-6) << n;
        }
    }
    // First step of a new oscillator with increment 0.5: halfway through its first segment.
    globalRandomState = kSeed;
    HermiteLFO lfo;
    const float start = lfo.target;
    const float value = lfo.next(0.5f);
    EXPECT_EQ(lfo.start, start);
    EXPECT_FLOAT_EQ(value, start + 0.5f * (lfo.target - start));
}

TEST_F(HermiteLFOTest, CurveIsContinuousAndFlatAtEverySegmentEnd) {
    HermiteLFO lfo;
    lfo.minimum = -3;
    lfo.maximum = 5;
    const float increment = 0.001f;
    float previous = lfo.next(increment);
    float previousStep = 0;
    for (int n = 0; n < 20000; ++n) {
        const float startBefore = lfo.start;
        const float value = lfo.next(increment);
        const float step = value - previous;
        // The steepest slope of the smooth step is 1.5 (target - start) per segment.
        ASSERT_LE(std::fabs(step), 1.5f * 8 * increment + 1e-5f) << n;
        if (lfo.start != startBefore) {
            // A new segment: both neighbouring steps are almost flat.
            ASSERT_LE(std::fabs(step), 3 * 8 * increment * increment + 1e-5f) << n;
            ASSERT_LE(std::fabs(previousStep), 3 * 8 * increment * increment + 1e-5f) << n;
        }
        previous = value;
        previousStep = step;
    }
}

TEST_F(HermiteLFOTest, TargetsStayInTheirRange) {
    struct Case {
        float minimum, maximum;
        bool averageOfThree;
        float low, high;
    };
    for (const Case c : {Case{0, 1, false, 0, 1}, Case{-3, 5, false, -3, 5}, Case{0, 1, true, 0.25f, 1.25f},
                         Case{2, 4, true, 2.5f, 4.5f}}) {
        SCOPED_TRACE(::testing::Message()
                     << c.minimum << " .. " << c.maximum << ", three " << c.averageOfThree);
        HermiteLFO lfo;
        lfo.minimum = c.minimum;
        lfo.maximum = c.maximum;
        lfo.averageOfThree = c.averageOfThree;
        lfo.restart();
        float low = 1e9f, high = -1e9f;
        for (int n = 0; n < 200000; ++n) {
            const float v = (n & 1) ? lfo.next(0.05f) : lfo.nextLinear(0.05f);
            low = std::min(low, v);
            high = std::max(high, v);
        }
        EXPECT_GE(low, c.low);
        EXPECT_LE(high, c.high);
        // The draws do cover the range.
        EXPECT_LT(low, c.low + 0.05f * (c.high - c.low) * (c.averageOfThree ? 8 : 1));
        EXPECT_GT(high, c.high - 0.05f * (c.high - c.low) * (c.averageOfThree ? 8 : 1));
    }
}

TEST_F(HermiteLFOTest, NextLinearAnswersForThePhaseBeforeItsStep) {
    HermiteLFO lfo;
    const float first = lfo.target;
    EXPECT_EQ(lfo.nextLinear(0.25f), first); // phase 1: the constructor's draw
    const float target = lfo.target;
    EXPECT_FLOAT_EQ(lfo.nextLinear(0.25f), first + 0.25f * (target - first));
    EXPECT_FLOAT_EQ(lfo.nextLinear(0.25f), first + 0.5f * (target - first));
    // The coefficients of the smooth step follow too, so both forms may be mixed.
    EXPECT_FLOAT_EQ(lfo.next(0.125f), first + 0.95703125f * (target - first)); // t = 0.875
}

TEST_F(HermiteLFOTest, AnIncrementPastTwoSkipsToAFreshSegment) {
    HermiteLFO lfo;
    reference.next();
    lfo.phase = 0.2f;
    lfo.next(2.5f);
    EXPECT_NEAR(lfo.phase, 0.7f, 1e-6);
    EXPECT_FLOAT_EQ(lfo.start, reference.next() / 32767.0);
    EXPECT_FLOAT_EQ(lfo.target, reference.next() / 32767.0);
}

TEST_F(HermiteLFOTest, RestartEmptiesTheRampAndStartsFromAFreshDraw) {
    for (const bool three : {false, true}) {
        HermiteLFO lfo;
        lfo.averageOfThree = three;
        lfo.minimum = 1;
        lfo.maximum = 3;
        lfo.rampStep = 0.5f;
        lfo.rampCountdown = 17;
        lfo.phase = 0.3f;
        reference.x = globalRandomState;
        lfo.restart();
        const double u = three
                             ? (reference.next() + reference.next() + reference.next()) / (3 * 32767.0) + 0.25
                             : reference.next() / 32767.0;
        EXPECT_NEAR(lfo.value, 1 + 2 * u, 1e-6) << three;
        EXPECT_EQ(lfo.target, lfo.value);
        EXPECT_EQ(lfo.phase, 1.0f);
        EXPECT_EQ(lfo.rampStep, 0.0f);
        EXPECT_EQ(lfo.rampCountdown, 0);
        EXPECT_EQ(globalRandomState.load(), reference.x);
    }
}

// The owners' glide: a point every blockLength + 1 samples, reached in blockLength equal steps from where the
// ramp stood, then one step beyond it. The value moves by exactly one step per call, at a point too: the
// owners' delays follow it, and a jump would buzz.
TEST_F(HermiteLFOTest, RampTakesAPointEveryBlockPlusOneSamplesAndGlidesToItsShapedValue) {
    for (const int block : {64, 128}) {
        SCOPED_TRACE(block);
        HermiteLFO lfo;
        lfo.restart();
        int points = 0;
        for (int n = 0; n < 20 * (block + 1); ++n) {
            const float phaseBefore = lfo.phase;
            const float valueBefore = lfo.value;
            const float stepBefore = lfo.rampStep;
            const float value = lfo.advanceRamp(0.3f, block);
            ASSERT_EQ(value, valueBefore + lfo.rampStep) << n;
            if (lfo.phase != phaseBefore) {
                ASSERT_EQ(n % (block + 1), 0) << n;
                ++points;
                // The oscillator's own new value, from its segment (phase past the start of it).
                const double p = lfo.phase;
                const double v = lfo.start + (lfo.target - lfo.start) * p * p * (3 - 2 * p);
                const double shaped =
                    std::clamp(((-1.0495 * v + 1.5713) * v + 0.5044) * v - 0.0141, 0.0, 1.0);
                ASSERT_NEAR(valueBefore + block * lfo.rampStep, shaped, 1e-5) << n;
            } else {
                ASSERT_EQ(lfo.rampStep, stepBefore) << n;
            }
            // A step is a blockLength-th of the way between two values in 0 .. 1 (the first from a raw draw
            // in 0 .. 1 too).
            ASSERT_LE(std::fabs(lfo.rampStep), 1.0f / static_cast<float>(block) + 1e-6f) << n;
        }
        EXPECT_EQ(points, 20);
    }
}

TEST_F(HermiteLFOTest, NegativeOrNaNIncrementsHoldTheOscillator) {
    HermiteLFO lfo;
    lfo.next(0.3f);
    const float value = lfo.value, phase = lfo.phase;
    for (const float increment : {-0.1f, -1e30f, std::numeric_limits<float>::quiet_NaN()}) {
        for (int n = 0; n < 1000; ++n) ASSERT_EQ(lfo.next(increment), value) << increment;
        EXPECT_EQ(lfo.phase, phase);
    }
    for (int n = 0; n < 10; ++n) {
        lfo.next(std::numeric_limits<float>::infinity());
        ASSERT_TRUE(lfo.phase >= 0 && lfo.phase < 1) << lfo.phase;
        ASSERT_TRUE(std::isfinite(lfo.value));
    }
}

} // namespace
} // namespace TESK
