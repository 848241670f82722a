#include "dsp/effects/dynamics/Ducker1.h"

#include "engine/script/FastMath.h"
#include "tests/dsp/effects/EffectDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace TESK {
namespace {

using test::EffectDriver;
using test::Stereo;

TEST(Ducker1, SongPositionSelectsTheThirtySecondNote) {
    struct Case {
        float position;
        int32_t step;
    };
    // The step turns a thousandth of a step late: a position exactly on a boundary still belongs to the step
    // before it (0.5 is step 3, not 4).
    const Case cases[] = {
        {0.0f, 0},
        {0.124f, 0},
        {0.1251f, 0},
        {0.127f, 1},
        {0.5f, 3},
        {0.5002f, 4},
        {1.0f, 7},
        {1.01f, 8},
        {3.99f, 31},
        {4.0f, 0},
        {1000.76f, 6},
        {-0.5f, 27},
        {-0.49f, 28},
        {-4.0f, 0},
        {-0.01f, 31}, // pre-roll maps into the bar by the floor
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 0},
        {3.0e9f, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Ducker1::stepAt(c.position), c.step) << c.position;
}

// Runs the ducker on a constant 1.0 with songPosition advancing at the tempo, written every updateInterval
// samples (the engine moves "ppqPos" once per block), and returns the gain it applied at every sample.
std::vector<float> gainsAtTempo(Ducker1& effect, double beatsPerMinute, float rate, size_t samples,
                                double startPosition = 0.0, int64_t updateInterval = 1) {
    Stereo audio(samples);
    std::fill(audio.left.begin(), audio.left.end(), 1.0f);
    std::fill(audio.right.begin(), audio.right.end(), 1.0f);
    const double quarterNotesPerSample = beatsPerMinute / 60.0 / rate;
    EffectDriver driver(effect, rate, [&](int64_t n) {
        const int64_t updatedAt = n - n % updateInterval;
        effect.songPosition = static_cast<float>(startPosition + double(updatedAt) * quarterNotesPerSample);
    });
    driver.run(audio);
    for (size_t i = 0; i < samples; ++i) EXPECT_EQ(audio.left[i], audio.right[i]);
    return audio.left;
}

TEST(Ducker1, InstantEnvelopeDucksTheFirstEighthOfEveryBeatAtAnyTempo) {
    const float ducked = fastPow2(-20.0f * 0.05f * 3.321928f); // 20 dB down
    EXPECT_NEAR(ducked, 0.1, 1e-4);
    for (int64_t interval : {1, 64}) {
        for (double bpm : {60.0, 97.0, 120.0, 174.0}) {
            SCOPED_TRACE(testing::Message() << bpm << " BPM, position every " << interval << " samples");
            Ducker1 effect(20.0f, 0.0f, 0.0f);
            constexpr float kRate = 44100.0f;
            const std::vector<float> gains = gainsAtTempo(effect, bpm, kRate, 3 * 44100, 0.0, interval);
            for (size_t i = 0; i < gains.size(); ++i) {
                const double beat = double(i) * bpm / 60.0 / kRate;
                const double withinBeat = beat - std::floor(beat);
                // Away from the edges, which the step rounding and the block updates move by less than 0.01
                // beat.
                if (withinBeat > 0.01 && withinBeat < 0.49) {
                    ASSERT_EQ(gains[i], ducked) << i;
                }
                if (withinBeat > 0.51 && withinBeat < 0.99) {
                    ASSERT_EQ(gains[i], 1.0f) << i;
                }
            }
        }
    }
}

TEST(Ducker1, EnvelopeMovesWithItsTimeConstantsInSecondsAtTheHostRate) {
    for (float rate : {44100.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        constexpr float kAttack = 0.01f, kRelease = 0.05f;
        Ducker1 effect(20.0f, kAttack, kRelease);
        // 60 BPM: every ducked eighth lasts 0.5 s, far longer than the time constants.
        const std::vector<float> gains = gainsAtTempo(effect, 60.0, rate, static_cast<size_t>(rate));
        auto envelopeOf = [](float gain) { return -20.0 * std::log10(double(gain)) / 20.0; };
        const size_t attackSamples = static_cast<size_t>(kAttack * rate);
        EXPECT_NEAR(envelopeOf(gains[attackSamples - 1]), 1.0 - std::exp(-1.0), 2e-3);
        // The release starts at the second eighth note (0.5 s) from a full envelope.
        const size_t releaseStart = static_cast<size_t>(std::ceil((0.5 + 0.001 / 8) * rate));
        const size_t releaseSamples = static_cast<size_t>(kRelease * rate);
        EXPECT_NEAR(envelopeOf(gains[releaseStart + releaseSamples]), std::exp(-1.0), 3e-3);
    }
}

TEST(Ducker1, DepthSetsTheAttenuationAndFollowsJumpsOfTheSong) {
    Ducker1 flat(0.0f, 0.0f, 0.0f);
    for (float g : gainsAtTempo(flat, 120.0, 44100.0f, 1000)) ASSERT_EQ(g, 1.0f);

    // A jump from the middle of a released eighth into a ducked one ducks at once.
    Ducker1 effect(12.0f, 0.0f, 0.0f);
    std::vector<float> gains = gainsAtTempo(effect, 0.0, 44100.0f, 10, 0.75);
    EXPECT_EQ(gains.back(), 1.0f);
    float l, r;
    effect.songPosition = 2.1f;
    effect.processSample(&l, &r, 1.0f, -1.0f);
    EXPECT_NEAR(l, std::pow(10.0, -12.0 / 20.0), 1e-4);
    EXPECT_EQ(r, -l);
    effect.reset();
    EXPECT_EQ(effect.envelope, 1.0) << "reset keeps the envelope";
}

TEST(Ducker1, BindsDepthAttackRelease) {
    Ducker1 effect;
    EXPECT_STREQ(effect.displayName.getText(), "Ducker1");
    EXPECT_FALSE(effect.isTransparent());
    EXPECT_EQ(effect.argumentCount(), 3);
    EXPECT_EQ(effect.argumentField(0), &effect.depth);
    EXPECT_EQ(effect.argumentField(1), &effect.attack);
    EXPECT_EQ(effect.argumentField(2), &effect.release);
    EXPECT_EQ(effect.argumentField(3), nullptr) << "songPosition is bound by the line itself";
    EXPECT_EQ(effect.pattern, 0xF0F0F0F0u);
}

} // namespace
} // namespace TESK
