/*
 * Checks Compressor1 against a closed-form static curve and against its own drawing. The audio
 * tests build the effect from constructor arguments in the order argumentField binds them
 * (inputGain, threshold, slope, attack, release, optional mix). They push constant or sine input
 * through EffectDriver or processSample, then compare the output with staticCurve blended by mix.
 * The envelope test reads the public envelope field directly between runs. The drawing tests
 * install a ScopedRecordingGraphics in a fixture, call draw with a clip rectangle, and inspect the
 * recorded call names and argument text, which numbersOf parses into numbers.
 */
#include "dsp/effects/dynamics/Compressor1.h"

#include "core/geometry/Rect.h"
#include "tests/dsp/blocks/SineFit.h"
#include "tests/dsp/effects/EffectDriver.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace TESK {
namespace {

using test::EffectDriver;
using test::Stereo;

// The static curve the gain computer approximates: threshold * (level / threshold) ^ slope above the
// threshold, the level itself below.
double staticCurve(double level, double threshold, double slope) {
    // Example: level 0.8, threshold 0.2, slope 0.5 gives 0.2 * sqrt(4) = 0.4; slope 0 returns the
    // threshold for any level above it, and slope 1 returns the level itself.
    return level < threshold ? level : threshold * std::pow(level / threshold, slope);
}

TEST(Compressor1, ConstantLevelsReachTheStaticCurve) {
    struct Case {
        float level, threshold, slope;
    };
    const Case cases[] = {
        {1.0f, 0.5f, 0.25f}, // 4:1, one octave over: 0.5 * 2^0.25 = 0.5946
        {0.25f, 0.5f, 0.25f}, {0.8f, 0.2f, 0.5f}, {2.0f, 0.5f, 0.0f}, {0.9f, 0.3f, 1.0f}, {0.6f, 0.1f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "level " << c.level << " threshold " << c.threshold << " slope " << c.slope);
        // Instant envelope: the envelope is the level from the first sample on.
        Compressor1 effect(1.0f, c.threshold, c.slope, 0.0f, 0.0f);
        Stereo audio(64);
        for (size_t i = 0; i < audio.size(); ++i) {
            audio.left[i] = c.level;
            // The right channel gets the negated level, so an exact mirror at the output shows
            // that one gain, independent of sign, is applied to both channels.
            audio.right[i] = -c.level;
        }
        EffectDriver(effect).run(audio);
        const double expected = staticCurve(c.level, c.threshold, c.slope);
        // The tolerance is relative: for the first case, 2e-4 of 0.5946 is about 1.2e-4 absolute.
        EXPECT_NEAR(audio.left.back(), expected, 2e-4 * expected);
        EXPECT_EQ(audio.right.back(), -audio.left.back()) << "one gain for both channels";
        // Exact float equality is asked for only at slope 1, where the gain is expected to be
        // exactly one.
        if (c.slope == 1.0f) {
            EXPECT_EQ(audio.left.back(), c.level) << "slope 1 is exactly unity";
        }
    }
}

TEST(Compressor1, SteadySinesAreReducedByThresholdAndRatio) {
    struct Case {
        float amplitude, inputGain, threshold, slope, mix;
    };
    const Case cases[] = {
        {0.9f, 1.0f, 0.3f, 0.25f, 1.0f}, // 4:1
        {0.2f, 1.0f, 0.3f, 0.25f, 1.0f}, // under the threshold: untouched
        {1.0f, 1.0f, 0.5f, 0.0f, 1.0f},  // limiting to the threshold
        {0.8f, 1.0f, 0.2f, 0.5f, 0.5f},  // half compressed, half unprocessed
        {0.25f, 4.0f, 0.5f, 0.5f, 1.0f}, // inputGain comes first
    };
    // 100 Hz at 44100 Hz repeats every 441 samples, so the 5.0 release lets the envelope sag very
    // little between peaks.
    constexpr double kW = test::kTwoPi * 100.0 / 44100.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "amplitude " << c.amplitude << " threshold " << c.threshold
                                        << " slope " << c.slope << " mix " << c.mix);
        // A peak follower that catches each peak at once and barely falls between them.
        Compressor1 effect(c.inputGain, c.threshold, c.slope, 0.0f, 5.0f, c.mix);
        const double gained = double(c.amplitude) * c.inputGain;
        // Example: the half-mixed case has gained 0.8 and curve 0.2 * sqrt(0.8 / 0.2) = 0.4, so
        // expected = 0.5 * 0.8 + 0.5 * 0.4 = 0.6; the inputGain case raises 0.25 to 1.0 before the
        // curve, giving 0.5 * sqrt(2) = 0.7071.
        const double expected = (1.0 - c.mix) * gained + c.mix * staticCurve(gained, c.threshold, c.slope);
        const double measured = test::sineGain(
            [&](float x) {
                float l, r;
                effect.processSample(&l, &r, c.amplitude * x, c.amplitude * x);
                return double(l);
            },
            kW, 4410, 44100);
        EXPECT_NEAR(measured, expected, 0.005 * expected);
    }
}

