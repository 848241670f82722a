/*
 * Checks the shared generator in globalRandomState: a draw returns bits 16 to 30 of the current
 * state and then steps it by x * 214013 + 2531011 modulo 2^32. Unit draws must stay within 0 .. 1.
 */
#include "dsp/blocks/GlobalRandom.h"

#include <gtest/gtest.h>

namespace TESK {
namespace {

TEST(GlobalRandom, FirstDrawsFromZero) {
    globalRandomState = 0;
    EXPECT_EQ(drawRandom(), 0u);
    EXPECT_EQ(globalRandomState.load(), 2531011u);
    // 2531011 >> 16 is 38, so the second draw reads the state that the first draw left behind.
    EXPECT_EQ(drawRandom(), 38u);
    // Independent reference: the same recurrence in 64-bit arithmetic reduced modulo 2^32.
    uint64_t x = 2531011ull * 214013ull + 2531011ull;
    for (int i = 0; i < 1000; ++i) {
        const uint32_t expected = static_cast<uint32_t>((x % 4294967296ull) >> 16) & 0x7fffu;
        ASSERT_EQ(drawRandom(), expected) << "draw " << i;
        x = ((x % 4294967296ull) * 214013ull + 2531011ull);
    }
}

TEST(GlobalRandom, UnitDrawsStayInRange) {
    globalRandomState = 12345;
    for (int i = 0; i < 100000; ++i) {
        const float u = drawRandomUnit();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
}

} // namespace
} // namespace TESK
