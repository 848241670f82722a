#include "engine/vm/BindingSmoothing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace TESK {
namespace {

TEST(BindingSmoothingTest, CoefficientsConvertForTheRateTheyRunAt) {
    EXPECT_EQ(frameSmoothingCoefficient(60.0f, 0.0f), 0.0f);
    EXPECT_EQ(frameSmoothingCoefficient(60.0f, -1.0f), 0.0f);
    EXPECT_EQ(frameSmoothingCoefficient(60.0f, NAN), 0.0f);
    // c^(44100 / r), as an approximation.
    for (float rate : {44100.0f, 48000.0f, 60.0f}) {
        const float c = 0.9995f;
        const float exact = std::pow(c, 44100.0f / rate);
        EXPECT_NEAR(frameSmoothingCoefficient(rate, c), exact, 0.005f * exact) << rate;
    }
    EXPECT_FLOAT_EQ(convertSmoothingCoefficient(-2.0f, 50.0f), -0.04f);
    EXPECT_EQ(convertSmoothingCoefficient(0.0f, 50.0f), 0.0f);
}

TEST(BindingSmoothingTest, StepsMoveTowardsTheValueAndNeverPassIt) {
    struct Case {
        float x, v, c, steps, expected;
    };
    const Case cases[] = {
        {1.0f, 0.0f, -0.25f, 1.0f, 0.75f},
        {1.0f, 0.0f, -0.25f, 3.0f, 0.25f},
        {1.0f, 0.0f, -0.25f, 5.0f, 0.0f},
        {0.0f, 1.0f, -0.25f, 2.0f, 0.5f},
        {0.0f, 1.0f, -0.25f, 9.0f, 1.0f},
        {1.0f, 0.0f, 0.5f, 1.0f, 0.5f},
        {1.0f, 0.0f, 0.5f, 2.0f, 0.25f},
        {1.0f, 0.0f, 0.0f, 1.0f, 0.0f},
        {0.3f, 0.3f, 0.5f, 1.0f, 0.3f},
        // A factor so close to 1 that the step does not move x lands on the value.
        {1.2f, 1.0f, 0.99999994f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(smoothingStep(c.x, c.v, c.c, c.steps), c.expected)
            << c.x << " -> " << c.v << " c " << c.c << " steps " << c.steps;
    }
}

TEST(BindingSmoothingTest, FrameStepsLandOnTheValueWhenFurtherStepsCouldNotMove) {
    EXPECT_FLOAT_EQ(frameStep(1.2f, 1.0f, -0.04f), 1.16f);
    EXPECT_EQ(frameStep(1.01f, 1.0f, -0.04f), 1.0f);
    EXPECT_FLOAT_EQ(frameStep(0.0f, 1.0f, 0.5f), 0.5f);
    EXPECT_EQ(frameStep(1.2f, 1.0f, 0.99999994f), 1.0f);
    // One ulp away: an exponential step rounds back to where it was, so it goes the rest of the way.
    const float next = std::nextafter(1.0f, 2.0f);
    EXPECT_EQ(frameStep(next, 1.0f, 0.9f), 1.0f);
    EXPECT_EQ(frameStep(0.5f, 1.0f, 0.0f), 1.0f);
}

} // namespace
} // namespace TESK
