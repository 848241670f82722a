#include "dsp/blocks/OnePoleFilter.h"

#include "tests/dsp/blocks/SineFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace TESK {
namespace {

constexpr double kPi = 3.141592653589793238;

// Steady-state gain on a unit sine of f Hz run through the owners' step, one channel memory.
double measuredGain(OnePoleFilter& filter, double f) {
    float memory = 0;
    return test::sineGain(
        [&](float x) {
            const float y = filter.process(x, memory);
            filter.stepDenormalOffset();
            return y;
        },
        test::kTwoPi * f / filter.sampleRate);
}

// The analytic magnitude of y = (1 - k) x + k y[-1] with k = exp(-2 pi fc / rate).
double analyticGain(double fc, double rate, double f) {
    const double k = std::exp(-2 * kPi * fc / rate);
    const double w = 2 * kPi * f / rate;
    return (1 - k) / std::sqrt(1 - 2 * k * std::cos(w) + k * k);
}

TEST(OnePoleFilter, MeasuredResponseFollowsTheOnePoleAndItsMinus3dBPoint) {
    for (const float fc : {100.0f, 1000.0f, 5000.0f}) {
        OnePoleFilter filter;
        filter.cutoff = fc;
        filter.setSampleRate(48000);
        SCOPED_TRACE(fc);
        for (const double f : {50.0, 500.0, 2000.0, 10000.0})
            EXPECT_NEAR(measuredGain(filter, f), analyticGain(fc, 48000, f), 2e-4) << f;
        // Where the analytic magnitude is 1/sqrt(2): cos w = (1 + k^2 - 2 (1 - k)^2) / (2k).
        const double k = std::exp(-2 * kPi * fc / 48000);
        const double f3 = std::acos((1 + k * k - 2 * (1 - k) * (1 - k)) / (2 * k)) * 48000 / (2 * kPi);
        EXPECT_NEAR(20 * std::log10(measuredGain(filter, f3)), -3.0103, 0.003);
        // Well below Nyquist the -3 dB point is the cutoff itself.
        if (fc <= 1000) {
            EXPECT_NEAR(f3 / fc, 1.0, 0.02);
        }
    }
}

TEST(OnePoleFilter, CutoffIsHeldWithinTwentyHertzAndTheLimitAboveWhichItPasses) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        float cutoff, rate;
        double designedFc, designRate; // designedFc 0: pass-through
    };
    const Case cases[] = {
        {22000, 44000, 0, 0},                // above 0.475 of the rate
        {10, 48000, 20, 48000},              // below 20 Hz
        {-5, 48000, 20, 48000},              //
        {20899, 44000, 20899, 44000},        // just under the limit (0.475 * 44000 = 20900)
        {1000, 8, 0, 0},                     // above 0.475 of the rate
        {kNaN, 48000, 0.475 * 48000, 48000}, // NaN: the limit
        {1000, kNaN, 20, 16},                // no rate: the lowest design rate
        {kInf, 48000, 0, 0},                 //
        {kInf, kInf, 0.475e9, 1e9},          // inf / inf must not reach the exp()
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cutoff << " Hz at " << c.rate);
        OnePoleFilter filter;
        filter.cutoff = c.cutoff;
        filter.setSampleRate(c.rate);
        ASSERT_TRUE(std::isfinite(filter.a0) && std::isfinite(filter.b1));
        if (c.designedFc == 0) {
            EXPECT_EQ(filter.a0, 1.0f);
            EXPECT_EQ(filter.b1, 0.0f);
        } else {
            const double k = std::exp(-2 * kPi * c.designedFc / c.designRate);
            EXPECT_NEAR(filter.a0, 1 - k, 1e-6);
            EXPECT_NEAR(filter.b1, -k, 1e-6);
        }
    }
}

TEST(OnePoleFilter, AnUnchangedRateKeepsTheCoefficients) {
    OnePoleFilter filter;
    filter.cutoff = 500; // not redesigned: same rate as at construction
    filter.setSampleRate(44100);
    EXPECT_EQ(filter.a0, 0.9421278f);
    EXPECT_EQ(filter.b1, -0.0578723f);
    // The constructor's coefficients are those of 20000 Hz at 44100 Hz.
    filter.cutoff = 20000;
    filter.design();
    EXPECT_NEAR(filter.a0, 0.9421278f, 1e-7);
    EXPECT_NEAR(filter.b1, -0.0578723f, 1e-7);
}

TEST(OnePoleFilter, DenormalOffsetFlipsExceptOnEverySixtyFourthSample) {
    OnePoleFilter filter;
    float sign = 1;
    for (int c = 0; c < 200; ++c) {
        if (c % 64 != 0) sign = -sign;
        filter.stepDenormalOffset();
        ASSERT_EQ(filter.denormalOffset, sign * 1.0e-18f) << c;
    }
    EXPECT_EQ(filter.sampleCounter, 200);
}

} // namespace
} // namespace TESK
