#include "tests/reverb/support/ReverbKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace TESK::test {
namespace {

// Seeded white noise under an exponential envelope that falls 60 dB in rt60 seconds.
std::vector<float> decayingNoise(double rt60, double rate, double seconds, uint32_t seed) {
    std::vector<float> out(static_cast<size_t>(seconds * rate));
    uint32_t x = seed;
    for (size_t n = 0; n < out.size(); ++n) {
        x = x * 1664525u + 1013904223u;
        const double white = static_cast<double>(x >> 8) / 8388608.0 - 1.0;
        out[n] = static_cast<float>(white * std::pow(10.0, -3.0 * (static_cast<double>(n) / rate) / rt60));
    }
    return out;
}

TEST(ReverbKitTest, MeasuresTheDecayOfAKnownEnvelope) {
    for (double rt : {0.3, 1.0, 2.5}) {
        const std::vector<float> ir = decayingNoise(rt, 44100.0, rt * 1.2, 17);
        EXPECT_NEAR(measureRT60(ir, 44100.0), rt, 0.03 * rt);
    }
    // A response that never falls far enough has no measure.
    EXPECT_TRUE(std::isnan(measureRT60(std::vector<float>(1000, 0.5f), 44100.0)));
}

TEST(ReverbKitTest, OctaveBandsSeparateDecaysOfDifferentRegisters) {
    // A low tone that lasts and a high tone that dies fast, each measured in its own band.
    const double rate = 48000.0;
    std::vector<float> ir(static_cast<size_t>(rate * 2.0));
    for (size_t n = 0; n < ir.size(); ++n) {
        const double t = static_cast<double>(n) / rate;
        ir[n] =
            static_cast<float>(std::sin(2 * std::numbers::pi * 250.0 * t) * std::pow(10.0, -3.0 * t / 1.5) +
                               std::sin(2 * std::numbers::pi * 4000.0 * t) * std::pow(10.0, -3.0 * t / 0.4));
    }
    EXPECT_NEAR(octaveBandRT60(ir, rate, 250.0), 1.5, 0.1);
    EXPECT_NEAR(octaveBandRT60(ir, rate, 4000.0), 0.4, 0.04);
}

TEST(ReverbKitTest, CorrelationOfEqualOppositeAndUnrelatedTails) {
    const std::vector<float> a = decayingNoise(1.0, 44100.0, 0.5, 1);
    const std::vector<float> b = decayingNoise(1.0, 44100.0, 0.5, 2);
    std::vector<float> minusA(a);
    for (float& v : minusA) v = -v;
    EXPECT_NEAR(tailCorrelation(a, a, 100, a.size()), 1.0, 1e-12);
    EXPECT_NEAR(tailCorrelation(a, minusA, 100, a.size()), -1.0, 1e-12);
    EXPECT_LT(std::fabs(tailCorrelation(a, b, 100, a.size())), 0.05);
    EXPECT_EQ(tailCorrelation(a, std::vector<float>(a.size(), 0.0f), 0, a.size()), 0.0);
}

TEST(ReverbKitTest, TheAllocationCounterSeesAllocations) {
    AllocationCounter counter;
    counter.start();
    // Held through a volatile pointer: an optimiser may otherwise drop a new/delete pair it can see whole.
    std::vector<int>* volatile held = new std::vector<int>(100);
    delete held;
    EXPECT_EQ(counter.stop(), 2);
}

} // namespace
} // namespace TESK::test
