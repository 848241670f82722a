/*
 * Tests Bitcrusher2, which runs an anti-alias low-pass and a resonant band-pass, then a sample
 * hold with a ramp, then truncation to a grid. The tests cover the grid from crush, the hold count
 * from downsample, the filter responses, the 64 sample parameter refresh and reset. They also
 * check that the mono path matches the stereo path and that non-finite input never sticks in the
 * effect's state. Most tests feed samples through EffectDriver at 44100 Hz unless a rate is given.
 */
#include "dsp/effects/Bitcrusher2.h"

#include "tests/dsp/blocks/FilterReference.h"
#include "tests/dsp/blocks/SineFit.h"
#include "tests/dsp/effects/EffectDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace TESK {
namespace {

using test::EffectDriver;
using test::Stereo;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Levels are 2 to the power round(20 * (1 - crush^0.25)). For crush 0.0625 the fourth root is 0.5,
// so 10 bits and 1024 levels.
TEST(Bitcrusher2, CrushSetsTheGridFromTheFourthRoot) {
    for (float crush : {0.001f, 0.01f, 0.0625f, 0.1f, 0.3f, 0.5f, 0.8f, 1.0f}) {
        const double bits = std::round(20.0 * (1.0 - std::pow(static_cast<double>(crush), 0.25)));
        EXPECT_EQ(Bitcrusher2::levelsFor(crush), static_cast<float>(std::ldexp(1.0, static_cast<int>(bits))))
            << crush;
    }
    // Zero, NaN and negative crush all give the full 20 bits.
    EXPECT_EQ(Bitcrusher2::levelsFor(0.0f), 1048576.0f);
    EXPECT_EQ(Bitcrusher2::levelsFor(kNaN), 1048576.0f);
    EXPECT_EQ(Bitcrusher2::levelsFor(-3.0f), 1048576.0f);
    EXPECT_EQ(Bitcrusher2::levelsFor(7.0f), 1.0f) << "clamped to one level, not a negative bit count";
    EXPECT_EQ(Bitcrusher2::levelsFor(kInf), 1.0f);
}

TEST(Bitcrusher2, OutputLiesOnTheGridTruncatedTowardsZero) {
    Bitcrusher2 effect(0.0625f, 1.0f, 0.0f);
    Stereo audio = test::noise(4096, 17, 0.9f);
    const Stereo dry = audio;
    EffectDriver driver(effect);
    driver.run(audio);
    ASSERT_EQ(effect.levels, 1024.0f);
    for (size_t i = 0; i < audio.size(); ++i) {
        for (auto [in, out] :
             {std::pair{dry.left[i], audio.left[i]}, std::pair{dry.right[i], audio.right[i]}}) {
            // A value on the 2^10 grid times 1024 is a whole number.
            const double steps = static_cast<double>(out) * 1024.0;
            ASSERT_EQ(steps, std::floor(steps)) << i << ": on the 2^10 grid";
            ASSERT_LE(std::fabs(out), std::fabs(in)) << i << ": towards zero";
            ASSERT_LT(std::fabs(in - out), 1.0f / 1024.0f) << i;
            ASSERT_TRUE(out == 0.0f || (out > 0.0f) == (in > 0.0f)) << i;
        }
    }

    // With one level, anything under 1 in size truncates to 0, and 1.5 truncates to 1 with its
    // sign kept.
    Bitcrusher2 oneLevel(1.0f, 1.0f, 0.0f);
    float l, r;
    oneLevel.processSample(&l, &r, 0.99f, -0.99f);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(r, 0.0f);
    oneLevel.processSample(&l, &r, 1.5f, -1.5f);
    EXPECT_EQ(l, 1.0f);
    EXPECT_EQ(r, -1.0f) << "symmetric about 0";
}

TEST(Bitcrusher2, DownsampleRoundsAndDecidesTransparency) {
    struct Case {
        float downsample;
        uint32_t steps;
    };
    // Downsample rounds to the nearest whole number within 1..32, and NaN or values below 1 become
    // 1. The effect is transparent only with one step, zero crush and zero resonance.
    const Case cases[] = {{kNaN, 1}, {-5.0f, 1},  {0.0f, 1},    {1.4f, 1}, {1.5f, 2},
                          {4.0f, 4}, {31.6f, 32}, {100.0f, 32}, {kInf, 32}};
    for (const Case& c : cases) {
        EXPECT_EQ(Bitcrusher2::holdStepsFor(c.downsample), c.steps) << c.downsample;
        EXPECT_EQ(Bitcrusher2(0.0f, c.downsample, 0.0f).isTransparent(), c.steps == 1) << c.downsample;
    }
    EXPECT_TRUE(Bitcrusher2().isTransparent());
    EXPECT_FALSE(Bitcrusher2(0.001f, 1.0f, 0.0f).isTransparent());
    EXPECT_FALSE(Bitcrusher2(0.0f, 1.0f, 0.1f).isTransparent());
    Bitcrusher2 effect;
    EXPECT_EQ(effect.argumentCount(), 3);
    // The three arguments map in order to crush, downsample and resonance. Any other index gives
    // null.
    EXPECT_EQ(effect.argumentField(0), &effect.crush);
    EXPECT_EQ(effect.argumentField(1), &effect.downsample);
    EXPECT_EQ(effect.argumentField(2), &effect.resonance);
    EXPECT_EQ(effect.argumentField(3), nullptr);
}

// Downsample 4: a new held value every 4 samples, and between them a straight line from the previous held
// value to the last one, so out[4j + m] = out[4j] + (out[4j + 4] - out[4j]) * m / 4.
TEST(Bitcrusher2, HoldsEveryNthSampleAndRampsBetweenTheLastTwo) {
    Bitcrusher2 effect(0.0f, 4.0f, 0.0f);
    Stereo audio = test::noise(2048, 5);
    EffectDriver driver(effect);
    driver.run(audio);
    EXPECT_EQ(effect.holdSteps, 4u);
    // The low-pass sits at 0.495 of the reduced Nyquist rate: 0.495 * 44100 / 4 ≈ 5457 Hz.
    EXPECT_FLOAT_EQ(effect.antiAlias.frequency, 0.495f * 44100.0f / 4.0f);
    // Stops one hold short of the end, since the ramp check needs the next held value.
    for (size_t j = 0; j + 4 < audio.size(); j += 4) {
        for (size_t m = 1; m < 4; ++m) {
            const float a = audio.left[j], b = audio.left[j + 4];
            ASSERT_NEAR(audio.left[j + m], a + (b - a) * static_cast<float>(m) / 4.0f, 1e-6f) << j + m;
        }
    }

    // The low-pass in front: DC passes, a tone far above the new Nyquist rate is removed.
    auto gainAt = [](double hz) {
        // A fresh effect for each frequency, fed one sample per run, so the steady-state fit sees
        // only that tone.
        Bitcrusher2 crusher(0.0f, 4.0f, 0.0f);
        EffectDriver d(crusher);
        return test::sineGain(
            [&](float x) {
                Stereo one(1);
                one.left[0] = one.right[0] = x;
                d.run(one);
                return static_cast<double>(one.left[0]);
            },
            2.0 * test::kPi * hz / 44100.0, 4000, 8000);
    };
    EXPECT_NEAR(gainAt(50.0), 1.0, 0.01);
    // 16 kHz is far above the 5512.5 Hz Nyquist rate after holding every fourth sample.
    EXPECT_LT(gainAt(16000.0), 0.1);
}

// The band-pass at 1100 Hz with Q = 0.01 + 3 resonance follows the analytic response, also at a host rate
// other than 44100 Hz.
TEST(Bitcrusher2, ResonanceBandPassSitsAt1100HzAtAnyRate) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        const test::Coefficients reference = test::textbookDesign(5, 0, 1100.0, 3.01, rate);
        for (double hz : {300.0, 1000.0, 1100.0, 1300.0, 4000.0}) {
            // Crush 0 and downsample 1 leave only the band-pass, with Q = 0.01 + 3 * 1 = 3.01.
            Bitcrusher2 effect(0.0f, 1.0f, 1.0f);
            EffectDriver driver(effect, rate);
            const double w = 2.0 * test::kPi * hz / rate;
            const double gain = test::sineGain(
                [&](float x) {
                    Stereo one(1);
                    one.left[0] = one.right[0] = x;
                    driver.run(one);
                    return static_cast<double>(one.right[0]);
                },
                w, 8000, 16000);
            const double expected = std::abs(test::responseOf(reference, w));
            // Tolerance of 0.6 % of the reference gain plus 0.001, so the far-off frequencies with
            // small gains still pass.
            EXPECT_NEAR(gain, expected, 0.006 * expected + 1e-3) << hz << " Hz at " << rate;
        }
    }
}

