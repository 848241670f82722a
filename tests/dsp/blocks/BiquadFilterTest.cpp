/*
 * Tests the single-precision BiquadFilter against a double-precision textbook design: impulse
 * responses for each type, the magnitude and curve helpers, Q to bandwidth, the rules for
 * pass-through and activity, frequency clamping, coefficient glides between retargets, splitting
 * of blocks, and recovery from bad settings. designed() writes the four settings and calls
 * calculateCoefficients with its check flag first and the rate second, an order a static_assert
 * enforces. target holds five coefficients with the leading denominator term normalised away; the
 * tests put it back as 1.0 when they build a Coefficients value.
 */
#include "dsp/blocks/BiquadFilter.h"

#include "dsp/blocks/BiquadResponse.h"
#include "tests/dsp/blocks/FilterReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace TESK {
namespace {

using test::Coefficients;
using test::kPi;

// The sample rate used for design and for simulation unless a test gives another.
constexpr double kRate = 44100.0;

// One filter setting. Types 1 to 15 are response kinds, while types 0 and 16 give no filtering in
// PassThroughRules.
struct Design {
    int type;
    float gainDb;
    float frequency;
    float q;
};

// One case per response type, at settings whose impulse response dies out well within the recording.
const Design kEveryType[] = {
    {1, 0, 1000, 5},   {2, 0, 1000, 5},    {3, 0, 2000, 2}, {4, 0, 500, 0.8}, {5, 0, 1500, 1.5},
    {6, 0, 3000, 1},   {7, 9, 1200, 1.2},  {8, -6, 800, 1}, {9, 8, 4000, 1},  {10, 6, 600, 0.7},
    {11, -9, 5000, 1}, {12, 0, 2500, 0.9}, {13, 0, 700, 1}, {14, 0, 300, 1},  {15, 10, 2000, 2},
};

// The probes run from 60 Hz to 20 kHz, all below the 22050 Hz Nyquist limit at kRate.
const double kProbeFrequencies[] = {60, 250, 700, 1000, 1900, 4100, 9000, 15000, 20000};

// The reference gets a shelf slope derived from the same Q, so shelving types are compared like
// for like.
Coefficients referenceFor(const Design& d, double rate) {
    const double slope = test::shelfSlopeForQ(d.gainDb, d.frequency, d.q, rate);
    return test::textbookDesign(d.type, d.gainDb, d.frequency, d.q, rate, slope);
}

BiquadFilter designed(const Design& d, double rate = kRate) {
    BiquadFilter filter;
    filter.type = d.type;
    filter.gainDb = d.gainDb;
    filter.frequency = d.frequency;
    filter.q = d.q;
    // The false flag keeps the design checks on, which can leave a 0 dB design inactive.
    filter.calculateCoefficients(false, rate);
    return filter;
}

// Linear magnitudes agree to about 0.05 dB, with an absolute floor for the depths of notches and stop bands.
void expectMagnitudeNear(double measured, double expected, const char* what, double frequency) {
    // The tolerance is 0.6% of the expected value plus 2e-4. For an expected 1.0 that allows
    // 0.0062, about 0.05 dB; for a notch near 0 only the 2e-4 floor remains.
    EXPECT_NEAR(measured, expected, 0.006 * expected + 2e-4) << what << " at " << frequency << " Hz";
}

TEST(BiquadFilter, EveryTypeFiltersItsAnalyticResponse) {
    for (const Design& d : kEveryType) {
        SCOPED_TRACE("type " + std::to_string(d.type));
        BiquadFilter filter = designed(d);
        ASSERT_TRUE(filter.active);
        filter.reset();
        // 16384 samples leave ample time for every response to decay, so the transform of the
        // recording at w stands for the frequency response.
        std::vector<double> left(16384), right(16384);
        for (size_t n = 0; n < left.size(); ++n) {
            float outL, outR;
            // An impulse of 1 on the left and -0.5 on the right, so the right channel's magnitude
            // should be half the left's, since the sign does not change magnitude.
            filter.processStereoSample(&outL, &outR, n == 0 ? 1.0f : 0.0f, n == 0 ? -0.5f : 0.0f);
            left[n] = outL;
            right[n] = outR;
        }
        const Coefficients reference = referenceFor(d, kRate);
        for (double f : kProbeFrequencies) {
            const double w = 2.0 * kPi * f / kRate;
            const double expected = std::abs(test::responseOf(reference, w));
            expectMagnitudeNear(std::abs(test::responseOf(left, w)), expected, "left", f);
            expectMagnitudeNear(std::abs(test::responseOf(right, w)), 0.5 * expected, "right", f);
        }
    }
}

TEST(BiquadFilter, MagnitudeHelpersFollowTheAnalyticResponseAt96k) {
    for (const Design& d : kEveryType) {
        SCOPED_TRACE("type " + std::to_string(d.type));
        // The helpers take no sample rate. The test expects them to follow the 96 kHz response
        // even though the filter was designed at kRate.
        const Coefficients reference = referenceFor(d, 96000.0);
        const BiquadFilter filter = designed(d);
        for (double f : kProbeFrequencies) {
            const double expected =
                test::toDb(std::abs(test::responseOf(reference, 2.0 * kPi * f / 96000.0)));
            if (expected < -60.0) continue; // the formula's float cancellation has no meaning that deep
            EXPECT_NEAR(biquadMagnitudeDb(d.type, d.gainDb, d.frequency, d.q, f), expected, 0.02) << f;
            EXPECT_NEAR(filter.magnitudeDb(f), expected, 0.02) << f;
        }
    }
}

TEST(BiquadFilter, ResponseCurveHelpers) {
    float axis[100];
    // Fills 100 points from 20 Hz up to just below 20 kHz.
    fillLogFrequencies(axis, 100, 20.0f, 20000.0f);
    EXPECT_NEAR(axis[0], 20.0f, 0.05f);
    EXPECT_LT(axis[99], 20000.0f);
    EXPECT_GT(axis[99], 18000.0f);
    for (int i = 2; i < 100; ++i) {
        // Equal ratios between neighbours of (value - lo + 0.001 span): a logarithmic axis.
        const double span = 1.001 * (20000.0 - 20.0);
        const double r1 = (axis[i] - 20.0 + 0.001 * span) / (axis[i - 1] - 20.0 + 0.001 * span);
        const double r0 = (axis[i - 1] - 20.0 + 0.001 * span) / (axis[i - 2] - 20.0 + 0.001 * span);
        EXPECT_NEAR(r1, r0, 1e-3) << i;
    }

    float curve[3] = {1.0f, 1.0f, 1.0f};
    const float at[3] = {100.0f, 1000.0f, 10000.0f};
    // With the final argument 2.0 the test expects each point to gain 0.2 times the design's
    // magnitude in dB, so at the 1000 Hz centre a 12 dB peak adds 2.4.
    addBiquadResponse(at, curve, 3, 7, 12.0, 1000.0, 1.0, 2.0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(curve[i], 1.0f + 0.2f * biquadMagnitudeDb(7, 12.0f, 1000.0f, 1.0f, at[i]), 1e-5f);
    }
    EXPECT_NEAR(curve[1], 1.0f + 0.2f * 12.0f, 0.01f);

    // An identity design (peaking band at 0 dB) adds nothing, nor does an empty axis.
    float untouched[3] = {1.0f, 2.0f, 3.0f};
    addBiquadResponse(at, untouched, 3, 7, 0.0, 1000.0, 1.0, 2.0);
    addBiquadResponse(at, untouched, 0, 7, 12.0, 1000.0, 1.0, 2.0);
    EXPECT_EQ(untouched[0], 1.0f);
    EXPECT_EQ(untouched[1], 2.0f);
    EXPECT_EQ(untouched[2], 3.0f);
}

TEST(BiquadFilter, QToBandwidth) {
    // A Q of 1/√2 spans log2(2 + √3), about 1.9 octaves.
    EXPECT_NEAR(qToBandwidth(0.7071067811865475), std::log2(2.0 + std::sqrt(3.0)), 2e-4);
    EXPECT_EQ(qToBandwidth(0.0), 0.0);
    // A negative Q gives the same bandwidth as its absolute value.
    for (double q : {0.3, 1.0, 2.5, 10.0, -2.5})
        EXPECT_NEAR(qToBandwidth(q), test::octavesForQ(std::fabs(q)), 2e-3) << q;
}

// Pass-through means b0 = 1 and the other four coefficients are 0.
bool isPassThrough(const BiquadFilter& f) {
    return f.target[0] == 1.0f && f.target[1] == 0.0f && f.target[2] == 0.0f && f.target[3] == 0.0f &&
           f.target[4] == 0.0f;
}

TEST(BiquadFilter, PassThroughRules) {
    struct Case {
        const char* what;
        Design design;
        bool keepActive;
        bool expectActive;
        bool expectPassThrough;
    };
    // Each case gives the expected active flag and whether the target is a pass-through.
    // keepActive keeps a 0 dB peak active, but type 0 stays inactive even with it set. The
    // one-pole high-pass changes between 15 and 16 Hz.
    const Case cases[] = {
        {"peaking at 0 dB", {7, 0, 1000, 1}, false, false, true},
        {"kept active at 0 dB", {7, 0, 1000, 1}, true, true, true},
        {"low shelf at 0 dB", {8, 0, 1000, 1}, false, false, true},
        {"compensated peak without bandwidth", {15, 6, 1000, 0}, false, false, false},
        {"one-pole low-pass above 0.475 rate", {13, 0, 30000, 1}, true, true, true},
        {"one-pole high-pass at 15 Hz", {14, 0, 15, 1}, false, true, true},
        {"one-pole high-pass at 16 Hz", {14, 0, 16, 1}, false, true, false},
        {"huge alpha", {3, 0, 11025, 0.0001f}, false, false, true},
        {"type 16", {16, 6, 1000, 1}, false, true, true},
        {"type 0", {0, 6, 1000, 1}, true, false, true},
    };
    for (const Case& c : cases) {
        BiquadFilter filter;
        filter.keepActive = c.keepActive;
        filter.type = c.design.type;
        filter.gainDb = c.design.gainDb;
        filter.frequency = c.design.frequency;
        filter.q = c.design.q;
        filter.calculateCoefficients(false, kRate);
        EXPECT_EQ(filter.active, c.expectActive) << c.what;
        // A 0 dB peak is an identity with non-trivial coefficients; compare its response instead.
        if (c.design.type == 7 || c.design.type == 8) {
            // 1.0 goes back in as the normalised leading denominator term.
            const Coefficients got{filter.target[0], filter.target[1], filter.target[2], 1.0,
                                   filter.target[3], filter.target[4]};
            // Probed at 0.3 rad per sample, a 0 dB peak or shelf must have unit magnitude.
            EXPECT_NEAR(std::abs(test::responseOf(got, 0.3)), 1.0, 1e-5) << c.what;
        } else {
            EXPECT_EQ(isPassThrough(filter), c.expectPassThrough) << c.what;
        }
    }

    // An inactive filter's block operations copy.
    BiquadFilter identity = designed({7, 0, 1000, 1});
    const float in[5] = {0.1f, -0.7f, 0.3f, 1e-30f, 5.0f};
    float out[5];
    // The input includes a tiny 1e-30 value, which must come out of the copy unchanged.
    identity.processMonoBlock(in, out, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], in[i]);
}