TEST(Compressor1, EnvelopeFollowsAttackAndReleaseTimeConstants) {
    // The time constants are counted at 44100 Hz whatever the host's rate.
    for (float rate : {44100.0f, 88200.0f}) {
        SCOPED_TRACE(rate);
        // Threshold 2 is above every input used here; attack 0.01 and release 0.3 at 44100 Hz give
        // the 441 and 13230 sample counts below.
        Compressor1 effect(1.0f, 2.0f, 0.5f, 0.01f, 0.3f);
        effect.setSampleRate(rate);
        effect.reset();
        float l, r;
        const int attackSamples = 441, releaseSamples = 13230;
        // Left 1.0 and right 0.5: the envelope is expected to rise toward 1.0, the larger of the
        // two.
        for (int n = 0; n < attackSamples; ++n) effect.processSample(&l, &r, 1.0f, 0.5f);
        // After one time constant a one-pole follower covers 1 - e^-1, about 0.632 of its step.
        EXPECT_NEAR(effect.envelope, 1.0 - std::exp(-1.0), 1e-4) << "one attack time constant";
        // Nine more time constants leave e^-10, about 4.5e-5 of the gap, inside the 1e-4
        // tolerance.
        for (int n = attackSamples; n < 10 * attackSamples; ++n) effect.processSample(&l, &r, 1.0f, 0.5f);
        const double top = effect.envelope;
        EXPECT_NEAR(top, 1.0, 1e-4);
        // Silence for one release time constant should end at top * e^-1, about 0.368.
        for (int n = 0; n < releaseSamples; ++n) effect.processSample(&l, &r, 0.0f, 0.0f);
        EXPECT_NEAR(effect.envelope, top * std::exp(-1.0), 1e-4) << "one release time constant";
        effect.reset();
        EXPECT_EQ(effect.envelope, 0.0);
    }
}

TEST(Compressor1, ZeroAndNegativeThresholdsStayFinite) {
    struct Case {
        float threshold, level, mix;
        double expected;
    };
    // In the last case the compressed branch gives 0, so only the dry half remains: (1 - 0.5) *
    // 0.5 = 0.25.
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, 0.0},   // silence passes instead of 0 / 0
        {0.0f, 0.5f, 1.0f, 0.0},   // everything else is compressed towards nothing
        {-0.0f, 0.5f, 1.0f, 0.0},  //
        {-0.5f, 0.5f, 1.0f, 0.0},  // a negative threshold silences the compressed branch
        {-0.5f, 0.5f, 0.5f, 0.25}, // leaving the unprocessed half
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << " level " << c.level);
        Compressor1 effect(1.0f, c.threshold, 0.5f, 0.0f, 0.0f, c.mix);
        Stereo audio(32);
        for (size_t i = 0; i < audio.size(); ++i) audio.left[i] = audio.right[i] = c.level;
        EffectDriver(effect).run(audio);
        // Every sample must be finite, not just the settled last one.
        for (float v : audio.left) ASSERT_TRUE(std::isfinite(v));
        EXPECT_NEAR(audio.left.back(), c.expected, 1e-12);
    }
    // (1 / 1e-30)^1e6 lies far beyond the float and double range; the test asks only that the
    // output stay finite.
    Compressor1 expander(1.0f, 1e-30f, 1e6f, 0.0f, 0.0f);
    float l, r;
    expander.processSample(&l, &r, 1.0f, 1.0f);
    EXPECT_TRUE(std::isfinite(l)) << "an absurd expansion stops at a finite gain";
}

