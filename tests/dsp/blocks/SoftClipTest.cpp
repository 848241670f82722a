#include "dsp/blocks/SoftClip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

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

// The block form's tanh against the exact one: with a knee of 0 the curve is tanh itself. Checked in units in
// the last place of the result over arguments from the smallest normal floats to where tanh rounds to 1.
TEST(SoftClip, BlockTanhIsWithinAFewUnitsInTheLastPlace) {
    std::vector<float> xs;
    for (double x = 1e-30; x < 12; x *= 1.001) xs.push_back(static_cast<float>(x));
    for (int i = 0; i <= 120000; ++i) xs.push_back(i * 1e-4f);
    std::vector<float> ys = xs;
    softClipBlock(ys.data(), static_cast<int>(ys.size()), 0.0f);
    double worst = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        const double exact = std::tanh(static_cast<double>(xs[i]));
        const double ulp = std::nextafter(static_cast<float>(exact), 2.0f) - static_cast<float>(exact);
        worst = std::max(worst, std::fabs(ys[i] - exact) / ulp);
        ASSERT_LE(std::fabs(ys[i] - exact), 3 * ulp) << xs[i];
    }
    RecordProperty("worstUlps", std::to_string(worst));
}

// The block form is the curve of softClip to float rounding, on both sides, at every knee, hard clip
// included; values inside a knee below 1 pass bit for bit.
TEST(SoftClip, BlockFormIsTheCurveToFloatRounding) {
    for (const float knee : {0.0f, 0.3f, 0.8f, 0.99f, 0.9999f, 1.0f, 2.0f}) {
        SCOPED_TRACE(knee);
        std::vector<float> xs;
        for (int i = -40000; i <= 40000; ++i) xs.push_back(i * 0.0005f);
        for (float x : {1e3f, -1e3f, 1e30f, -1e30f, std::nextafter(knee, 2.0f), -std::nextafter(knee, 2.0f)})
            xs.push_back(x);
        std::vector<float> ys = xs;
        softClipBlock(ys.data(), static_cast<int>(ys.size()), knee);
        for (size_t i = 0; i < xs.size(); ++i) {
            const float scalar = softClip(xs[i], knee);
            if (knee < 1 && std::fabs(xs[i]) <= knee) {
                ASSERT_EQ(ys[i], xs[i]) << xs[i];
            } else {
                ASSERT_NEAR(ys[i], scalar, 2.5e-7) << xs[i];
            }
        }
    }
}

// Where the processor has wider vectors, softClipBlock uses them; the four-lane form every x86-64 runs must
// give the same values bit for bit (on a processor without them both are the four-lane form). Counts that
// leave a partial vector at the end included.
TEST(SoftClip, BlockFormGivesTheSameBitsAtEveryVectorWidth) {
    const unsigned seed = 5;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-6, 6);
    for (const float knee : {0.0f, 0.3f, 0.9999f, 1.0f}) {
        for (const int count : {32, 1003}) {
            std::vector<float> wide(static_cast<size_t>(count));
            for (float& v : wide) v = value(random);
            std::vector<float> narrow = wide;
            softClipBlock(wide.data(), count, knee);
            softClipBlockFourLanes(narrow.data(), count, knee);
            for (int k = 0; k < count; ++k) {
                ASSERT_EQ(std::bit_cast<uint32_t>(wide[static_cast<size_t>(k)]),
                          std::bit_cast<uint32_t>(narrow[static_cast<size_t>(k)]))
                    << "knee " << knee << " count " << count << " at " << k << " seed " << seed;
            }
        }
    }
}

} // namespace
} // namespace TESK
