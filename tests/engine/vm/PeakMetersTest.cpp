/*
 * Checks PeakMeters against a per-sample reference model, in which a meter jumps to a sample's
 * magnitude when that magnitude is at or above the level and otherwise multiplies the level by a
 * decay factor. Seeded noise mixed with NaN, infinities, denormals and tiny values runs through
 * all four meters over three calls in a row. The results are compared bit for bit, so a meter that
 * keeps a -0 or a stray NaN fails. Meters with an index below outputLeft use the input factor and
 * the rest use the output factor. A second test traces one peak by hand.
 */
#include "engine/vm/PeakMeters.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace TESK::testing {
namespace {

// The meter rule one sample at a time, written from its definition.
float referenceStep(float level, float x, float factor) {
    // For NaN, fabs gives NaN and the comparison below is false, so a NaN sample can only make the
    // level fall and never enters the meter.
    const float magnitude = std::fabs(x);
    if (magnitude >= level) {
        level = magnitude;
    } else {
        const float fallen = level * factor;
        // When multiplying no longer changes the level, the meter drops to 0 instead of holding.
        // Examples: a factor of 1 turns 0.3 into 0.3, and infinity times 0.99 stays infinity, so
        // both become 0 on their next falling sample.
        level = fallen == level ? 0.0f : fallen;
    }
    // Levels below 1e-15 are cut to 0, so a 1e-16 sample leaves the meter at 0.
    return level >= 1.0e-15f ? level : 0.0f;
}

// Noise with a fixed seed, sprinkled with the values a meter must survive.
std::vector<float> signal(uint32_t seed, int32_t n) {
    const float specials[] = {0.0f,
                              -0.0f,
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              1.0e-16f,
                              -2.0e-15f,
                              std::numeric_limits<float>::denorm_min(),
                              5.0f};
    std::vector<float> out(static_cast<size_t>(n));
    uint32_t x = seed;
    for (float& v : out) {
        // Linear congruential step, wrapping modulo 2^32, so each seed gives the same sequence on
        // every run.
        x = x * 1664525u + 1013904223u;
        // The top 8 bits choose the value. 0 to 8 index the nine specials, 9 to 119 give zeros,
        // and 120 to 255 give scaled noise.
        const uint32_t pick = x >> 24;
        if (pick < 9) {
            v = specials[pick];
        } else if (pick < 120) {
            v = 0.0f; // stretches where the meters only fall
        } else {
            // Read as a signed 32-bit value, x times 2e-10 lies within about ±0.43, and the factor
            // (pick % 7 + 1) / 7 then shrinks it further.
            v = static_cast<float>(static_cast<int32_t>(x)) * 2.0e-10f * static_cast<float>(pick % 7 + 1) /
                7.0f;
        }
    }
    return out;
}

TEST(PeakMetersTest, FourMetersSideBySideFollowTheRuleSampleBySample) {
    struct Case {
        int32_t frames;
        float inputFactor;
        float outputFactor;
    };
    const Case cases[] = {
        {64, 0.9999f, 0.99f},
        {1, 0.9999f, 0.99f},
        {7, 0.5f, 0.25f},
        {513, 0.9999f, 0.99f},
        // A factor of 1 never falls, so the level drops straight to 0.
        {30, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        for (uint32_t seed : {1u, 77u, 4242u}) {
            SCOPED_TRACE(::testing::Message() << c.frames << " frames, seed " << seed);
            std::vector<float> channels[PeakMeters::meterCount];
            for (int m = 0; m < PeakMeters::meterCount; ++m)
                channels[m] = signal(seed + static_cast<uint32_t>(m), c.frames);
            PeakMeters meters;
            float expected[PeakMeters::meterCount] = {};
            // Three calls in a row: the levels carry over.
            for (int call = 0; call < 3; ++call) {
                meters.run(channels[0].data(), channels[1].data(), channels[2].data(), channels[3].data(),
                           c.frames, c.inputFactor, c.outputFactor);
                for (int m = 0; m < PeakMeters::meterCount; ++m) {
                    // The two meters below outputLeft are the inputs.
                    const float factor = m < PeakMeters::outputLeft ? c.inputFactor : c.outputFactor;
                    for (float x : channels[m]) expected[m] = referenceStep(expected[m], x, factor);
                    ASSERT_EQ(std::bit_cast<uint32_t>(meters.levels[m]), std::bit_cast<uint32_t>(expected[m]))
                        << "meter " << m << " call " << call << ": " << meters.levels[m] << " vs "
                        << expected[m];
                }
            }
        }
    }
}

TEST(PeakMetersTest, APeakHoldsThenFallsByTheFactorPerSample) {
    PeakMeters meters;
    const float in[4] = {0.5f, 0.0f, 0.0f, 0.0f};
    const float out[4] = {-0.25f, 0.0f, 0.0f, 0.0f};
    meters.run(in, in, out, out, 4, 0.5f, 0.25f);
    // 0.5 is held on the first sample and then falls three times by 0.5, giving 0.5 * 0.125. The
    // -0.25 output falls three times by 0.25, giving 0.25 / 64.
    EXPECT_EQ(meters.levels[PeakMeters::inputLeft], 0.5f * 0.125f);
    EXPECT_EQ(meters.levels[PeakMeters::inputRight], 0.5f * 0.125f);
    EXPECT_EQ(meters.levels[PeakMeters::outputLeft], 0.25f / 64.0f);
    EXPECT_EQ(meters.levels[PeakMeters::outputRight], 0.25f / 64.0f);
}

} // namespace
} // namespace TESK::testing