TEST(BiquadFilter, FrequencyIsClampedBelowNyquist) {
    for (int type : {1, 3, 5, 7, 9, 12, 15}) {
        // 30000 Hz is clamped to 21950 Hz, which is 22050 - 100, and 3 Hz is raised to 20 Hz, so
        // the coefficients come out bit-identical.
        const BiquadFilter high = designed({type, 6, 30000, 1});
        const BiquadFilter limit = designed({type, 6, 21950, 1});
        for (int i = 0; i < 5; ++i) EXPECT_EQ(high.target[i], limit.target[i]) << type;
        const BiquadFilter low = designed({type, 6, 3, 1});
        const BiquadFilter floor = designed({type, 6, 20, 1});
        for (int i = 0; i < 5; ++i) EXPECT_EQ(low.target[i], floor.target[i]) << type;
    }
    // Types 1 and 2 use a fixed Q.
    for (int type : {1, 2}) {
        const BiquadFilter a = designed({type, 0, 900, 0.3f});
        const BiquadFilter b = designed({type, 0, 900, 12.0f});
        for (int i = 0; i < 5; ++i) EXPECT_EQ(a.target[i], b.target[i]);
    }
}

TEST(BiquadFilter, CoefficientsGlideLinearlyBetweenRetargets) {
    BiquadFilter filter;
    // The countdown starts at zero, so the first sample retargets.
    EXPECT_EQ(filter.retargetCountdown, 0);
    float l, r;
    // A new filter fades in from zero coefficients over its first 32 samples.
    filter.processStereoSample(&l, &r, 0.0f, 0.0f);
    EXPECT_FALSE(filter.settled);
    for (int n = 1; n < 32; ++n) filter.processStereoSample(&l, &r, 0.0f, 0.0f);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(filter.current[i], filter.target[i], 1e-6f * (1 + std::fabs(filter.target[i])));

    // A frequency change through the redesign at the next retarget moves every coefficient in equal steps.
    filter.redesignOnRetarget = true;
    filter.type = 7;
    filter.gainDb = 6;
    filter.q = 1;
    filter.frequency = 1000;
    filter.processStereoSample(&l, &r, 0.0f, 0.0f); // retargets: countdown had run out
    float previous[5];
    std::copy(std::begin(filter.current), std::end(filter.current), previous);
    // increment holds the per-sample step fixed at the retarget, so b0 must change by exactly that
    // amount on each of the next 31 samples.
    const float step0 = filter.increment[BiquadFilter::kB0];
    ASSERT_NE(step0, 0.0f);
    for (int n = 1; n < 32; ++n) {
        filter.processStereoSample(&l, &r, 0.0f, 0.0f);
        EXPECT_NEAR(filter.current[BiquadFilter::kB0] - previous[BiquadFilter::kB0], step0, 1e-6f) << n;
        std::copy(std::begin(filter.current), std::end(filter.current), previous);
    }
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(filter.current[i], filter.target[i], 1e-5f);

    BiquadFilter derived;
    // With no fixed interval the period is derived from the rate: 44100 Hz at 1000 retargets a
    // second gives 44.1, which rounds up to 45.
    derived.fixedRetargetInterval = 0;
    derived.updateInterpolation();
    EXPECT_EQ(derived.retargetPeriod, 45);
}