TEST(Compressor1, TransparentOnlyAtMixZeroAndBindsItsArguments) {
    Compressor1 effect;
    EXPECT_STREQ(effect.displayName.getText(), "Compressor 1");
    EXPECT_FALSE(effect.isTransparent());
    effect.mix = 0.0f;
    EXPECT_TRUE(effect.isTransparent());
    EXPECT_EQ(effect.argumentCount(), 6);
    // Five arguments are required and a sixth, mix, is optional, hence six bound fields.
    EXPECT_EQ(Compressor1::kRequiredArgumentCount, 5);
    float* expected[] = {&effect.inputGain, &effect.threshold, &effect.slope, &effect.attack,
                         &effect.release,   &effect.mix,       nullptr};
    // k = 6 is one past argumentCount and must give nullptr.
    for (int k = 0; k < 7; ++k) EXPECT_EQ(effect.argumentField(k), expected[k]);
    Compressor1 fiveArguments(2.0f, 0.1f, 0.5f, 0.02f, 0.4f);
    EXPECT_EQ(fiveArguments.mix, 1.0f) << "without a 6th argument mix stays 1";
    EXPECT_EQ(fiveArguments.release, 0.4f);
}

// The numbers of a recorded call's argument text, after `skip` leading words.
std::vector<float> numbersOf(const std::string& args, int skip = 0) {
    std::istringstream in(args);
    std::string word;
    std::vector<float> values;
    // std::stof throws on a word that is not a number, so skip must cover every leading
    // non-numeric word of the call's text.
    for (int i = 0; in >> word; ++i)
        if (i >= skip) values.push_back(std::stof(word));
    return values;
}

class Compressor1Drawing : public testing::Test {
protected:
    ScopedRecordingGraphics graphics;
    Compressor1 effect;
    // The display is 100 by 60 pixels at (10, 20); the fillRect check below shows it recorded as
    // position and size.
    void SetUp() override { effect.rect = Rect(10.0f, 20.0f, 110.0f, 80.0f); }
    // Returns the single recorded call with this name, adding a failure if there are none or
    // several.
    const RecordingGraphics::Call& only(const std::string& name) {
        const RecordingGraphics::Call* found = nullptr;
        for (const auto& call : graphics->calls)
            if (call.name == name) {
                EXPECT_EQ(found, nullptr) << "one " << name;
                found = &call;
            }
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
};

TEST_F(Compressor1Drawing, DrawsBackgroundGridLabelsCurveAndEnvelope) {
    // The value 0.5 appears in the Env label text as 0.500.
    effect.envelope = 0.5;
    effect.draw(&effect, Rect(0.0f, 0.0f, 500.0f, 500.0f));

    std::vector<std::string> expectedNames = {"fillRect"};
    // A grid line every 10 dB from 0 to -60 gives seven steps with two lines each and two labels
    // for every step except -60; with the background, curve and Env label that makes 29 calls.
    for (int k = 0; k >= -60; k -= 10) {
        expectedNames.insert(expectedNames.end(), {"drawLine", "drawLine"});
        if (k != -60) expectedNames.insert(expectedNames.end(), {"drawText", "drawText"});
    }
    expectedNames.insert(expectedNames.end(), {"drawPolyline", "drawText"});
    ASSERT_EQ(graphics->names(), expectedNames);

    const auto lines = graphics->lines();
    EXPECT_EQ(lines[0], "fillRect 10 20 100 60 0 0 0 100");
    EXPECT_EQ(lines[1], "drawLine 1 0 10 20 110 20 255 255 255 50");
    EXPECT_EQ(lines[2], "drawLine 1 0 10 20 10 80 255 255 255 50");
    EXPECT_EQ(lines[3], "drawText SmallFont 0 10 20 255 255 255 255 0 1 0 0");
    EXPECT_EQ(lines[4], "drawText SmallFont 0 110 70 255 255 255 255 0 1 2 0");
    // -10 dB sits 10 pixels below the top: 60 pixels for 60 dB is one pixel per dB vertically.
    EXPECT_EQ(lines[5], "drawLine 1 0 10 30 110 30 255 255 255 50");
    EXPECT_EQ(lines[7], "drawText SmallFont -10 10 30 255 255 255 255 0 1 0 0");
    // Horizontally, 100 pixels span 60 dB, so -10 dB lands at 110 - 10 * 100 / 60 = 93.3333.
    EXPECT_EQ(lines[8], "drawText SmallFont -10 93.3333 70 255 255 255 255 0 1 2 0");
    EXPECT_EQ(lines.back(), "drawText SmallFont Env: 0.500 25 25 255 0 0 255 0 1 0 0");
    // Every call except the curve keeps the clip passed to draw; only the curve's clip is narrowed
    // to the display.
    for (const auto& call : graphics->calls)
        if (call.name != "drawPolyline") {
            EXPECT_EQ(call.clip.right, 500.0f) << call.name;
        }

    // Without compression the curve is the diagonal from -60 dB (bottom left) to 0 dB (top right).
    const auto& curve = only("drawPolyline");
    const std::vector<float> values = numbersOf(curve.args);
    // 100 points, one per pixel column, followed by the six trailing values checked below.
    ASSERT_EQ(values.size(), 2u * 100 + 6);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(values[2 * i], 10.0f + i);
        // y runs from 80 (bottom, -60 dB) to 20 (top, 0 dB) over 99 steps; for example, i = 33
        // gives 80 - 20 = 60.
        EXPECT_NEAR(values[2 * i + 1], 80.0 - 60.0 * i / 99.0, 0.05) << i;
    }
    EXPECT_EQ(std::vector<float>(values.end() - 6, values.end()),
              (std::vector<float>{0.0f, 255.0f, 0.0f, 255.0f, 3.0f, 1.0f}));
    EXPECT_EQ(curve.clip.left, 10.0f);
    EXPECT_EQ(curve.clip.top, 20.0f);
    EXPECT_EQ(curve.clip.right, 110.0f);
    EXPECT_EQ(curve.clip.bottom, 80.0f);
}

