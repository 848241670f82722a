/*
 * Tests the fourth- and second-order Linkwitz-Riley crossover halves by measuring impulse
 * responses and comparing them with the analytic responses from the shared reference helpers. The
 * low and high halves must reassemble into an allpass: the fourth-order pair when summed, the
 * second-order pair when subtracted. Further tests pin down frequency clamping, mode selection,
 * what reset keeps, and that bad settings leave no lasting trace.
 */
#include "dsp/blocks/LinkwitzRiley2.h"
#include "dsp/blocks/LinkwitzRiley4.h"

#include "tests/dsp/blocks/FilterReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace TESK {
namespace {

using test::kPi;

// Impulse responses of the left and right channels (right fed with -2 x the impulse).
template <typename Filter>
std::pair<std::vector<double>, std::vector<double>> impulseResponse(Filter& filter, int n) {
    // Both channels run through one filter per call, so their histories advance together, and the
    // float outputs are widened to double for the response sums.
    std::vector<double> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float l, r;
        filter.processSample(&l, &r, i == 0 ? 1.0f : 0.0f, i == 0 ? -2.0f : 0.0f);
        left[static_cast<size_t>(i)] = l;
        right[static_cast<size_t>(i)] = r;
    }
    return {left, right};
}

// reset is called last, so the returned filter starts with cleared histories and the requested
// design.
template <typename Filter> Filter crossoverHalf(float mode, float frequency, float rate) {
    Filter filter;
    filter.mode = mode;
    filter.frequency = frequency;
    filter.setSampleRate(rate);
    filter.reset();
    return filter;
}

// Probe frequencies in Hz: 999, 1000 and 1001 straddle the 1000 Hz crossover of two cases, and
// 21000 stays below half of every rate used here.
const double kProbes[] = {30, 120, 500, 999, 1000, 1001, 2500, 7000, 15000, 21000};

TEST(LinkwitzRiley4, HalvesFollowTheButterworthSquaredResponseAndSumToAnAllpass) {
    struct Case {
        float frequency;
        float rate;
    };
    for (const Case c : {Case{1000, 44100}, Case{250, 48000}, Case{6000, 96000}}) {
        SCOPED_TRACE(c.frequency);
        auto low = crossoverHalf<LinkwitzRiley4>(0, c.frequency, c.rate);
        auto high = crossoverHalf<LinkwitzRiley4>(1, c.frequency, c.rate);
        const auto [lowL, lowR] = impulseResponse(low, 32768);
        const auto [highL, highR] = impulseResponse(high, 32768);
        std::vector<double> sum(lowL.size());
        for (size_t i = 0; i < sum.size(); ++i) sum[i] = lowL[i] + highL[i];

        for (double f : kProbes) {
            // This guards against probes at or above half the rate; with 44100 as the lowest rate
            // (half is 22050), no listed probe is actually skipped.
            if (f >= c.rate / 2) continue;
            const double w = 2.0 * kPi * f / c.rate;
            const std::complex<double> expectedLow =
                test::linkwitzRiley4Response(true, c.frequency, c.rate, w);
            const std::complex<double> expectedHigh =
                test::linkwitzRiley4Response(false, c.frequency, c.rate, w);
            EXPECT_NEAR(std::abs(test::responseOf(lowL, w) - expectedLow), 0.0, 1e-5) << f;
            EXPECT_NEAR(std::abs(test::responseOf(highL, w) - expectedHigh), 0.0, 1e-5) << f;
            // The right channel was fed -2 times the impulse, so its response is -2 times the
            // low-pass one, and the tolerance doubles with it.
            EXPECT_NEAR(std::abs(test::responseOf(lowR, w) + 2.0 * expectedLow), 0.0, 2e-5) << f;
            // The bands reassemble with a flat magnitude.
            EXPECT_NEAR(test::toDb(std::abs(test::responseOf(sum, w))), 0.0, 0.01) << f;
        }
        // At the crossover each fourth-order half is a squared Butterworth at -3.0103 dB, so it
        // has amplitude 0.5, and 20 log10 0.5 = -6.0206 dB.
        const double wc = 2.0 * kPi * c.frequency / c.rate;
        EXPECT_NEAR(test::toDb(std::abs(test::responseOf(lowL, wc))), -6.0206, 0.01);
        EXPECT_NEAR(test::toDb(std::abs(test::responseOf(highL, wc))), -6.0206, 0.01);
    }
}

