/*
 * Tests DoubleBiquadFilter, the double-precision section. It checks its targets and its
 * two-channel impulse response against the textbook design at 48000 Hz, its agreement with the
 * single-precision BiquadFilter, the design rules, the glide over the derived retarget interval,
 * the flushing of tiny outputs, the rejection of bad settings, and the response-curve helpers.
 * designed() passes skipChecks as calculateCoefficients' first argument, so tests can switch off
 * the rule that makes 0 dB peaks and shelves inactive.
 */
#include "dsp/blocks/DoubleBiquadFilter.h"

#include "dsp/blocks/BiquadFilter.h"
#include "tests/dsp/blocks/FilterReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace TESK {
namespace {

using test::Coefficients;
using test::kPi;

// At 48000 Hz the Nyquist limit is 24000 Hz, so the 21000 Hz probe stays in range.
constexpr double kRate = 48000.0;

struct Design {
    int type;
    double gainDb;
    double frequency;
    double q;
};

const Design kEveryType[] = {
    {1, 0, 1000, 5},   {2, 0, 1000, 5},    {3, 0, 2000, 2}, {4, 0, 500, 0.8}, {5, 0, 1500, 1.5},
    {6, 0, 3000, 1},   {7, 9, 1200, 1.2},  {8, -6, 800, 1}, {9, 8, 4000, 1},  {10, 6, 600, 0.7},
    {11, -9, 5000, 1}, {12, 0, 2500, 0.9}, {13, 0, 700, 1}, {14, 0, 300, 1},  {15, 10, 2000, 2},
};

const double kProbeFrequencies[] = {60, 250, 700, 1000, 1900, 4100, 9000, 15000, 21000};

DoubleBiquadFilter designed(const Design& d, double rate = kRate, bool skipChecks = false) {
    DoubleBiquadFilter filter;
    filter.type = d.type;
    filter.gainDb = d.gainDb;
    filter.frequency = d.frequency;
    filter.q = d.q;
    filter.calculateCoefficients(skipChecks, rate);
    return filter;
}

// The normalised leading denominator term goes back in as 1.0.
Coefficients targetsOf(const DoubleBiquadFilter& f) {
    return {f.target[0], f.target[1], f.target[2], 1.0, f.target[3], f.target[4]};
}

TEST(DoubleBiquadFilter, EveryTypeMatchesTheTextbookDesign) {
    for (const Design& d : kEveryType) {
        SCOPED_TRACE("type " + std::to_string(d.type));
        DoubleBiquadFilter filter = designed(d);
        ASSERT_TRUE(filter.active);
        const Coefficients reference =
            test::textbookDesign(d.type, d.gainDb, d.frequency, d.q, kRate,
                                 test::shelfSlopeForQ(d.gainDb, d.frequency, d.q, kRate));

        // The designed targets, then what the section actually does to an impulse on each channel.
        filter.reset();
        std::vector<double> first(8192), second(8192);
        for (size_t n = 0; n < first.size(); ++n) {
            // processTarget filters both inputs and returns both outputs. The second impulse is 2,
            // so its magnitude should be twice the first's.
            const auto [a, b] = filter.processTarget(n == 0 ? 1.0 : 0.0, n == 0 ? 2.0 : 0.0);
            first[n] = a;
            second[n] = b;
        }
        for (double f : kProbeFrequencies) {
            const double w = 2.0 * kPi * f / kRate;
            const double expected = std::abs(test::responseOf(reference, w));
            // Exact maths apart from the shelf slope's single-precision rounding.
            EXPECT_NEAR(std::abs(test::responseOf(targetsOf(filter), w)), expected, 1e-6 * expected + 1e-9)
                << f;
            EXPECT_NEAR(std::abs(test::responseOf(first, w)), expected, 1e-6 * expected + 1e-9) << f;
            EXPECT_NEAR(std::abs(test::responseOf(second, w)), 2.0 * expected, 2e-6 * expected + 1e-9) << f;
            // Deep stop-band values are skipped, as in the single-precision test.
            if (test::toDb(expected) > -60.0) {
                EXPECT_NEAR(doubleBiquadMagnitudeDb(d.type, d.gainDb, d.frequency, d.q, f, kRate),
                            test::toDb(expected), 0.02)
                    << f;
            }
        }
    }
}

TEST(DoubleBiquadFilter, AgreesWithTheSinglePrecisionSection) {
    for (const Design& d : kEveryType) {
        const DoubleBiquadFilter exact = designed(d, 44100.0);
        BiquadFilter fast;
        fast.type = d.type;
        fast.gainDb = static_cast<float>(d.gainDb);
        fast.frequency = static_cast<float>(d.frequency);
        fast.q = static_cast<float>(d.q);
        fast.calculateCoefficients(false, 44100.0);
        // Both are designed at 44100 Hz; the float targets must stay within 2e-4 of the double
        // ones.
        for (int i = 0; i < 5; ++i) EXPECT_NEAR(fast.target[i], exact.target[i], 2e-4) << d.type << " " << i;
    }
}

TEST(DoubleBiquadFilter, DesignRules) {
    // A Q of 1/√2 gives about 1.9 octaves.
    EXPECT_NEAR(doubleQToBandwidth(0.7071067811865475), 1.8999686, 1e-7);
    EXPECT_EQ(doubleQToBandwidth(0.0), 0.0);

    // Types 0, 16 and -3 all give the identity target and leave the filter inactive.
    for (int type : {0, 16, -3}) {
        const DoubleBiquadFilter identity = designed({type, 6, 1000, 1});
        EXPECT_FALSE(identity.active) << type;
        const double expected[5] = {1, 0, 0, 0, 0};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(identity.target[i], expected[i]) << type;
    }

    // Frequency limits: rate / 2 - 100 above, minimumFrequency below, and the minimum wins a conflict.
    const auto same = [](const DoubleBiquadFilter& a, const DoubleBiquadFilter& b) {
        for (int i = 0; i < 5; ++i) {
            if (a.target[i] != b.target[i]) return false;
        }
        return true;
    };
    // 30000 Hz clamps to kRate / 2 - 100, which is 23900 Hz.
    EXPECT_TRUE(same(designed({7, 6, 30000, 1}), designed({7, 6, kRate / 2 - 100, 1})));
    EXPECT_TRUE(same(designed({7, 6, 3, 1}), designed({7, 6, 20, 1})));
    DoubleBiquadFilter lowLimit;
    // Lowering minimumFrequency to 5 moves the floor, so a 3 Hz setting is designed at 5 Hz
    // instead of 20 Hz.
    lowLimit.minimumFrequency = 5.0;
    lowLimit.type = 7, lowLimit.gainDb = 6, lowLimit.frequency = 3, lowLimit.q = 1;
    lowLimit.calculateCoefficients(false, kRate);
    const Coefficients at5 = test::textbookDesign(7, 6, 5, 1, kRate);
    for (double w : {0.0001, 0.001, 0.1}) {
        EXPECT_NEAR(std::abs(test::responseOf(targetsOf(lowLimit), w)), std::abs(test::responseOf(at5, w)),
                    1e-9);
    }
    DoubleBiquadFilter conflict;
    conflict.minimumFrequency = 1000.0;
    conflict.type = 7, conflict.gainDb = 6, conflict.frequency = 5000, conflict.q = 1;
    // At 1500 Hz the upper limit is 750 - 100 = 650 Hz, which is below the 1000 Hz minimum. The
    // minimum wins, so the design matches one at 1000 Hz.
    conflict.calculateCoefficients(false, 1500.0);
    const Coefficients at1000 = test::textbookDesign(7, 6, 1000, 1, 1500.0);
    for (double w : {0.3, 1.0, 2.5}) {
        EXPECT_NEAR(std::abs(test::responseOf(targetsOf(conflict), w)), std::abs(test::responseOf(at1000, w)),
                    1e-9);
    }

    // Types 1 and 2 ignore Q.
    EXPECT_TRUE(same(designed({1, 0, 900, 0.3}), designed({1, 0, 900, 12})));
    EXPECT_TRUE(same(designed({2, 0, 900, 0.3}), designed({2, 0, 900, 12})));

    // A 0 dB peak or shelf is inactive unless the checks are skipped.
    for (int type : {7, 8, 9, 10, 11, 15}) {
        // With the checks on, a 0 dB design is marked inactive; with them skipped, the same design
        // stays active.
        EXPECT_FALSE(designed({type, 0, 1000, 1}).active) << type;
        EXPECT_TRUE(designed({type, 0, 1000, 1}, kRate, true).active) << type;
    }
}

TEST(DoubleBiquadFilter, GlidesOverTheDerivedInterval) {
    DoubleBiquadFilter filter = designed({7, 6, 1000, 1}, 44100.0);
    filter.reset();
    // After a reset the first sample retargets (45 samples at 44100 Hz and 1000 retargets a second).
    filter.processInterpolated(0.0);
    // 44100 / 1000 is 44.1, which rounds up to 45 samples per retarget.
    EXPECT_EQ(filter.retargetPeriod, 45);
    EXPECT_TRUE(filter.settled);

    const double before[5] = {filter.current[0], filter.current[1], filter.current[2], filter.current[3],
                              filter.current[4]};
    filter.gainDb = -6;
    filter.redesignOnRetarget = true;
    for (int n = 1; n < 45; ++n) filter.processInterpolated(0.0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(filter.current[i], before[i]); // nothing moves before the retarget
    filter.processInterpolated(0.0);                                     // retargets and takes the first step
    EXPECT_FALSE(filter.settled);
    for (int n = 1; n < 45; ++n) filter.processInterpolated(0.0);
    const DoubleBiquadFilter after = designed({7, -6, 1000, 1}, 44100.0);
    // After 45 equal steps the coefficients sit within 1e-12 of a fresh -6 dB design.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(filter.current[i], after.target[i], 1e-12) << i;
}

TEST(DoubleBiquadFilter, FlushesTinyOutputs) {
    DoubleBiquadFilter filter = designed({5, 0, 1000, 1});
    filter.reset();
    // A 1e-60 input leaves first-channel state so small that the next output is flushed to exactly
    // zero, while the second channel, excited by 1.0, still rings.
    filter.processTarget(1e-60, 1.0);
    const auto [a, b] = filter.processTarget(0.0, 0.0);
    EXPECT_EQ(a, 0.0);
    EXPECT_NE(b, 0.0);
}

TEST(DoubleBiquadFilter, BadSettingsKeepTheLastDesign) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Design good{7, 6, 1000, 1};
    const DoubleBiquadFilter reference = designed(good);
    // Each bad design, whether NaN in any setting, infinite gain, a negative Q, or a 200 dB shelf
    // with zero Q, must leave the reference targets in place even with the checks skipped.
    for (const Design bad : {Design{7, nan, 1000, 1}, Design{7, 6, nan, 1}, Design{7, 6, 1000, nan},
                             Design{7, inf, 1000, 1}, Design{3, 0, 1000, -2}, Design{10, 200, 1000, 0}}) {
        DoubleBiquadFilter filter = designed(good);
        filter.type = bad.type, filter.gainDb = bad.gainDb, filter.frequency = bad.frequency,
        filter.q = bad.q;
        filter.calculateCoefficients(true, kRate);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(filter.target[i], reference.target[i]) << bad.type << " " << i;
    }
    // A steep slope at a high gain drives the shelf's radicand negative: a finite design, not NaN.
    const DoubleBiquadFilter steep = designed({10, 40, 1000, 50});
    for (double t : steep.target) EXPECT_TRUE(std::isfinite(t));
}

TEST(DoubleBiquadFilter, ResponseCurveHelpers) {
    double axis[50];
    // Fills 50 points from 20 Hz up to just below 20 kHz.
    fillLogFrequenciesDouble(axis, 50, 20.0, 20000.0);
    EXPECT_NEAR(axis[0], 20.0, 1e-9);
    EXPECT_LT(axis[49], 20000.0);
    EXPECT_GT(axis[49], 17000.0);

    const double at[2] = {1000.0, 10000.0};
    double curve[2] = {0.0, 0.0};
    // Starting from zero, the 1000 Hz point should end near the peak's 12 dB gain with this final
    // argument.
    addDoubleBiquadResponse(at, curve, 2, 7, 12.0, 1000.0, 1.0, 10.0);
    EXPECT_NEAR(curve[0], 12.0, 0.01);
    double untouched[2] = {3.0, 4.0};
    // A 0 dB peak adds nothing to the curve.
    addDoubleBiquadResponse(at, untouched, 2, 7, 0.0, 1000.0, 1.0, 10.0);
    EXPECT_EQ(untouched[0], 3.0);
    EXPECT_EQ(untouched[1], 4.0);

    const DoubleBiquadFilter section = designed({7, 12, 1000, 1});
    // At its centre frequency a peak's magnitude equals its gain.
    EXPECT_NEAR(section.magnitudeDb(1000.0), 12.0, 0.01);
}

} // namespace
} // namespace TESK