TEST(BiquadFilter, BlockSplitsGiveTheSameOutput) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> inL(1000), inR(1000);
    for (size_t i = 0; i < inL.size(); ++i) inL[i] = dist(rng), inR[i] = dist(rng);

    // Runs the input through chunk sizes taken in turn from splits, feeding a stereo filter and a
    // mono copy, and returns left, right and mono joined end to end.
    const auto run = [&](const std::vector<int>& splits) {
        BiquadFilter filter = designed({7, 6, 2000, 1});
        std::vector<float> outL(inL.size()), outR(inL.size()), mono(inL.size());
        BiquadFilter monoFilter = filter;
        size_t at = 0;
        for (size_t k = 0; at < inL.size(); ++k) {
            // The last chunk is cut short to what is left of the input.
            const int n = std::min<int>(splits[k % splits.size()], static_cast<int>(inL.size() - at));
            filter.processStereoBlock(&inL[at], &inR[at], &outL[at], &outR[at], n);
            monoFilter.processMonoBlock(&inL[at], &mono[at], n);
            at += static_cast<size_t>(n);
        }
        outL.insert(outL.end(), outR.begin(), outR.end());
        outL.insert(outL.end(), mono.begin(), mono.end());
        return outL;
    };
    const std::vector<float> whole = run({1000});
    // Equality is exact: how the input is split may not change the glide or the filter memories at
    // all.
    EXPECT_EQ(run({1}), whole);
    EXPECT_EQ(run({7, 64, 3, 129, 1}), whole);
    EXPECT_EQ(run({63, 65}), whole);

    // In place gives the same as separate buffers.
    BiquadFilter filter = designed({7, 6, 2000, 1});
    std::vector<float> l = inL, r = inR;
    // Input and output share the same buffers.
    filter.processStereoBlock(l.data(), r.data(), l.data(), r.data(), 1000);
    // Only the first 1000 values of whole are compared, which hold the left channel.
    EXPECT_TRUE(std::equal(l.begin(), l.end(), whole.begin()));
}

