/*
 * Tests for Modulator2, a modulated delay driven by two random-target oscillators plus optional
 * delay and amplitude noise, and for ModulatorSet<4>, which steps groups of them. With zero
 * depths, process reads one sample late while processLinear passes the input straight through. A
 * fixed depth delays by that many seconds, and each oscillator takes new targets at its rate in Hz
 * whatever the host rate. Noise kinds stay bounded, depths that are out of range never make a read
 * leave the line, and construction restarts both oscillators.
 */
#include "reverb/cores/Modulator2.h"
#include "reverb/cores/ModulatorSet.h"
#include "tests/reverb/support/ReverbKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace TESK::test {
namespace {

// A slow sine plus a small step that repeats every 7 samples, so neighbouring samples always
// differ and a wrong delay shows.
std::vector<float> ramp(size_t n) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = std::sin(0.01f * static_cast<float>(i)) + 0.001f * static_cast<float>(i % 7);
    return x;
}

TEST(Modulator2Test, WithBothDepthsZeroItIsAOneSampleDelay) {
    for (float rate : {44100.0f, 96000.0f}) {
        Modulator2 modulator;
        modulator.rate1 = 0.7f;
        modulator.rate2 = 1.3f;
        modulator.setSampleRate(rate);
        const std::vector<float> x = ramp(2000);
        float previous = 0.0f;
        for (size_t i = 0; i < x.size(); ++i) {
            // Every output must equal the previous input sample.
            ASSERT_NEAR(modulator.process(x[i]), previous, 1e-5f) << i;
            previous = x[i];
        }
    }
}

TEST(Modulator2Test, TheLinearReadWithBothDepthsZeroPassesTheInputStraightOn) {
    Modulator2 modulator;
    modulator.rate1 = 0.7f;
    modulator.setSampleRate(48000.0f);
    const std::vector<float> x = ramp(2000);
    for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(modulator.processLinear(x[i]), x[i], 1e-5f) << i;
}

TEST(Modulator2Test, AFixedDepthDelaysByThatManySecondsAtAnyRate) {
    // Oscillators pinned at 1 (range 1..1): the delay is depth1 seconds, with either read.
    for (float rate : {44100.0f, 48000.0f}) {
        for (bool linear : {false, true}) {
            Modulator2 modulator;
            // With minimum and maximum both 1, the restart puts the oscillator at 1 from the first
            // sample.
            modulator.oscillator1.minimum = modulator.oscillator1.maximum = 1.0f;
            modulator.oscillator1.restart();
            modulator.depth1 = 0.001f;
            modulator.setSampleRate(rate);
            std::vector<float> out;
            for (int i = 0; i < 400; ++i) {
                const float in = i == 0 ? 1.0f : 0.0f;
                out.push_back(linear ? modulator.processLinear(in) : modulator.process(in));
            }
            // The shaped value of 1 is 1.0121 limited to 1; the ramp reaches it within one block.
            const auto delay = static_cast<size_t>(std::lround(0.001 * rate));
            size_t peak = 0;
            for (size_t i = 0; i < out.size(); ++i)
                if (std::fabs(out[i]) > std::fabs(out[peak])) peak = i;
            EXPECT_NEAR(static_cast<double>(peak), static_cast<double>(delay), 2.0) << rate;
        }
    }
}

TEST(Modulator2Test, EachOscillatorTakesAsManyNewTargetsAsItsRateInHzPerSecond) {
    // An oscillator at f Hz moves from one random target to the next f times a second, however often its
    // owner steps it. Counted over four seconds for both modulators, at two host rates; the stepping once
    // per block may lose up to one target and the block's share (1/129) of the rest.
    constexpr double kSeconds = 4.0;
    const struct { float rate1, rate2; } rates[] = {{5.0f, 0.75f}, {2.5f, 8.0f}};
    auto count = [](auto& modulator, auto step, const HermiteLFO& o1, const HermiteLFO& o2, float hostRate,
                    int32_t counts[2]) {
        // Targets are sampled before the first step; every later change of target counts as one
        // new target.
        float last[2] = {o1.target, o2.target};
        const auto n = static_cast<int32_t>(kSeconds * hostRate);
        for (int32_t i = 0; i < n; ++i) {
            step(modulator, std::sin(0.01f * static_cast<float>(i)));
            const float now[2] = {o1.target, o2.target};
            for (int k = 0; k < 2; ++k) {
                if (now[k] != last[k]) ++counts[k];
                last[k] = now[k];
            }
        }
    };
    for (float hostRate : {44100.0f, 96000.0f}) {
        for (const auto& r : rates) {
            SCOPED_TRACE(std::to_string(hostRate) + " Hz host, " + std::to_string(r.rate1) + " and " +
                         std::to_string(r.rate2) + " Hz");
            int32_t single[2] = {0, 0};
            Modulator2 modulator;
            modulator.depth1 = 0.001f;
            modulator.depth2 = 0.001f;
            modulator.rate1 = r.rate1;
            modulator.rate2 = r.rate2;
            modulator.setSampleRate(hostRate);
            count(
                modulator, [](Modulator2& m, float x) { m.process(x); }, modulator.oscillator1,
                modulator.oscillator2, hostRate, single);

            int32_t set[2] = {0, 0};
            // The set's fourth voice is watched, to show that the stepping reaches every voice of
            // the group.
            ModulatorSet<4> modulators;
            modulators.depth1 = 0.001f;
            modulators.depth2 = 0.001f;
            modulators.rate1 = r.rate1;
            modulators.rate2 = r.rate2;
            modulators.setSampleRate(hostRate);
            count(
                modulators,
                [](ModulatorSet<4>& m, float x) {
                    float v[4] = {x, x, x, x};
                    m.process(v);
                },
                modulators.oscillators1[3], modulators.oscillators2[3], hostRate, set);

            const double expected[2] = {r.rate1 * kSeconds, r.rate2 * kSeconds};
            for (int k = 0; k < 2; ++k) {
                // For 8 Hz over 4 s, 32 targets are expected and the slack is 1 + 32/129 + 0.5 ≈
                // 1.75.
                const double slack = 1.0 + expected[k] / 129.0 + 0.5;
                EXPECT_NEAR(single[k], expected[k], slack) << "Modulator2, oscillator " << k + 1;
                EXPECT_NEAR(set[k], expected[k], slack) << "ModulatorSet, oscillator " << k + 1;
            }
        }
    }
}

