#include "dsp/blocks/StereoResampleFilter16X.h"

#include "dsp/blocks/ResampleFilter16X.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace TESK {
namespace {

// The stereo object gives each channel's one-channel samples bit for bit, through runs of random input with a
// non-finite value in one channel now and then (which clears that channel's direction only), and goes on
// doing so after every clearing (so its states match too).
TEST(StereoResampleFilter16X, IsTheOneChannelPathsBitForBit) {
    const unsigned seed = 31;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> sample(-3, 3);
    StereoResampleFilter16X stereo;
    ResampleFilter16X soloL, soloR;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    for (int n = 0; n < 3000; ++n) {
        const float xL = n == 700 || n == 2100 ? nan : sample(random);
        const float xR = n == 1300 || n == 2100 ? -infinity : sample(random);
        float out[32], soloOutL[16], soloOutR[16];
        stereo.upsample(xL, xR, out);
        soloL.upsample(xL, soloOutL);
        soloR.upsample(xR, soloOutR);
        for (int k = 0; k < 16; ++k) {
            ASSERT_EQ(std::bit_cast<uint32_t>(out[2 * k]), std::bit_cast<uint32_t>(soloOutL[k]))
                << n << " seed " << seed;
            ASSERT_EQ(std::bit_cast<uint32_t>(out[2 * k + 1]), std::bit_cast<uint32_t>(soloOutR[k]))
                << n << " seed " << seed;
        }
        // Unrelated values on the way down, so that the down cascades see more than the up's smooth output.
        for (int k = 0; k < 32; k += 3) out[k] = sample(random);
        if (n == 1600) out[19] = nan;      // right
        if (n == 1900) out[4] = 2e30f;     // left
        if (n == 2500) out[30] = infinity; // left
        for (int k = 0; k < 16; ++k) {
            soloOutL[k] = out[2 * k];
            soloOutR[k] = out[2 * k + 1];
        }
        float yL, yR;
        stereo.downsample(out, yL, yR);
        ASSERT_EQ(std::bit_cast<uint32_t>(yL), std::bit_cast<uint32_t>(soloL.downsample(soloOutL)))
            << n << " seed " << seed;
        ASSERT_EQ(std::bit_cast<uint32_t>(yR), std::bit_cast<uint32_t>(soloR.downsample(soloOutR)))
            << n << " seed " << seed;
    }
}

TEST(StereoResampleFilter16X, ResetMakesItNew) {
    StereoResampleFilter16X used, fresh;
    float out[32], expected[32];
    for (int n = 0; n < 100; ++n) {
        used.upsample(std::sin(0.3f * n), std::cos(0.2f * n), out);
        float l, r;
        used.downsample(out, l, r);
    }
    used.reset();
    for (int n = 0; n < 50; ++n) {
        used.upsample(std::sin(0.1f * n), -0.5f, out);
        fresh.upsample(std::sin(0.1f * n), -0.5f, expected);
        for (int k = 0; k < 32; ++k) ASSERT_EQ(out[k], expected[k]) << n;
        float l1, r1, l2, r2;
        used.downsample(out, l1, r1);
        fresh.downsample(expected, l2, r2);
        ASSERT_EQ(l1, l2) << n;
        ASSERT_EQ(r1, r2) << n;
    }
}

} // namespace
} // namespace TESK