TEST(BiquadFilter, BadSettingsNeverPoisonTheMemories) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        // A pointer to member picks which setting of the design gets the bad value.
        float Design::*field;
        float bad;
        bool sameAsUndisturbed; // the bad value holds the last design
    };
    const Case cases[] = {
        {"NaN frequency", &Design::frequency, nan, true},
        {"NaN gain", &Design::gainDb, nan, true},
        {"NaN Q", &Design::q, nan, true},
        {"infinite gain", &Design::gainDb, inf, true},
        {"infinite Q", &Design::q, -inf, true},
        {"infinite frequency", &Design::frequency, inf, false},
        {"absurd gain", &Design::gainDb, 5000.0f, false},
        {"negative Q", &Design::q, -3.0f, false},
    };
    for (int type : {3, 7, 10, 15}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", type " + std::to_string(type));
            const Design good{type, 6, 1000, 1};
            Design bad = good;
            bad.*c.field = c.bad;
            // Driven like the filter effects drive it: settings written, redesigned at each retarget.
            const auto run = [&](bool disturb) {
                BiquadFilter filter = designed(good);
                filter.keepActive = true;
                filter.redesignOnRetarget = true;
                filter.reset();
                std::vector<float> out;
                for (int n = 0; n < 4096; ++n) {
                    // The bad setting is held for samples 500 to 1499 and is written again on each
                    // sample, as an effect would write it.
                    const Design& now = (disturb && n >= 500 && n < 1500) ? bad : good;
                    filter.type = now.type, filter.gainDb = now.gainDb, filter.frequency = now.frequency;
                    filter.q = now.q;
                    const float x = static_cast<float>(std::sin(0.05 * n));
                    float l, r;
                    filter.processStereoSample(&l, &r, x, -x);
                    out.push_back(l);
                }
                return out;
            };
            const std::vector<float> disturbed = run(true);
            // ASSERT stops the case at the first value that is not finite.
            for (float v : disturbed) ASSERT_TRUE(std::isfinite(v));
            const std::vector<float> undisturbed = run(false);
            // NaN values and infinite gain or Q keep the last good design, so the output stays
            // bit-identical to a run that was never disturbed.
            if (c.sameAsUndisturbed) {
                EXPECT_EQ(disturbed, undisturbed);
            } else {
                // Back to the undisturbed output once the memories forget the excursion (the glide may leave
                // the coefficients a few ulps from where they would have been).
                for (int n = 3500; n < 4096; ++n) EXPECT_NEAR(disturbed[n], undisturbed[n], 1e-3f) << n;
            }
        }
    }
}

// Each is true only if a call with the arguments in that order compiles for the given filter type.
template <typename Filter> constexpr bool takesRateFirst = requires(Filter f) {
    f.calculateCoefficients(44100.0, false);
};
template <typename Filter> constexpr bool takesFlagFirst = requires(Filter f) {
    f.calculateCoefficients(false, 44100.0);
};

// Rate first, flag second would convert silently; the filter refuses that order at compile time.
static_assert(!takesRateFirst<BiquadFilter> && takesFlagFirst<BiquadFilter>);

} // namespace
} // namespace TESK
