/*
 * Checks the classic reverb cores against their definitions: the line lengths of the four FDN
 * cores and both comb reverbs at 44.1 kHz and after a rate change, the two one-pole coefficient
 * pairs each line gets from decay, damping and tone damping, the length and spread setters on bad
 * input, clearing, and LexiconReverb's handling of the rate. Expected pairs come from
 * expectedPairs, which restates the formulas on its own, and expectPairs compares them with every
 * line of a bank within 2e-3.
 */
#include "reverb/cores/ClassicFDNCores.h"
#include "reverb/cores/CombReverb4.h"
#include "reverb/cores/CombReverb8.h"
#include "reverb/cores/LexiconReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace TESK::test {
namespace {

// The pairs a line should get, from the definitions: gain 10^(-3 S / (R T)), p1 = (1 - (1 - d)^1.5)^(44100 /
// R), p2 = (1 - t^3)^(44100 / R).
struct ExpectedPairs {
    double a1, b1, a2, b2;
};
ExpectedPairs expectedPairs(double samples, double rate, double decay, double damping, double tone) {
    // Decay 0 gives gain 0 rather than dividing by zero. Example: 700 samples at 44100 Hz with
    // decay 1 s gives 10^(-3 * 700 / 44100) = 10^-0.0476, about 0.896.
    const double gain = decay == 0.0 ? 0.0 : std::pow(10.0, -3.0 * samples / (rate * decay));
    const double d = 1.0 - damping;
    // Damping 0 gives d 1, h 0, p1 0 and the first pair (gain, 0); damping 1 or more makes d zero
    // or negative, so h is 1 and the pair is (0, 1).
    const double h = d > 0.0 ? 1.0 - std::pow(d, 1.5) : 1.0;
    // At 44100 Hz the pole is h itself; at 88200 Hz it is the square root of h.
    const double p1 = h > 0.0 ? std::pow(h, 44100.0 / rate) : 0.0;
    // Tone 0 gives t 1 and the second pair (0, 1); tone 1 gives t 0 and (1, 0); tone 2 gives t = 1
    // - 8 = -7, so p2 is clamped to 0.
    const double t = tone > 0.0 ? 1.0 - tone * tone * tone : 1.0;
    const double p2 = t > 0.0 ? std::pow(t, 44100.0 / rate) : 0.0;
    return {(1.0 - p1) * gain, p1, 1.0 - p2, p2};
}

void expectPairs(const SimpleLineBank& bank, double decay, double damping, double tone, double rate) {
    // Each line's length is read back from the bank, so the expected gain uses the length actually
    // stored after any rate change.
    for (int32_t i = 0; i < bank.count(); ++i) {
        const auto k = static_cast<size_t>(i);
        const ExpectedPairs e = expectedPairs(bank.lines[k].length, rate, decay, damping, tone);
        EXPECT_NEAR(bank.firstPairs[k].first, e.a1, 2e-3) << "line " << i;
        EXPECT_NEAR(bank.firstPairs[k].second, e.b1, 2e-3) << "line " << i;
        EXPECT_NEAR(bank.secondPairs[k].first, e.a2, 2e-3) << "line " << i;
        EXPECT_NEAR(bank.secondPairs[k].second, e.b2, 2e-3) << "line " << i;
    }
}

TEST(ClassicFDNCoresTest, EachCoreHasItsLinesAndGainsForThem) {
    struct Case {
        std::function<std::unique_ptr<FDNBase>()> make;
        std::vector<int32_t> lengths;
    };
    const Case cases[] = {
        {[] { return std::make_unique<FDN4>(); }, {700, 1748, 970, 897}},
        {[] { return std::make_unique<FDN8>(); }, {1499, 1542, 2141, 2441, 2998, 3759, 3775, 4391}},
        {[] { return std::make_unique<FDN12>(); },
         {1009, 1964, 1277, 1250, 1026, 1902, 1211, 1150, 1176, 1494, 1538, 1819}},
        {[] { return std::make_unique<FDN16>(); },
         {1447, 1498, 1537, 1570, 1654, 1688, 1921, 1969, 2028, 2175, 2279, 2344, 2549, 2633, 2787, 2886}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<FDNBase> core = c.make();
        SCOPED_TRACE(core->lineCount);
        ASSERT_EQ(core->lineCount, static_cast<int32_t>(c.lengths.size()));
        for (size_t i = 0; i < c.lengths.size(); ++i)
            EXPECT_NEAR(core->bank.lines[i].length, c.lengths[i], 1) << i;
        expectPairs(core->bank, 1.0, 0.0, 0.0, 44100.0);
        // At another rate the rings hold the same seconds and the gains follow.
        core->setSampleRate(true, 48000.0f);
        // Lengths scale and truncate: 700 at 48000 Hz becomes trunc(700 * 48000 / 44100) =
        // trunc(761.9) = 761.
        for (size_t i = 0; i < c.lengths.size(); ++i)
            EXPECT_NEAR(core->bank.lines[i].length, std::trunc(c.lengths[i] * 48000.0 / 44100.0), 1) << i;
        expectPairs(core->bank, 1.0, 0.0, 0.0, 48000.0);
    }
}

TEST(ClassicFDNCoresTest, PairsFollowDecayDampingAndToneDamping) {
    const struct {
        float decay, damping, tone, rate;
    } cases[] = {
        {2.0f, 0.3f, 0.5f, 44100.0f}, {0.5f, 0.8f, 0.2f, 96000.0f}, {0.0f, 0.3f, 0.0f, 44100.0f},
        {1.0f, 1.0f, 1.0f, 44100.0f}, // damping 1: (0, 1); tone damping 1: (1, 0)
        {1.0f, 1.5f, 2.0f, 48000.0f},
    };
    // A fresh FDN8 per case, so no setting carries over; the rate is set last and the pairs must
    // reflect all three settings at it.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.decay << " " << c.damping << " " << c.tone << " " << c.rate);
        FDN8 core;
        core.setDecayTime(false, c.decay);
        core.setDamping(false, c.damping);
        core.setToneDamping(false, c.tone);
        core.setSampleRate(true, c.rate);
        expectPairs(core.bank, c.decay, c.damping, c.tone, c.rate);
    }
}

TEST(ClassicFDNCoresTest, LengthAndSpreadSetters) {
    FDN4 core;
    // A negative length is clamped to one sample in both the 44.1 kHz count and the current
    // length.
    core.setDelayLength(2, true, -5.0f);
    EXPECT_EQ(core.bank.lines[2].samples44k, 1);
    EXPECT_EQ(core.bank.lines[2].length, 1);
    // NaN leaves the previous length of 1.
    core.setDelayLength(2, true, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(core.bank.lines[2].length, 1);
    core.setDelayLength(4, true, 500.0f);
    core.setDelayLength(-1, true, 500.0f);
    EXPECT_EQ(core.bank.lines[3].samples44k, 897);
    EXPECT_EQ(core.bank.lines[0].samples44k, 700);

    core.setDelaySpread(true, 0.01f);
    const float offsets[] = {0.0f, -0.01f, 0.01f, -0.01f};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(core.bank.lines[i].offsetSeconds, offsets[i]) << i;
    EXPECT_NEAR(core.bank.lines[1].length, std::trunc((1748 / 44100.0 - 0.01) * 44100.0), 1);
    EXPECT_EQ(core.delaySpread, 0.01f);

    // A negative or endless decay never asks a line for gain of 1 or more.
    for (float decay :
         {-1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        // Applied in turn on the same core, so a bad decay that follows another bad one is covered
        // too.
        core.setDecayTime(true, decay);
        for (const OnePolePair& pair : core.bank.firstPairs) EXPECT_LT(pair.first, 1.0f) << decay;
    }
}

TEST(ClassicFDNCoresTest, ClearSilencesAndTheLargestCoreResetsItsCounter) {
    FDN16 core;
    // Nonzero state in the counter, a line buffer and the filter memory gives clear something to
    // zero.
    core.counter = 9;
    core.bank.lines[5].buffer[3] = 1.0f;
    core.bank.filterMemory[7] = 1.0f;
    core.clear();
    EXPECT_EQ(core.counter, 0);
    EXPECT_EQ(core.bank.lines[5].buffer[3], 0.0f);
    EXPECT_EQ(core.bank.filterMemory[7], 0.0f);
    // The two extra lines keep their 556 and 441 samples at 44.1 kHz after clear.
    EXPECT_EQ(core.extraLines[0].length, 556);
    EXPECT_EQ(core.extraLines[1].length, 441);
}

TEST(CombReverbTest, LinesGainsAndSpreadOfBothBanks) {
    CombReverb4 four;
    const int32_t lengths4[] = {801, 1171, 1317, 1801};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(four.bank.lines[i].samples44k, lengths4[i]);
    // Line index 4 is outside the four lines; every length stays.
    four.setDelayLength(4, true, 1000.0f);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(four.bank.lines[i].samples44k, lengths4[i]);
    four.setDecayTime(false, 1.5f);
    four.setDamping(false, 0.4f);
    // Tone damping 1 gives the second pair exactly (1, 0), checked without tolerance below.
    four.setToneDamping(true, 1.0f);
    expectPairs(four.bank, 1.5, 0.4, 1.0, 44100.0);
    EXPECT_EQ(four.bank.secondPairs[0].first, 1.0f);
    EXPECT_EQ(four.bank.secondPairs[0].second, 0.0f);
    // Every normaliser of the four-line reverb is 1.
    for (float n : four.normalisers) EXPECT_EQ(n, 1.0f);
    four.setDelaySpread(true, 0.003f);
    const float offsets4[] = {0.0f, -0.003f, 0.003f, -0.003f};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(four.bank.lines[i].offsetSeconds, offsets4[i]);

    CombReverb8 eight;
    const int32_t lengths8[] = {1005, 1091, 1171, 1311, 1422, 1491, 1557, 1617};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(eight.bank.lines[i].samples44k, lengths8[i]);
    expectPairs(eight.bank, 1.0, 0.0, 0.0, 44100.0);
    eight.setDelaySpread(true, 0.002f);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(eight.bank.lines[i].offsetSeconds, i % 2 == 0 ? 0.002f : -0.002f);
    eight.setSampleRate(true, 48000.0f);
    // Extra lines scale with the rate: 556 * 48000 / 44100 = 605.2, truncated to 605.
    EXPECT_EQ(eight.extraLines[0].length, static_cast<int32_t>(556 * 48000.0f / 44100.0f));
    expectPairs(eight.bank, 1.0, 0.0, 0.0, 48000.0);
    // Decay 0 zeroes the first coefficient of every first pair.
    eight.setDecayTime(true, 0.0f);
    for (const OnePolePair& pair : eight.bank.firstPairs) EXPECT_EQ(pair.first, 0.0f);
    eight.extraLines[1].buffer[2] = 1.0f;
    eight.clear();
    EXPECT_EQ(eight.extraLines[1].buffer[2], 0.0f);
}

TEST(LexiconReverbTest, RateReachesEveryMemberAndRecalculationStoresItsConstant) {
    LexiconReverb core;
    EXPECT_EQ(core.recalculatedValue, 0.0f);
    core.setDecayTime(false, 2.0f);
    EXPECT_EQ(core.recalculatedValue, 0.0f);
    // recalculatedValue is still 0 after setDecayTime(false, ...); setSecondValue(true, 0.7)
    // stores 0.3, that is 1 - 0.7.
    core.setSecondValue(true, 0.7f);
    EXPECT_EQ(core.recalculatedValue, 0.3f);
    EXPECT_EQ(core.decayTime, 2.0f);
    EXPECT_EQ(core.secondValue, 0.7f);

    // A fractional rate reaches the lines, the all-pass lines and the filters as 48000.5, but the
    // diffusers hold the whole number 48000.
    core.setSampleRate(false, 48000.5f);
    EXPECT_EQ(core.sampleRate, 48000.5f);
    for (const EfficientDelayLine& line : core.lines) EXPECT_EQ(line.sampleRate, 48000.5f);
    for (const RandomPhaseEffect1& diffuser : core.diffusers) EXPECT_EQ(diffuser.sampleRate, 48000);
    for (const Allpass& stage : core.allpasses) EXPECT_EQ(stage.line.sampleRate, 48000.5f);
    for (const OnePoleFilter& filter : core.filters) EXPECT_EQ(filter.sampleRate, 48000.5f);

    // The inherited setters do nothing here.
    core.setDelaySpread(true, 1.0f);
    core.setDamping(true, 1.0f);
    core.setToneDamping(true, 1.0f);
    EXPECT_EQ(core.sampleRate, 48000.5f);

    // Gives the first all-pass a ring sized from a 0.01 s delay, filled with 0.5, and a damper
    // memory of 0.5, so clear can be seen zeroing both.
    core.allpasses[0].line.delayTime = 0.01f;
    core.allpasses[0].line.resize();
    core.allpasses[0].line.fill(0.5f);
    core.allpasses[1].damperA.memories[1] = 0.5f;
    core.clear();
    // Every sample of the resized ring must be 0, not just the first.
    for (uint32_t k = 0; k < core.allpasses[0].line.size; ++k)
        ASSERT_EQ(core.allpasses[0].line.buffer[k], 0.0f);
    EXPECT_EQ(core.allpasses[1].damperA.memories[1], 0.0f);
}

} // namespace
} // namespace TESK::test