TEST(Bitcrusher2, RefreshesEverySixtyFourSamples) {
    Bitcrusher2 effect(0.0625f, 1.0f, 0.0f);
    EffectDriver driver(effect);
    Stereo audio = test::noise(10, 1);
    driver.run(audio);
    effect.crush = 1.0f;
    Stereo more = test::noise(54, 2);
    // 10 + 54 samples make 64, and the crush change is still unseen; the 65th sample picks it up.
    driver.run(more);
    EXPECT_EQ(effect.levels, 1024.0f) << "64 samples not yet complete";
    Stereo last = test::noise(1, 3);
    driver.run(last);
    EXPECT_EQ(effect.levels, 1.0f);
}

TEST(Bitcrusher2, ResetClearsFiltersAndHeldValuesButNotTheCounter) {
    Bitcrusher2 effect(0.3f, 3.0f, 0.5f);
    EffectDriver driver(effect);
    Stereo audio = test::noise(101, 4);
    driver.run(audio);
    const uint32_t counter = effect.holdCounter;
    effect.reset();
    EXPECT_EQ(effect.heldL, 0.0f);
    EXPECT_EQ(effect.heldPrevR, 0.0f);
    EXPECT_EQ(effect.antiAlias.memoryL[2], 0.0f);
    EXPECT_EQ(effect.bandPass.memoryR[2], 0.0f);
    // The hold counter survives reset, so the hold pattern keeps its phase.
    EXPECT_EQ(effect.holdCounter, counter);
}