TEST(Modulator2Test, EveryNoiseKindStaysBoundedAndTheOutputFinite) {
    for (int32_t kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(kind);
        Modulator2 modulator;
        modulator.depth1 = 0.002f;
        modulator.rate1 = 3.0f;
        modulator.depth2 = 0.001f;
        modulator.rate2 = 0.5f;
        modulator.delayNoiseKind = kind;
        modulator.amplitudeNoiseKind = kind;
        modulator.delayNoiseDepth = 0.0005f;
        modulator.amplitudeNoiseDepth = 0.5f;
        modulator.update();
        float largestNoise = 0.0f, largestOut = 0.0f;
        // A linear congruential generator seeded at 4321 gives repeatable white noise for the
        // input.
        uint32_t x = 4321;
        for (int i = 0; i < 200000; ++i) {
            x = x * 1664525u + 1013904223u;
            // The top 24 bits over 2^23 lie in [0, 2), shifted to [-1, 1).
            const float in = static_cast<float>(x >> 8) / 8388608.0f - 1.0f;
            const float out = modulator.process(in);
            ASSERT_TRUE(std::isfinite(out)) << i;
            largestOut = std::max(largestOut, std::fabs(out));
            largestNoise = std::max(
                {largestNoise, std::fabs(modulator.delayNoise), std::fabs(modulator.amplitudeNoise)});
        }
        // Kind 1 is given much wider bounds than the others for both the noise and the output.
        EXPECT_LT(largestNoise, kind == 1 ? 20.0f : 1.06f);
        EXPECT_LT(largestOut, kind == 1 ? 40.0f : 3.0f);
        if (kind == 3) {
            EXPECT_EQ(largestNoise, 0.0f); // unknown kinds add nothing
        }
    }
}

TEST(Modulator2Test, DepthsFromExpressionsNeverReadOutsideTheLine) {
    // An absurd depth sizes the longest ring a line may have (2^24 samples) once; infinity does the same.
    const float depths[] = {std::numeric_limits<float>::quiet_NaN(), -1.0f, 1.0e30f};
    for (float depth : depths) {
        Modulator2 modulator;
        modulator.oscillator1.restart();
        modulator.depth1 = depth;
        // Update sizes the line from the absurd depth; raising depth1 to 10 afterwards without
        // another update forces reads beyond what it was sized for.
        modulator.update();
        modulator.depth1 = 10.0f; // larger than the line was sized for
        for (int i = 0; i < 1000; ++i) ASSERT_TRUE(std::isfinite(modulator.process(0.5f))) << depth;
    }
}

TEST(Modulator2Test, ConstructionRestartsBothOscillatorsAtFreshValues) {
    Modulator2 a;
    Modulator2 b;
    // After a restart the phase sits at 1, the value equals its target and no ramp is pending.
    EXPECT_EQ(a.oscillator1.phase, 1.0f);
    EXPECT_EQ(a.oscillator1.value, a.oscillator1.target);
    EXPECT_EQ(a.oscillator1.rampCountdown, 0);
    // Four draws in a row from the shared generator: not all the same.
    EXPECT_FALSE(a.oscillator1.value == a.oscillator2.value && a.oscillator2.value == b.oscillator1.value &&
                 b.oscillator1.value == b.oscillator2.value);
}

} // namespace
} // namespace TESK::test
