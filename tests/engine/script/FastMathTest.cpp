/*
 * Checks the approximate base-2 power and logarithm and the conversions built on them: exact
 * points and clamping, the bit patterns of the float literals, worst-case error over a working
 * range, and that non-finite or out-of-domain inputs still give defined results. The tests are
 * independent and need no setup.
 */
#include "engine/script/FastMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace TESK {
namespace {

TEST(FastMath, ExactValues) {
    EXPECT_EQ(fastPow2(0.0f), 1.0f);
    // Below -126 the value at -126 is returned.
    EXPECT_EQ(fastPow2(-500.0f), fastPow2(-126.0f));
    // A fractional input below the clamp point lands on the same value as a far one.
    EXPECT_EQ(fastPow2(-127.5f), fastPow2(-126.0f));
    // log2 of 0 reads the zero bit pattern: about -127.
    EXPECT_NEAR(fastLog2(0.0f), -127.0f, 0.1f);
    EXPECT_NEAR(fastLog2(1.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(fastLog2(1024.0f), 10.0f, 1e-4f);
}

// The formulas are built from constants given as bit patterns; check that the literals are those floats.
TEST(FastMath, ConstantsAreTheIntendedFloats) {
    struct Case {
        float value;
        uint32_t bits;
    } cases[] = {{1.1920928955078125e-7f, 0x34000000u}, {-124.22551727294922f, 0xC2F87377u},
                 {-1.4980303049087524f, 0xBFBFBF75u},   {-1.7258800268173218f, 0xBFDCE9A3u},
                 {0.35208871960639954f, 0x3EB444F9u},   {-1.4901291131973267f, 0xBFBEBC8Du},
                 {121.27405548095703f, 0x42F28C51u},    {27.728023529052734f, 0x41DDD2FEu},
                 {4.842525482177734f, 0x409AF5F8u},     {8388608.0f, 0x4B000000u}};
    for (const auto& c : cases) EXPECT_EQ(std::bit_cast<uint32_t>(c.value), c.bits) << c.value;
}

TEST(FastMath, ErrorBoundsOverTheWorkingRange) {
    float worstLog = 0.0f, worstPow = 0.0f;
    // Multiplying by 1.01 sweeps the twelve decades geometrically, about 2780 points, so each
    // octave gets the same coverage.
    for (float x = 1e-6f; x < 1e6f; x *= 1.01f)
        worstLog = std::max(worstLog, std::fabs(fastLog2(x) - std::log2(x)));
    for (float p = -30.0f; p < 30.0f; p += 0.013f) {
        // Relative error is used because exp2 here spans about 2^-30 to 2^30, where one absolute
        // bound would suit only one end.
        const float relative = std::fabs(fastPow2(p) - std::exp2(p)) / std::exp2(p);
        worstPow = std::max(worstPow, relative);
    }
    EXPECT_LT(worstLog, 2e-4f); // absolute, in octaves
    EXPECT_LT(worstPow, 1e-4f); // relative
}

TEST(FastMath, DerivedConversions) {
    EXPECT_NEAR(fastDbToGain(-6.0206f), 0.5f, 1e-4f);
    EXPECT_NEAR(fastDbToGain(20.0f), 10.0f, 1e-3f);
    EXPECT_NEAR(fastSqrt(16.0f), 4.0f, 1e-3f);
    // log2(0.5) is -1, so the product is just the factor, matching the -6.0206 dB that
    // fastDbToGain maps to 0.5 above.
    EXPECT_NEAR(fastLog2(0.5f) * 6.020715f, -6.02f, 1e-3f);
}

TEST(FastMath, NonFiniteInputsStayDefined) {
    EXPECT_TRUE(std::isnan(fastPow2(std::nanf(""))));
    EXPECT_TRUE(std::isinf(fastPow2(1e30f)));
    // A negative input has no real logarithm; only a finite result is required.
    EXPECT_TRUE(std::isfinite(fastLog2(-1.0f)));
}

} // namespace
} // namespace TESK
