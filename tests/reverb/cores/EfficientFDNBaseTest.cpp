/*
 * Tests for the feedback-delay-network cores (the base with a chosen line count, and the fixed 4,
 * 8 and 16 line variants). They check how line lengths, spread offsets and per-line loop gains are
 * derived at the 44100 Hz reference rate, and how absurd or refused values are clamped or ignored.
 * A setter's boolean picks between storing only (false) and storing then recalculating (true); the
 * tests check that deferred calls leave rings and gains alone and do not allocate. Clear,
 * sample-rate and recalculate calls are also checked on the larger cores' extra state.
 */
#include "reverb/cores/EfficientFDN16.h"
#include "reverb/cores/EfficientFDN4.h"
#include "reverb/cores/EfficientFDN8.h"
#include "reverb/cores/EfficientFDNBase.h"
#include "tests/reverb/support/ReverbKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace TESK::test {
namespace {

// The gain that makes a line of `seconds` fall by 60 dB in decay seconds: 10^(-3 seconds / decay).
double decayGain(double seconds, double decay) {
    // Example: a 100-sample line (100/44100 ≈ 0.0022676 s) at a 1 s decay gives 10^(-0.0068027) ≈
    // 0.9845.
    return std::pow(10.0, -3.0 * seconds / decay);
}

TEST(EfficientFDNBaseTest, StartsWithLinesOfOneHundredSamplesStepsAndGainsForOneSecond) {
    EfficientFDNBase core(3);
    ASSERT_EQ(core.lineCount, 3);
    for (int32_t i = 0; i < 3; ++i) {
        const double seconds = 100.0 * (i + 1) / 44100.0;
        EXPECT_NEAR(core.lineLength(i), seconds, 1e-7);
        // 1/44100 in single precision may leave a length a hair short of its whole sample.
        EXPECT_NEAR(core.lines[static_cast<size_t>(i)].delaySamples, 100 * (i + 1), 1) << i;
        // The gains are single precision, hence the 1e-3 tolerance against the double formula.
        EXPECT_NEAR(core.lineGain[static_cast<size_t>(i)], decayGain(seconds, 1.0), 1e-3);
    }
}

TEST(EfficientFDNBaseTest, LengthsAreWholeSamplesAtTheReferenceRateAndOutOfRangeLinesAreIgnored) {
    EfficientFDNBase core(4);
    // A snapshot to show that indexes -1 and 4 (one past the last of four lines) leave every delay
    // untouched.
    const std::vector<float> before = core.lineDelay;
    core.setDelayLength(-1, true, 5000.0f);
    core.setDelayLength(4, true, 5000.0f);
    EXPECT_EQ(core.lineDelay, before);
    core.setDelayLength(1, true, 1447.9f);
    // 1447.9 is truncated to 1447 whole samples and stored in seconds.
    EXPECT_NEAR(core.lineDelay[1], 1447.0 / 44100.0, 1e-9);
    // Lengths from expressions: NaN and negative give no delay, absurd ones the longest ring.
    const float lengths[] = {std::numeric_limits<float>::quiet_NaN(), -50.0f, 1.0e30f};
    for (float length : lengths) {
        core.setDelayLength(2, true, length);
        EXPECT_GE(core.lineDelay[2], 0.0f);
        // Even a 1e30 length may not grow the ring past kMaxDelaySamples.
        EXPECT_LE(core.lines[2].size, EfficientDelayLine::kMaxDelaySamples);
    }
}

TEST(EfficientFDNBaseTest, SpreadMovesLinesFromTheThirdOnWithTheSquareOfTheirDelay) {
    EfficientFDNBase core(4);
    // The curve is only stored, so the spread call below does the single recalculation.
    core.setDelaySpreadCurve(false, 2.0f);
    core.setDelaySpread(true, 0.01f);
    // The first two lines take no offset at all.
    EXPECT_EQ(core.lineOffset[0], 0.0f);
    EXPECT_EQ(core.lineOffset[1], 0.0f);
    const double d2 = 300.0 / 44100.0, d3 = 400.0 / 44100.0;
    EXPECT_NEAR(core.lineOffset[2], 0.01 + 2.0 * d2 * d2, 1e-7);
    EXPECT_NEAR(core.lineOffset[3], -0.01 + 2.0 * d3 * d3, 1e-7);
    // (0.0068027 + 0.0100926) · 44100 ≈ 745.1, truncated to 745 samples.
    EXPECT_EQ(core.lines[2].delaySamples, static_cast<uint32_t>((d2 + 0.01 + 2.0 * d2 * d2) * 44100.0));
}

TEST(EfficientFDNBaseTest, GainsFollowTheDecayTimeTheCurveAndTheLineLengths) {
    const struct { float decay, curve; } cases[] = {{2.0f, 1.0f}, {0.5f, 4.0f}, {3.0f, 0.25f}, {0.05f, 1.0f}};
    for (const auto& c : cases) {
        EfficientFDNBase core(8);
        core.setDecayCurve(false, c.curve);
        core.setDecayTime(true, c.decay);
        for (int32_t i = 0; i < 8; ++i) {
            const double t = c.decay * std::pow(c.curve, i / 8.0);
            EXPECT_NEAR(core.lineGain[static_cast<size_t>(i)], decayGain(core.lineLength(i), t), 1e-3)
                << c.decay << " " << c.curve << " line " << i;
        }
    }
    // 0.05 s at 2 s: 10^-0.075.
    EfficientFDNBase core(1);
    // 2205 samples is 0.05 s at the reference rate.
    core.setDelayLength(0, true, 2205.0f);
    core.setDecayTime(true, 2.0f);
    EXPECT_NEAR(core.lineGain[0], 0.8414, 1e-3);
}

TEST(EfficientFDNBaseTest, SilentAndRefusedSettings) {
    EfficientFDNBase core(4);
    // A zero decay zeroes every gain.
    core.setDecayTime(true, 0.0f);
    for (float g : core.lineGain) EXPECT_EQ(g, 0.0f);

    // Curves of 0 or less (or NaN) are ignored, recalculation included.
    core.setDecayTime(false, 1.0f);
    for (float curve : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        core.setDecayCurve(true, curve);
        EXPECT_EQ(core.decayCurve, 1.0f);
        for (float g : core.lineGain) EXPECT_EQ(g, 0.0f);
    }
    // Effective decays below a millisecond silence their lines.
    core.setDecayCurve(true, 1.0e-6f);
    EXPECT_GT(core.lineGain[0], 0.0f);
    EXPECT_EQ(core.lineGain[3], 0.0f); // 1e-6^(3/4) s
    // Endless or negative decays never let a loop grow, nor does a line of no length.
    for (float decay :
         {std::numeric_limits<float>::infinity(), 1.0e30f, -2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        core.setDecayCurve(false, 1.0f);
        core.setDelayLength(0, false, 0.0f);
        core.setDecayTime(true, decay);
        for (float g : core.lineGain) {
            EXPECT_GE(g, 0.0f) << decay;
            EXPECT_LT(g, 1.0f) << decay;
        }
    }
}

TEST(EfficientFDNBaseTest, PlainDampingSettersChangeNothingAndTheTiltSettersStore) {
    EfficientFDNBase core(4);
    // The plain setters leave both values at zero; only the tilt setters below store them.
    core.setDamping(true, 0.7f);
    core.setToneDamping(true, 0.7f);
    EXPECT_EQ(core.damping, 0.0f);
    EXPECT_EQ(core.toneDamping, 0.0f);
    core.setDampingWithTilt(false, 0.3f, 0.2f);
    core.setToneDampingWithTilt(false, 0.4f, -0.1f);
    EXPECT_EQ(core.damping, 0.3f);
    EXPECT_EQ(core.dampingTilt, 0.2f);
    EXPECT_EQ(core.toneDamping, 0.4f);
    EXPECT_EQ(core.toneDampingTilt, -0.1f);
}

TEST(EfficientFDNBaseTest, DeferredSettersStoreWithoutResizingOrAllocating) {
    EfficientFDNBase core(4);
    const std::vector<float> gains = core.lineGain;
    const float* ring = core.lines[1].buffer.get();
    AllocationCounter counter;
    counter.start();
    // 100000 samples is far beyond the current ring, yet a deferred call must neither resize nor
    // allocate.
    core.setDelayLength(1, false, 100000.0f);
    core.setDecayTime(false, 7.0f);
    core.setDelaySpread(false, 0.3f);
    core.setSampleRate(false, 96000.0f);
    EXPECT_EQ(counter.stop(), 0);
    EXPECT_EQ(core.lines[1].buffer.get(), ring);
    // The length lands in the line's settings even though the ring and gains keep their old
    // values.
    EXPECT_NEAR(core.lines[1].delayTime, 100000.0 / 44100.0, 1e-4); // written into the settings at once
    EXPECT_EQ(core.lineGain, gains);
}

TEST(EfficientFDNBaseTest, ReservedRingsKeepTheirSizeWhateverTheLengths) {
    EfficientFDNBase core(4);
    // Once reserved, rings stay 8192 samples; every length tried below fits inside them.
    core.reserveRings(8192);
    AllocationCounter counter;
    for (float length : {1.0f, 8000.0f, 4000.0f, 0.0f, 7000.5f}) {
        counter.start();
        for (int32_t i = 0; i < 4; ++i) core.setDelayLength(i, true, length);
        EXPECT_EQ(counter.stop(), 0) << length;
        for (const EfficientDelayLine& line : core.lines) {
            EXPECT_EQ(line.size, 8192u);
            // 7000.5 truncates to 7000 samples, hence the tolerance of one.
            EXPECT_NEAR(line.delaySamples, std::trunc(length), 1);
        }
    }
}

TEST(EfficientFDNBaseTest, ClearSilencesLinesAndMemoriesAndKeepsSettings) {
    EfficientFDN4 core;
    // Nonzero contents so that clear has something to erase in every ring and memory.
    for (EfficientDelayLine& line : core.lines) line.fill(0.5f);
    core.lineOut[2] = 1.0f;
    core.mixSum = 3.0f;
    core.filterMemory[5] = 1.0f;
    const std::vector<float> gains = core.lineGain;
    core.clear();
    for (const EfficientDelayLine& line : core.lines)
        for (uint32_t k = 0; k < line.size; ++k) ASSERT_EQ(line.buffer[k], 0.0f);
    EXPECT_EQ(core.lineOut[2], 0.0f);
    EXPECT_EQ(core.mixSum, 0.0f);
    EXPECT_EQ(core.filterMemory[5], 0.0f);
    // Clear leaves derived gains alone.
    EXPECT_EQ(core.lineGain, gains);
}

TEST(EfficientFDN4Test, DefaultLinesAndASpreadThatMovesAllFourLinesWithALinearCurve) {
    EfficientFDN4 core;
    const double lengths[] = {1447, 1654, 2028, 2549};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(core.lineDelay[static_cast<size_t>(i)], lengths[i] / 44100.0, 1e-8);
    core.setDelaySpreadCurve(false, 0.5f);
    core.setDelaySpread(true, 0.02f);
    for (int32_t i = 0; i < 4; ++i) {
        const double expected = (i % 2 == 0 ? 0.02 : -0.02) + 0.5 * lengths[i] / 44100.0;
        EXPECT_NEAR(core.lineOffset[static_cast<size_t>(i)], expected, 1e-7) << i;
        EXPECT_NEAR(core.lineGain[static_cast<size_t>(i)], decayGain(lengths[i] / 44100.0 + expected, 1.0),
                    1e-3);
    }
    EXPECT_EQ(core.spread, 0.02f);
    // The spread value is held in `spread`, while `delaySpread` stays at zero.
    EXPECT_EQ(core.delaySpread, 0.0f);
}

TEST(EfficientFDNLargerCoresTest, ClearRateAndRecalculationReachTheirExtraMembers) {
    EfficientFDN8 eight;
    EfficientFDN16 sixteen;
    ASSERT_EQ(eight.lineCount, 8);
    ASSERT_EQ(sixteen.lineCount, 16);
    eight.stateA[3] = eight.stateB[7] = eight.runningSum = 1.0f;
    sixteen.stateA[15] = sixteen.stateB[0] = sixteen.runningSum = 1.0f;
    sixteen.thirdState[2] = 1.0f;
    eight.clear();
    sixteen.clear();
    EXPECT_EQ(eight.stateA[3] + eight.stateB[7] + eight.runningSum, 0.0f);
    EXPECT_EQ(sixteen.stateA[15] + sixteen.stateB[0] + sixteen.runningSum, 0.0f);
    EXPECT_EQ(sixteen.thirdState[2], 1.0f); // the third array is not part of the clear

    // 48000.7 reaches the diffusers as the integer 48000, a truncation, not a rounding to 48001.
    eight.setSampleRate(true, 48000.7f);
    sixteen.setSampleRate(true, 96000.0f);
    for (const RandomPhaseEffect1& diffuser : eight.diffusers) {
        EXPECT_EQ(diffuser.sampleRate, 48000);
        EXPECT_EQ(diffuser.allpassL.line.sampleRate, 48000.0f);
    }
    EXPECT_EQ(sixteen.diffuser.sampleRate, 96000);
    EXPECT_EQ(sixteen.lines[9].sampleRate, 96000.0f);

    // Recalculation makes each diffuser re-read its parameters at its next sample, as a reset does.
    eight.diffusers[2].updateCounter = 17;
    sixteen.diffuser.updateCounter = 17;
    eight.recalculate();
    sixteen.recalculate();
    EXPECT_NE(eight.diffusers[2].updateCounter, 17);
    EXPECT_NE(sixteen.diffuser.updateCounter, 17);
}

} // namespace
} // namespace TESK::test