// The second-order halves reassemble with a flat magnitude only when one is subtracted from the
// other.
TEST(LinkwitzRiley2, HalvesDifferenceIsAnAllpass) {
    auto low = crossoverHalf<LinkwitzRiley2>(0, 1000, 44100);
    auto high = crossoverHalf<LinkwitzRiley2>(1, 1000, 44100);
    const auto [lowL, lowR] = impulseResponse(low, 16384);
    const auto [highL, highR] = impulseResponse(high, 16384);
    std::vector<double> difference(lowL.size());
    for (size_t i = 0; i < difference.size(); ++i) difference[i] = lowL[i] - highL[i];
    for (double f : kProbes) {
        const double w = 2.0 * kPi * f / 44100.0;
        EXPECT_NEAR(std::abs(test::responseOf(lowL, w) - test::linkwitzRiley2Response(true, 1000, 44100, w)),
                    0.0, 1e-5)
            << f;
        EXPECT_NEAR(
            std::abs(test::responseOf(highR, w) + 2.0 * test::linkwitzRiley2Response(false, 1000, 44100, w)),
            0.0, 2e-5)
            << f;
        EXPECT_NEAR(test::toDb(std::abs(test::responseOf(difference, w))), 0.0, 0.01) << f;
    }
    EXPECT_NEAR(test::toDb(std::abs(test::responseOf(lowL, 2.0 * kPi * 1000 / 44100))), -6.0206, 0.01);
}

TEST(LinkwitzRiley, FrequencyLimitsAndModeRounding) {
    LinkwitzRiley4 four;
    LinkwitzRiley2 two;
    float l, r;
    // Below 10 Hz: the fourth-order filter writes the clamp back, the second-order one keeps its field and
    // remembers the unclamped value, so neither redesigns on every sample.
    four.frequency = 5;
    two.frequency = 5;
    four.processSample(&l, &r, 0, 0);
    two.processSample(&l, &r, 0, 0);
    EXPECT_EQ(four.frequency, 10.0f);
    // The fourth-order filter now reads 10. The second-order one still reads 5 in both fields, yet
    // its numerator equals that of a filter designed at 10.
    EXPECT_EQ(two.frequency, 5.0f);
    EXPECT_EQ(two.designedFrequency, 5.0f);
    LinkwitzRiley2 atTen = crossoverHalf<LinkwitzRiley2>(0, 10, 44100);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(two.feedForward[i], atTen.feedForward[i]);

    // Above half the rate minus 10 Hz.
    four.frequency = 30000;
    four.processSample(&l, &r, 0, 0);
    // 22040 is 44100 / 2 - 10, the upper clamp at this rate.
    EXPECT_EQ(four.frequency, 22040.0f);
    two.frequency = 30000;
    two.processSample(&l, &r, 0, 0);
    LinkwitzRiley2 atLimit = crossoverHalf<LinkwitzRiley2>(0, 22040, 44100);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(two.feedForward[i], atLimit.feedForward[i]);

    // Mode 0.4 rounds to the low-pass in the fourth-order filter; the second-order one wants exactly 0.
    four.mode = 0.4f;
    two.mode = 0.4f;
    four.frequency = 1000;
    two.frequency = 1000;
    four.processSample(&l, &r, 0, 0);
    two.processSample(&l, &r, 0, 0);
    EXPECT_GT(four.feedForward[1], 0.0); // low-pass numerator (1, 4, 6, 4, 1)
    EXPECT_LT(two.feedForward[1], 0.0);  // high-pass numerator (1, -2, 1)
    // These cases map out the choice: 0.49 and -1.4 keep the low-pass numerator, while 0.5, -1.5,
    // 7 and 1e30 give the high-pass one.
    for (float mode : {0.49f, -1.4f}) {
        four.mode = mode;
        four.processSample(&l, &r, 0, 0);
        EXPECT_GT(four.feedForward[1], 0.0) << mode;
    }
    for (float mode : {0.5f, -1.5f, 7.0f, 1e30f}) {
        four.mode = mode;
        four.processSample(&l, &r, 0, 0);
        EXPECT_LT(four.feedForward[1], 0.0) << mode;
    }
}

