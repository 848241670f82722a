/*
 * Tests the fourth-order Linkwitz-Riley crossover effect by running it through EffectDriver and
 * comparing measured responses with the analytic ones from FilterReference. The tests cover the
 * band magnitudes and their flat sum, and clamping of the frequency field with write-back into the
 * designed crossover. They also check that mode rounds toward a low or high design without
 * clearing the filter histories, that silence passes exactly, and that non-finite parameters or
 * input never reach outputs or histories. Each test builds its own effect. The EffectDriver
 * callback receives the sample index and writes fields before processing, as a binding would.
 */
#include "dsp/effects/LinkwitzRileyEffect4.h"

#include "tests/dsp/blocks/FilterReference.h"
#include "tests/dsp/effects/EffectDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace TESK {
namespace {

using test::EffectDriver;
using test::kPi;
using test::Stereo;

// Widens to double so that the band sum and responseOf run without float rounding.
std::vector<double> toDouble(const std::vector<float>& v) {
    return std::vector<double>(v.begin(), v.end());
}

// A script with "LinkwitzRiley4(0, 1000)" on one path and "LinkwitzRiley4(1, 1000)" on a parallel path:
// each band follows the squared-Butterworth response, is 6 dB down at the crossover, and the summed paths
// have unit magnitude everywhere.
TEST(LinkwitzRileyEffect4, CrossoverBandsSumFlat) {
    for (float rate : {44100.0f, 48000.0f}) {
        SCOPED_TRACE(rate);
        // Mode 0 designs the low-pass band and mode 1 the high-pass band, both at the same 1000 Hz
        // crossover.
        LinkwitzRileyEffect4 low(0.0f, 1000.0f), high(1.0f, 1000.0f);
        // 32768 samples leave the response long enough for its truncated tail to fall below the
        // 1e-5 tolerances.
        Stereo lowPath = test::impulse(32768), highPath = test::impulse(32768);
        EffectDriver lowDriver(low, rate), highDriver(high, rate);
        lowDriver.run(lowPath);
        highDriver.run(highPath);
        // The high band is read from the right channel, so the second channel's filter is checked
        // as well as the left.
        const std::vector<double> l = toDouble(lowPath.left), h = toDouble(highPath.right);
        std::vector<double> sum(l.size());
        for (size_t i = 0; i < sum.size(); ++i) sum[i] = l[i] + h[i];

        // This is the crossover in radians per sample, about 0.1309 at 48000 Hz. -6.0206 dB is
        // 20·log10(0.5): each LR4 band has half amplitude there.
        const double wc = 2.0 * kPi * 1000.0 / rate;
        EXPECT_NEAR(test::toDb(std::abs(test::responseOf(l, wc))), -6.0206, 0.01);
        EXPECT_NEAR(test::toDb(std::abs(test::responseOf(h, wc))), -6.0206, 0.01);
        for (double f : {20.0, 100.0, 500.0, 900.0, 1000.0, 1100.0, 2000.0, 5000.0, 12000.0, 20000.0}) {
            const double w = 2.0 * kPi * f / rate;
            // The two bands stay in phase, so their sum is an allpass with magnitude 1 at every
            // frequency.
            EXPECT_NEAR(std::abs(test::responseOf(sum, w)), 1.0, 1e-4) << f;
            EXPECT_NEAR(std::abs(test::responseOf(l, w)),
                        std::abs(test::linkwitzRiley4Response(true, 1000.0, rate, w)), 1e-5)
                << f;
            EXPECT_NEAR(std::abs(test::responseOf(h, w)),
                        std::abs(test::linkwitzRiley4Response(false, 1000.0, rate, w)), 1e-5)
                << f;
        }
    }
}

TEST(LinkwitzRileyEffect4, FrequencyIsClampedAndWrittenBack) {
    struct Case {
        float rate, asked, used;
    };
    // The clamp keeps the frequency between 10 Hz and half the rate minus 10 Hz. For example,
    // 44100 / 2 - 10 = 22040 and 48000 / 2 - 10 = 23990. Minus infinity lands on the lower bound.
    const Case cases[] = {
        {44100.0f, 5.0f, 10.0f},
        {44100.0f, 30000.0f, 22040.0f},
        {48000.0f, 30000.0f, 23990.0f},
        {48000.0f, 1000.0f, 1000.0f},
        {48000.0f, -std::numeric_limits<float>::infinity(), 10.0f},
    };
    for (const Case& c : cases) {
        LinkwitzRileyEffect4 effect;
        EffectDriver driver(effect, c.rate, [&](int64_t) { effect.frequency = c.asked; });
        Stereo audio = test::noise(8, 1);
        driver.run(audio);
        // The clamped value is written back into the field itself, not only used internally.
        EXPECT_EQ(effect.frequency, c.used) << c.asked << " at " << c.rate;
        // The designed frequency and rate show that the coefficients were rebuilt with the clamped
        // value at the driver's rate.
        EXPECT_EQ(effect.crossover.designedFrequency, c.used);
        EXPECT_EQ(effect.crossover.designedRate, c.rate);
    }
    LinkwitzRileyEffect4 effect;
    // A default-constructed effect starts at the 10 Hz lower bound.
    EXPECT_EQ(effect.frequency, 10.0f);
    EXPECT_EQ(effect.argumentCount(), 2);
    EXPECT_EQ(effect.argumentField(0), &effect.mode);
    EXPECT_EQ(effect.argumentField(1), &effect.frequency);
    EXPECT_EQ(effect.argumentField(2), nullptr);
    EXPECT_FALSE(effect.isTransparent());
    EXPECT_STREQ(effect.displayName.getText(), "LinkwitzRileyEffect4");
}

// After a long constant input the low-pass passes it and the high-pass removes it.
double settledDcGain(float mode) {
    LinkwitzRileyEffect4 effect(mode, 1000.0f);
    EffectDriver driver(effect);
    Stereo audio(4000);
    std::fill(audio.left.begin(), audio.left.end(), 1.0f);
    std::fill(audio.right.begin(), audio.right.end(), 1.0f);
    driver.run(audio);
    return audio.left.back();
}

TEST(LinkwitzRileyEffect4, ModeRoundsAndChangesWithoutClearingHistories) {
    // The design follows int(mode + 0.5), and any nonzero result selects the high-pass. 0.49 gives
    // int(0.99) = 0 (low-pass), 0.5 gives 1 (high-pass), -1.6 gives int(-1.1) = -1 (high-pass) and
    // 7 gives 7 (high-pass).
    EXPECT_NEAR(settledDcGain(0.0f), 1.0, 1e-6);
    EXPECT_NEAR(settledDcGain(0.49f), 1.0, 1e-6);
    EXPECT_NEAR(settledDcGain(0.5f), 0.0, 1e-6);
    EXPECT_NEAR(settledDcGain(-0.51f), 1.0, 1e-6) << "int(-0.01) is 0";
    EXPECT_NEAR(settledDcGain(-1.6f), 0.0, 1e-6);
    EXPECT_NEAR(settledDcGain(7.0f), 0.0, 1e-6);

    LinkwitzRileyEffect4 effect(0.0f, 1000.0f);
    EffectDriver driver(effect);
    Stereo audio = test::noise(100, 3);
    driver.run(audio);
    // A nonzero history after 100 noise samples makes the later check meaningful: a cleared
    // history would also read as zero.
    const double remembered = effect.crossover.inputHistory[0][0];
    ASSERT_NE(remembered, 0.0);
    effect.mode = 1.0f;
    float l, r;
    effect.processSample(&l, &r, 0.0f, 0.0f);
    // The sign of the first feed-forward coefficient shows which design is loaded.
    EXPECT_LT(effect.crossover.feedForward[1], 0.0) << "high-pass from the next sample";
    // One sample later the remembered value has shifted one slot along instead of being zeroed by
    // the mode change.
    EXPECT_EQ(effect.crossover.inputHistory[1][0], remembered) << "histories kept";

    // Only reset clears the histories. Every checked slot must be exactly zero afterwards.
    effect.reset();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(effect.crossover.inputHistory[i][0], 0.0);
        EXPECT_EQ(effect.crossover.outputHistory[i][1], 0.0);
    }
}

