#include "dsp/effects/modulation/ModulatedRead.h"
#include "dsp/effects/modulation/TableSine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace TESK {
namespace {

TEST(TableSine, InterpolatesTheSineWithinTheTablesError) {
    const float* table = tableSine1024();
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_EQ(table[256], std::sin(256.0f * static_cast<float>(kTwoPi / 1024.0)));
    double worst = 0.0;
    for (double phase = 0.0; phase < kTwoPi; phase += 0.0007)
        worst = std::max(worst, std::fabs(tableSine(table, phase) - std::sin(phase)));
    // Linear interpolation over steps of 2 pi / 1024: at most (step^2 / 8) = 4.7e-6, plus float rounding.
    EXPECT_LT(worst, 5e-6);
}

TEST(TableSine, PhaseKeepsItsRateForAnHourAt96kHz) {
    // 0.1 Hz at 96 kHz for one hour: 345.6 million steps of 6.5e-6 rad. A float phase growing without
    // bound would have stopped moving long before; the wrapped one ends where exact arithmetic puts it.
    constexpr long kSteps = 3600L * 96000L;
    const double increment = phaseIncrement(0.1f, kTwoPi, 96000);
    double phase = 0.0;
    long wraps = 0;
    for (long i = 0; i < kSteps; ++i) {
        const double next = advancePhase(phase, increment);
        if (next < phase) ++wraps;
        phase = next;
    }
    const double cycles = static_cast<double>(kSteps) * increment / kTwoPi;
    EXPECT_EQ(wraps, static_cast<long>(cycles));
    EXPECT_NEAR(phase, (cycles - std::floor(cycles)) * kTwoPi, 1e-6);
}

TEST(TableSine, PhaseWrapsAnyStepIntoOnePeriod) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double phase, increment, expected;
    };
    const Case cases[] = {
        {6.0, 0.5, 6.5 - kTwoPi},
        {0.2, -0.5, kTwoPi - 0.3},
        {1.0, 100.0, std::fmod(101.0, kTwoPi)},
        {1.0, -100.0, std::fmod(-99.0, kTwoPi) + kTwoPi},
        {1.0, 1e300, std::fmod(1e300, kTwoPi)},
        {1.0, nan, 0.0},
        {1.0, std::numeric_limits<double>::infinity(), 0.0},
        {0.0, -1e-300, 0.0},
    };
    for (const Case& c : cases) {
        const double p = advancePhase(c.phase, c.increment);
        EXPECT_GE(p, 0.0);
        EXPECT_LT(p, kTwoPi);
        EXPECT_NEAR(p, c.expected, 1e-9) << c.phase << " + " << c.increment;
    }
    EXPECT_EQ(phaseIncrement(1.0f, kTwoPi, 0), 0.0);
    EXPECT_EQ(phaseIncrement(std::numeric_limits<float>::infinity(), kTwoPi, 44100), 0.0);
}

TEST(ModulatedRead, HermiteReadIsExactOnWholeSamplesAndOnRamps) {
    EfficientDelayLine line;
    line.modulationHeadroom = 0.01f;
    line.resize(); // 441 samples: a ring of 512
    for (int n = 0; n < 700; ++n) pushSample(line, static_cast<float>(n) * 0.5f);
    // Nothing written this sample: the newest sample (699) sits just before the write index, and a delay D
    // reads the ramp's value at index 699 - D.
    for (float delay : {2.0f, 10.0f, 10.25f, 100.5f, 300.75f}) {
        EXPECT_FLOAT_EQ(hermiteRead(line, delay), (699.0f - delay) * 0.5f) << delay;
    }
    // Held within the ring: the shortest delay about one sample, the longest size - 4.
    EXPECT_FLOAT_EQ(hermiteRead(line, 0.0f), (699.0f - kMinimumInterpolatedDelay) * 0.5f);
    EXPECT_FLOAT_EQ(hermiteRead(line, std::numeric_limits<float>::quiet_NaN()), hermiteRead(line, 0.0f));
    EXPECT_FLOAT_EQ(hermiteRead(line, 1e9f), (699.0f - 508.0f) * 0.5f);
    EXPECT_FLOAT_EQ(hermiteRead(line, std::numeric_limits<float>::infinity()), hermiteRead(line, 1e9f));
}

TEST(ModulatedRead, WholeDelaysAndNonFiniteValuesAreTamed) {
    EXPECT_EQ(wholeDelaySamples(-3.0f), 0u);
    EXPECT_EQ(wholeDelaySamples(std::numeric_limits<float>::quiet_NaN()), 0u);
    EXPECT_EQ(wholeDelaySamples(44.9f), 44u);
    EXPECT_EQ(wholeDelaySamples(1e20f), 1u << 30);
    EXPECT_EQ(finiteOrZero(std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(finiteOrZero(-std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(finiteOrZero(-3.5f), -3.5f);
    EXPECT_EQ(finiteOrZero(std::numeric_limits<float>::max()), std::numeric_limits<float>::max());
}

} // namespace
} // namespace TESK
