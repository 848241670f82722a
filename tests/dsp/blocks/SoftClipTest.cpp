#include "dsp/blocks/SoftClip.h"

#include <gtest/gtest.h>

#include <cmath>

namespace TESK {
namespace {

TEST(SoftClip, KnownValues) {
    struct Case {
        float x, knee;
        double clipped, clippedDouble;
    };
    const double shoulder = std::tanh(3.0) * 0.5 + 0.5; // (2 - 0.5) / 0.5 = 3
    const Case cases[] = {
        {0.5f, 0.5f, 0.5, 0.5},
        {2, 0.5f, shoulder, shoulder},
        {-2, 0.5f, -shoulder, -shoulder},
        {3, 1, 1, 1},                  // knee 1: hard clip; the double form's shoulder is flat at 1
        {1.5f, 2, 1, 1.5},             // within a knee over 1 the double form is the identity
        {3, 2, 1, 2 + std::tanh(1.0)}, // and beyond it rises past 1 towards 2 * knee - 1
        {-3, 2, -1, -(2 + std::tanh(1.0))},
        {1, 1, 1, 1},
        {0.7f, 0, std::tanh(0.7), std::tanh(0.7)},
        {-4, 0, std::tanh(-4.0), std::tanh(-4.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", knee " << c.knee);
        EXPECT_NEAR(softClip(c.x, c.knee), c.clipped, 1e-6);
        EXPECT_NEAR(softClipDouble(c.x, c.knee), c.clippedDouble, 1e-6);
    }
}

TEST(SoftClip, CurveIsBoundedOddMonotonicAndSmoothAtTheKnee) {
    for (const float knee : {0.0f, 0.3f, 0.8f, 0.99f, 1.0f, 2.0f}) {
        SCOPED_TRACE(knee);
        float previous = softClip(-100, knee);
        for (int i = -20000; i <= 20000; ++i) {
            const float x = i * 0.005f;
            const float y = softClip(x, knee);
            ASSERT_LE(std::fabs(y), 1.0f) << x;
            ASSERT_EQ(softClip(-x, knee), -y) << x;
            ASSERT_GE(y, previous) << x;
            previous = y;
            if (knee < 1) {
                ASSERT_NEAR(softClipDouble(x, knee), y, 2e-6) << x;
            }
        }
        if (knee < 1) {
            // Slope 1 on both sides of the knee.
            const float e = 0.01f * (1 - knee);
            EXPECT_NEAR((softClip(knee + e, knee) - softClip(knee, knee)) / e, 1.0, 2e-3);
            EXPECT_NEAR((softClip(knee, knee) - softClip(knee - e, knee)) / e, 1.0, 2e-3);
        }
    }
}

} // namespace
} // namespace TESK
