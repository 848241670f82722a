/*
 * Tests AllpassEffect1, a stereo delay-line allpass (g + z^-D) / (1 + g·z^-D) whose delay in
 * seconds is read from a ring buffer with a four-point cubic. Impulse responses come from
 * DiffusionTestSupport through processSample. They check the impulse timing at zero gain, unit
 * energy and flat magnitude for several gains, and the fractional-delay response against the cubic
 * read inside the loop. Further tests cover identity at gain 1, clamping of long delays to the
 * ring length, clearing by reset and the order of the argument fields.
 */
#include "dsp/effects/diffusion/AllpassEffect1.h"

#include "tests/dsp/blocks/FilterReference.h"
#include "tests/dsp/effects/diffusion/DiffusionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace TESK {
namespace {

TEST(AllpassEffect1, AtGainZeroTheImpulseReturnsOneSampleAfterTheDelay) {
    struct Case {
        float delay; // seconds
        float hostRate;
        size_t expected; // D + 1 samples, D = 44100 * delay at every host rate
    };
    // The delay in samples ignores the host rate: 0.1 s gives 4410 even at 96000 Hz, so the peak
    // is at 4411. A zero delay peaks at 2, as if D were 1.
    const Case cases[] = {{0.0f, 44100, 2}, {0.01f, 44100, 442}, {0.01f, 48000, 442}, {0.1f, 96000, 4411}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.delay << " s at " << c.hostRate << " Hz");
        AllpassEffect1 effect(0.0f, c.delay);
        effect.setSampleRate(c.hostRate);
        effect.reset();
        const test::StereoResponse h = test::impulseResponse(effect, c.expected + 50);
        EXPECT_EQ(test::peakIndex(h.left), c.expected);
        EXPECT_NEAR(h.left[c.expected], 1.0f, 1e-4f);
        // With g = 0 the effect is a pure delay, so all the energy sits in the one tap.
        EXPECT_NEAR(test::energy(h.left), 1.0, 1e-4);
        EXPECT_EQ(h.left, h.right);
    }
}

TEST(AllpassEffect1, ImpulseResponseHasUnitEnergyAndAFlatMagnitude) {
    for (const float gain : {0.5f, -0.7f, 0.9f}) {
        SCOPED_TRACE(::testing::Message() << "gain " << gain);
        AllpassEffect1 effect(gain, 0.01f); // 441 whole samples
        // 65536 samples let the tail decay. With g = 0.9 and 441 samples per loop, 0.9^148 is
        // about 1.6e-7.
        const test::StereoResponse h = test::impulseResponse(effect, 1 << 16);
        EXPECT_NEAR(test::energy(h.left), 1.0, 1e-4);
        EXPECT_LT(test::magnitudeRange(h.left).spreadDb(), 0.01);
        // The first tap is the allpass coefficient itself.
        EXPECT_NEAR(h.left[0], gain, 1e-6f);
    }
}

TEST(AllpassEffect1, FractionalDelaysFollowTheLoopOfTheCubicRead) {
    // With the 4-point Catmull-Rom read I(z) inside the loop the response is (g + I) / (1 + g I): flat for
    // whole delays, dipping towards the top for fractional ones.
    const float g = 0.6f;
    const float delay = 0.0052f;
    AllpassEffect1 effect(g, delay);
    const test::StereoResponse h = test::impulseResponse(effect, 1 << 15);

    const float d = 44100.0f * delay; // 229.32 samples behind the previous write
    const int whole = static_cast<int>(d);
    // f is the complement of the fractional part: d = 229.32 gives whole = 229 and f = 0.68.
    const double f = 1.0 - (d - whole);
    // Taps at delays whole + 3 .. whole (relative to the current sample) with the cubic's weights.
    const double weights[4] = {-f / 2 + f * f - f * f * f / 2, 1 - 2.5 * f * f + 1.5 * f * f * f,
                               f / 2 + 2 * f * f - 1.5 * f * f * f, -0.5 * f * f + 0.5 * f * f * f};
    std::vector<double> measured(h.left.begin(), h.left.end());
    for (const double w : {0.05, 0.4, 1.0, 1.8, 2.6, 3.0}) {
        std::complex<double> read = 0.0;
        for (int k = 0; k < 4; ++k) read += weights[k] * std::polar(1.0, -w * (whole + 3 - k));
        // The magnitude is the allpass formula with the interpolated read in place of a pure
        // delay, and it must match within 0.05 dB.
        const double expected =
            std::abs((static_cast<double>(g) + read) / (1.0 + static_cast<double>(g) * read));
        EXPECT_NEAR(test::toDb(std::abs(test::responseOf(measured, w))), test::toDb(expected), 0.05) << w;
    }
}

TEST(AllpassEffect1, GainOneGivesTheInputBack) {
    // With g = 1 the response (1 + I) / (1 + I) is 1, so every sample returns unchanged whatever
    // the delay.
    AllpassEffect1 effect(1.0f, 0.003f);
    const std::vector<float> in = test::noiseSignal(4000, 7);
    for (size_t i = 0; i < in.size(); ++i) {
        float l = in[i], r = -in[i];
        effect.processSample(&l, &r, l, r);
        ASSERT_NEAR(l, in[i], 1e-5f) << i;
        ASSERT_NEAR(r, -in[i], 1e-5f) << i;
    }
}

TEST(AllpassEffect1, DelaysBeyondTheRingAreHeldAtItsLength) {
    // 10 s would be 441000 samples, far beyond the 16384-sample ring, so the delay is held at the
    // ring size minus two.
    AllpassEffect1 effect(0.0f, 10.0f);
    ASSERT_EQ(effect.allpassL.line.size, 16384u);
    const test::StereoResponse h = test::impulseResponse(effect, 16400);
    EXPECT_EQ(test::peakIndex(h.left), 16383u); // 16382 + 1
}

TEST(AllpassEffect1, ResetSilencesTheRings) {
    AllpassEffect1 effect(0.7f, 0.01f);
    // The rings are filled with a decaying g = 0.7 response first, so any content that reset fails
    // to clear would show up within the next 2000 samples.
    test::impulseResponse(effect, 300);
    effect.reset();
    for (int i = 0; i < 2000; ++i) {
        float l = 0.0f, r = 0.0f;
        effect.processSample(&l, &r, l, r);
        ASSERT_EQ(l, 0.0f);
        ASSERT_EQ(r, 0.0f);
    }
}

// Field 0 is the gain and field 1 is the delay. Indexes past the last argument return null.
TEST(AllpassEffect1, ArgumentsReachGainThenDelay) {
    AllpassEffect1 effect;
    EXPECT_EQ(effect.argumentCount(), 2);
    EXPECT_EQ(effect.argumentField(0), &effect.allpassGain);
    EXPECT_EQ(effect.argumentField(1), &effect.allpassDelay);
    EXPECT_EQ(effect.argumentField(2), nullptr);
    EXPECT_FALSE(effect.isTransparent());
    EXPECT_EQ(effect.displayName, TextHolder("AllpassEffect1"));
}

} // namespace
} // namespace TESK