TEST(LinkwitzRiley, ResetClearsHistoriesButKeepsDesignAndOffsetSign) {
    LinkwitzRiley4 four = crossoverHalf<LinkwitzRiley4>(0, 500, 44100);
    float l, r;
    // Seventy samples of a constant leave nonzero values in the histories. The zeros after reset
    // then show that reset cleared them, while the coefficients and the denormal offset stayed as
    // they were.
    for (int i = 0; i < 70; ++i) four.processSample(&l, &r, 0.5f, -0.5f);
    const double offset = four.denormalOffset;
    const double a0 = four.feedForward[0];
    four.reset();
    EXPECT_EQ(four.denormalOffset, offset);
    EXPECT_EQ(four.feedForward[0], a0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(four.inputHistory[i][0], 0.0);
        EXPECT_EQ(four.outputHistory[i][1], 0.0);
    }
    // A mode change takes effect at the next sample without clearing the histories.
    four.processSample(&l, &r, 0.5f, -0.5f);
    four.mode = 1;
    four.processSample(&l, &r, 0.5f, -0.5f);
    EXPECT_LT(four.feedForward[1], 0.0);
    // A nonzero history shows that the mode switch redesigned the filter without clearing the
    // samples fed since reset.
    EXPECT_NE(four.inputHistory[1][0], 0.0);
}

TEST(LinkwitzRiley, BadSettingsNeverPoisonTheHistories) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float frequency, mode, rate;
    };
    const Case cases[] = {
        {"NaN frequency", nan, 0, 44100},
        {"NaN mode", 1000, nan, 44100},
        {"infinite frequency", inf, 0, 44100},
        {"NaN rate", 1000, 0, nan},
        {"zero rate", 1000, 0, 0},
        {"negative frequency", -inf, 1, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkwitzRiley4 four = crossoverHalf<LinkwitzRiley4>(0, 1000, 44100);
        LinkwitzRiley2 two = crossoverHalf<LinkwitzRiley2>(0, 1000, 44100);
        // These copies are taken before any bad setting and run beside the disturbed filters as
        // references.
        LinkwitzRiley4 cleanFour = four;
        LinkwitzRiley2 cleanTwo = two;
        for (int n = 0; n < 6000; ++n) {
            // Samples 1000 to 1999 use the bad case. The rate is changed only at the two edges,
            // 1000 and 2000, because setSampleRate is a separate call from the per-sample fields.
            const bool disturbed = n >= 1000 && n < 2000;
            four.frequency = two.frequency = disturbed ? c.frequency : 1000.0f;
            four.mode = two.mode = disturbed ? c.mode : 0.0f;
            if (n == 1000 || n == 2000) {
                four.setSampleRate(disturbed ? c.rate : 44100.0f);
                two.setSampleRate(disturbed ? c.rate : 44100.0f);
            }
            const float x = static_cast<float>(std::sin(0.03 * n));
            float l4, r4, l2, r2, cl4, cr4, cl2, cr2;
            four.processSample(&l4, &r4, x, -x);
            two.processSample(&l2, &r2, x, -x);
            cleanFour.processSample(&cl4, &cr4, x, -x);
            cleanTwo.processSample(&cl2, &cr2, x, -x);
            // Every output must stay finite, both during the disturbance and after it.
            ASSERT_TRUE(std::isfinite(l4) && std::isfinite(r4) && std::isfinite(l2) && std::isfinite(r2))
                << n;
            // After more than 3000 samples back on good settings, both filters must be within 1e-4
            // of their undisturbed copies.
            if (n > 5000) {
                EXPECT_NEAR(l4, cl4, 1e-4f) << n;
                EXPECT_NEAR(l2, cl2, 1e-4f) << n;
            }
        }
    }
}

} // namespace
} // namespace TESK
