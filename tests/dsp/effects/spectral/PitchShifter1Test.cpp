#include "dsp/effects/spectral/PitchShifter1.h"

#include "tests/dsp/effects/EffectDriver.h"
#include "tests/dsp/effects/spectral/SpectralPeak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace TESK {
namespace {

constexpr double kRate = 44100;
constexpr double kPi = 3.141592653589793;

std::unique_ptr<PitchShifter1> make(float ratio, float grainTime, float windowShape = 0.0f) {
    auto e = std::make_unique<PitchShifter1>();
    e->setSampleRate(static_cast<float>(kRate));
    e->ratio = ratio;
    e->grainTime = grainTime;
    e->windowShape = windowShape;
    e->reset();
    return e;
}

// Left output of a sine run through the effect; the first `skip` samples are dropped.
std::vector<float> shiftedSine(PitchShifter1& e, double frequency, int skip, int keep) {
    std::vector<float> out;
    for (int n = 0; n < skip + keep; ++n) {
        float l = static_cast<float>(0.5 * std::sin(2 * kPi * frequency * n / kRate)), r = l;
        e.processSample(&l, &r, l, r);
        if (n >= skip) out.push_back(l);
    }
    return out;
}

TEST(PitchShifter1, MovesASinesPeakByTheRatio) {
    struct Case {
        float ratio, grainTime;
        double input, expected; // Hz
    };
    // The two taps lie half a sweep apart; these grain times keep them in phase at the shifted frequency (at
    // half a period apart they cancel where the windows cross, and the peak splits into sidebands
    // 1 / grainTime away).
    const Case cases[] = {
        {2.0f, 0.05f, 440, 880},  {0.5f, 0.1f, 440, 220}, {1.5f, 0.1f, 440, 660},
        {0.75f, 0.2f, 1000, 750}, {2.0f, 0.5f, 300, 600}, // lines grown to 0.55 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ratio) + " x " + std::to_string(c.input) + " Hz");
        auto e = make(c.ratio, c.grainTime);
        // Past the first sweep, so that both taps read signal.
        const int settle = static_cast<int>(std::max(0.2, 1.2 * c.grainTime) * kRate);
        const std::vector<float> out = shiftedSine(*e, c.input, settle, 16384);
        const double peak = test::peakFrequency(out, kRate, 100, 2000, 4);
        EXPECT_NEAR(peak, c.expected, 2.0);
        // The input's own frequency is gone, not merely outweighed.
        EXPECT_GT(test::windowedMagnitude(out, c.expected, kRate),
                  5 * test::windowedMagnitude(out, c.input, kRate));
    }
}

// A ratio of exactly 1, or one that cannot shift (0, negative, NaN), or no grain time: the input passes
// bit for bit, the diffuser idle; a ratio a hair from 1 runs the whole chain.
TEST(PitchShifter1, PassesTheInputUnchangedWhenItCannotShift) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float ratio, grainTime;
    };
    for (const Case& c : {Case{1.0f, 0.05f}, Case{0.0f, 0.05f}, Case{-2.0f, 0.05f}, Case{nan, 0.05f},
                          Case{2.0f, 0.0f}, Case{2.0f, nan}}) {
        SCOPED_TRACE(std::to_string(c.ratio) + " " + std::to_string(c.grainTime));
        auto e = make(c.ratio, c.grainTime);
        test::Stereo audio = test::noise(3000, 5);
        const test::Stereo dry = audio;
        test::EffectDriver driver(*e, static_cast<float>(kRate));
        driver.run(audio);
        EXPECT_EQ(audio.left, dry.left);
        EXPECT_EQ(audio.right, dry.right);
    }
    auto e = make(1.0001f, 0.05f);
    test::Stereo audio = test::noise(3000, 5);
    const test::Stereo dry = audio;
    test::EffectDriver(*e, static_cast<float>(kRate)).run(audio);
    EXPECT_NE(audio.left, dry.left);
}

// The two windows are mirror images, so their weights add up to 1 at every point of the sweep whatever
// their shape: a constant comes out at its level. (The diffuser is set to pass its input dry.)
TEST(PitchShifter1, WindowsAddUpToOne) {
    for (float shape : {0.0f, 1.0f, 4.0f}) {
        SCOPED_TRACE(shape);
        auto e = make(1.5f, 0.02f, shape);
        e->diffuser.mix = 0.0f;
        for (int n = 0; n < 20000; ++n) {
            float l = 0.25f, r = 0.25f;
            e->processSample(&l, &r, l, r);
            if (n >= 2000) {
                ASSERT_NEAR(l, 0.25, 1e-5) << n;
            }
        }
    }
}