TEST(Bitcrusher2, MonoBlockIsTheLeftChannelOfTheStereoBlock) {
    Bitcrusher2 stereo(0.2f, 3.0f, 0.4f), mono(0.2f, 3.0f, 0.4f);
    const Stereo dry = test::noise(500, 8);
    Stereo out(dry.size());
    std::vector<float> monoOut(dry.size());
    stereo.processBlock(dry.left.data(), dry.right.data(), out.left.data(), out.right.data(), 500);
    mono.processMonoBlock(dry.left.data(), monoOut.data(), 500);
    EXPECT_EQ(monoOut, out.left);
    for (size_t i = 0; i < out.size(); ++i) {
        const double steps = static_cast<double>(out.left[i]) * Bitcrusher2::levelsFor(0.2f);
        // Whole multiples of the grid after the filters show that truncation is the last stage.
        ASSERT_EQ(steps, std::floor(steps)) << "the block form truncates last";
    }
}

TEST(Bitcrusher2, NonFiniteValuesNeverStickInItsMemories) {
    Bitcrusher2 effect(0.1f, 3.0f, 0.5f);
    float* fields[] = {&effect.crush, &effect.downsample, &effect.resonance};
    const float good[] = {0.1f, 3.0f, 0.5f};
    // The driver hook sets each field from the sample index. Crush goes bad over 200..399,
    // downsample over 500..699 and resonance over 800..999, alternating NaN and infinity.
    EffectDriver driver(effect, 44100.0f, [&](int64_t n) {
        for (int f = 0; f < 3; ++f) {
            const bool bad = n >= 200 + 300 * f && n < 400 + 300 * f;
            *fields[f] = bad ? (n % 2 ? kNaN : kInf) : good[f];
        }
    });
    Stereo audio = test::noise(2000, 13);
    audio.left[1500] = kInf;
    audio.right[1600] = kNaN;
    driver.run(audio);
    for (size_t i = 0; i < audio.size(); ++i)
        ASSERT_TRUE(std::isfinite(audio.left[i]) && std::isfinite(audio.right[i])) << i;
    EXPECT_TRUE(std::isfinite(effect.heldL) && std::isfinite(effect.heldPrevR));
    // A non-zero last sample shows the effect recovered after the bad stretch rather than falling
    // silent.
    EXPECT_NE(audio.left[1999], 0.0f) << "still processing after the bad stretch";
}

} // namespace
} // namespace TESK