TEST(LinkwitzRileyEffect4, NoOffsetSoSilenceStaysExactlySilent) {
    LinkwitzRileyEffect4 effect(0.0f, 200.0f);
    EffectDriver driver(effect);
    Stereo audio(512);
    driver.run(audio);
    // The output must stay bit-exact zero, so the filter may not add any constant to the signal.
    for (float v : audio.left) ASSERT_EQ(v, 0.0f);
}

TEST(LinkwitzRileyEffect4, NonFiniteValuesNeverPoisonTheHistories) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    LinkwitzRileyEffect4 effect(0.0f, 1000.0f);
    // Frequency is NaN for samples 100 to 199 and mode is NaN for 300 to 399. The input gets an
    // infinity at 600.
    EffectDriver driver(effect, 44100.0f, [&](int64_t n) {
        effect.frequency = (n >= 100 && n < 200) ? nan : 1000.0f;
        effect.mode = (n >= 300 && n < 400) ? nan : 0.0f;
    });
    Stereo audio = test::noise(1000, 12);
    audio.left[600] = std::numeric_limits<float>::infinity();
    driver.run(audio);
    for (size_t i = 0; i < audio.size(); ++i)
        ASSERT_TRUE(std::isfinite(audio.left[i]) && std::isfinite(audio.right[i])) << i;
    // Once the NaN window ends, the crossover is designed again at 1000 Hz.
    EXPECT_EQ(effect.crossover.designedFrequency, 1000.0f);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(effect.crossover.outputHistory[i][0]));
}

} // namespace
} // namespace TESK