TEST_F(Compressor1Drawing, CurveFlattensAboveTheThresholdWhenLimiting) {
    effect.threshold = 0.1f; // -20 dB
    effect.slope = 0.0f;
    effect.draw(&effect, Rect(50.0f, 0.0f, 70.0f, 500.0f));
    const auto& curve = only("drawPolyline");
    const std::vector<float> values = numbersOf(curve.args);
    for (int i = 0; i < 100; ++i) {
        const double levelDb = -60.0 * (1.0 - i / 99.0);
        // Example: i = 33 is -40 dB, below the threshold, so y = 20 + 40 = 60; at i = 80, about
        // -11.5 dB, limiting holds the output at -20 dB and y = 40.
        const double expectedY = levelDb < -20.0 ? 20.0 - levelDb : 40.0; // 1 pixel per dB down from the top
        EXPECT_NEAR(values[2 * i + 1], expectedY, 0.05) << i;
    }
    // The clip's sides move inward to the display where it is inside.
    EXPECT_EQ(curve.clip.left, 50.0f);
    EXPECT_EQ(curve.clip.top, 20.0f);
    EXPECT_EQ(curve.clip.right, 70.0f);
    EXPECT_EQ(curve.clip.bottom, 80.0f);
}

TEST_F(Compressor1Drawing, DegenerateDisplays) {
    // This clip misses the display: left max(200, 10) = 200 exceeds right min(300, 110) = 110, and
    // top 200 exceeds bottom 80, so every side is expected to collapse to 200.
    effect.draw(&effect, Rect(200.0f, 200.0f, 300.0f, 300.0f));
    const auto& missed = only("drawPolyline");
    EXPECT_EQ(missed.clip.left, 200.0f);
    EXPECT_EQ(missed.clip.right, 200.0f) << "crossed sides meet";
    EXPECT_EQ(missed.clip.top, 200.0f);
    EXPECT_EQ(missed.clip.bottom, 200.0f);

    graphics->clear();
    effect.rect = Rect(10.0f, 20.0f, 10.0f, 80.0f);
    effect.draw(&effect, Rect(0.0f, 0.0f, 500.0f, 500.0f));
    EXPECT_TRUE(graphics->calls.empty()) << "no width, nothing drawn";

    // At one pixel wide the curve is a single x, y pair plus the six trailing values, and its y
    // must be finite.
    effect.rect = Rect(10.0f, 20.0f, 11.0f, 80.0f);
    effect.draw(&effect, Rect(0.0f, 0.0f, 500.0f, 500.0f));
    const std::vector<float> single = numbersOf(only("drawPolyline").args);
    ASSERT_EQ(single.size(), 2u + 6);
    EXPECT_TRUE(std::isfinite(single[1])) << "a one-pixel display shows one finite point";

    graphics->clear();
    // A NaN side is treated like no width, so nothing is drawn.
    effect.rect = Rect(10.0f, 20.0f, std::nanf(""), 80.0f);
    effect.draw(&effect, Rect(0.0f, 0.0f, 500.0f, 500.0f));
    EXPECT_TRUE(graphics->calls.empty());
}

} // namespace
} // namespace TESK