// The own lines hold the longest sweep (8 s, where longer ones are held) from the start and at every rate;
// a sweep of any length then plays on the same rings.
TEST(PitchShifter1, LinesHoldTheLongestSweepFromTheStart) {
    for (const float rate : {44100.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        PitchShifter1 e;
        e.setSampleRate(rate);
        for (EfficientDelayLine* line : {e.lineL, e.lineR}) EXPECT_GT(line->size, 8.0 * rate + 3);
        const float* ringL = e.lineL->buffer.get();
        e.ratio = 3.0f;
        for (const float grainTime : {1.0f, 4.0f, 1e30f}) {
            e.grainTime = grainTime;
            float l = 0.1f, r = 0.1f;
            for (int n = 0; n < 100; ++n) e.processSample(&l, &r, l, r);
        }
        EXPECT_EQ(e.lineL->buffer.get(), ringL);
    }
}

// A slowly swept ratio plays without dropouts: noise in, and no stretch of 1 ms whose level falls 60 dB
// below the input's once the first sweep has filled the taps.
TEST(PitchShifter1, ASweptRatioPlaysWithoutGaps) {
    struct Case {
        double rate;
        float grainTime;
    };
    for (const Case c : {Case{44100, 1.0f}, Case{96000, 1.0f}, Case{44100, 0.3f}}) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, grain " << c.grainTime << " s");
        PitchShifter1 e;
        e.setSampleRate(static_cast<float>(c.rate));
        e.grainTime = c.grainTime;
        e.reset();
        const auto length = static_cast<size_t>(3 * c.rate);
        test::Stereo audio = test::noise(length, 17);
        double inputPower = 0;
        for (float x : audio.left) inputPower += static_cast<double>(x) * x;
        inputPower /= static_cast<double>(length);
        test::EffectDriver driver(e, static_cast<float>(c.rate), [&](int64_t n) {
            e.ratio = static_cast<float>(0.5 + 1.5 * static_cast<double>(n) / static_cast<double>(length));
        });
        driver.run(audio);

        const auto window = static_cast<size_t>(c.rate / 1000);
        const auto from = static_cast<size_t>((0.5 * c.grainTime + 0.1) * c.rate);
        double sum = 0;
        for (size_t i = from - window; i < from; ++i)
            sum += static_cast<double>(audio.left[i]) * audio.left[i];
        double quietest = 1e9;
        size_t quietestAt = 0;
        for (size_t i = from; i < length; ++i) {
            sum += static_cast<double>(audio.left[i]) * audio.left[i] -
                   static_cast<double>(audio.left[i - window]) * audio.left[i - window];
            const double level = sum / static_cast<double>(window) / inputPower;
            if (level < quietest) quietest = level, quietestAt = i;
        }
        EXPECT_GT(10 * std::log10(quietest), -60.0) << "1 ms ending at sample " << quietestAt;
    }
}

// On an owner's lines the shifter reads only: the owner writes them, and reset leaves them alone.
TEST(PitchShifter1, ReadsAnOwnersLinesWithoutTouchingThem) {
    EfficientDelayLine left, right;
    for (EfficientDelayLine* line : {&left, &right}) {
        line->modulationHeadroom = 1.0f;
        line->resize();
        line->fill(0.5f);
    }
    PitchShifter1 voice(&left, &right);
    voice.setSampleRate(static_cast<float>(kRate));
    EXPECT_FALSE(voice.ownsLines);
    voice.ratio = 1.2f;
    voice.grainTime = 0.1f;
    voice.diffuser.mix = 0.0f; // the shifted signal comes out dry
    float l = 0, r = 0;
    for (int n = 0; n < 2000; ++n) voice.processSample(&l, &r, 0.0f, 0.0f);
    EXPECT_EQ(left.writeIndex, 0u);
    EXPECT_NEAR(l, 0.5f, 1e-5); // it heard the owner's constant, not the zeros it was given
    voice.reset();
    EXPECT_EQ(left.buffer[17], 0.5f);

    PitchShifter1 half(&left, nullptr); // one line alone is taken as none given
    EXPECT_TRUE(half.ownsLines);
    EXPECT_NE(half.lineL, &left);
}

} // namespace
} // namespace TESK
