/*
 * Tests the barber-pole phaser, a bank of up to eight allpass stages per channel. Each stage's
 * delay is a note period, and the stages are spread evenly over a sweep cycle. They are weighted
 * by a triangle, so each stage fades out at the ends of the note range. heldAt fixes the sweep
 * position by hand, and runSamples pushes constant input through processSample so that the tests
 * can inspect internal fields afterwards: delays, weights, glide steps, ring write indices and mix
 * gains. Parameters are refreshed in 64-sample blocks and glided between refreshes, and reset sets
 * the phaser to jump straight to its targets.
 */
#include "dsp/effects/modulation/BarberPolePhaser1.h"
#include "tests/dsp/blocks/FilterReference.h"
#include "tests/dsp/effects/EffectDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

namespace TESK {
namespace {

using test::EffectDriver;
using test::Stereo;

// Held at a sweep position by hand (positionMode 1), already there for the first refresh.
// Arguments: rate, centreNote, noteRange, feedback, stereoOffset, stageCountSetting, positionMode, mix.
std::unique_ptr<BarberPolePhaser1> heldAt(float position, float stages, float stereoOffset = 0.0f,
                                          float mix = 1.0f) {
    // In mode 1 the rate argument is the position itself (rate 2.7 gives position 0.7 in the
    // position test), so later refreshes stay where position was set.
    auto phaser =
        std::make_unique<BarberPolePhaser1>(position, 48.0f, 24.0f, 0.0f, stereoOffset, stages, 1.0f, mix);
    phaser->position = position;
    return phaser;
}

// Output is discarded; only the effect's state after n samples of constant input matters.
void runSamples(EffectBase& effect, int n, float input = 0.0f) {
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < n; ++i) effect.processSample(&l, &r, input, input);
}

// Equal-tempered period in seconds: note 69 gives 1/440 s, note 57 gives 1/220 s.
double exactPeriod(double note) {
    return 1.0 / (440.0 * std::pow(2.0, (note - 69.0) / 12.0));
}

TEST(BarberPolePhaser1, MixBalancesWithEqualPower) {
    auto equal = heldAt(0.0f, 8.0f, 0.0f, 1.0f);
    runSamples(*equal, 1);
    // Mix runs from 0 (dry only) to 2 (wet only, as the allpass test uses it); at 1 both gains are
    // sin of a quarter turn's half, about 0.7071, so their squares sum to 1.
    EXPECT_EQ(equal->dryGain, std::sin(0.785398185f));
    EXPECT_NEAR(equal->dryGain, 0.70710678, 1e-6);
    EXPECT_EQ(equal->wetGain, equal->dryGain);

    auto dryOnly = heldAt(0.0f, 8.0f, 0.0f, 0.0f);
    // Mix 0 is transparent, and running it leaves the input untouched.
    EXPECT_TRUE(dryOnly->isTransparent());
    Stereo audio = test::noise(1000, 21);
    const Stereo dry = audio;
    EffectDriver driver(*dryOnly);
    driver.run(audio);
    EXPECT_EQ(audio.left, dry.left);
}

TEST(BarberPolePhaser1, TurningTheMixDownGlidesIntoTransparency) {
    BarberPolePhaser1 phaser(0.2f, 36.0f, 24.0f, 0.0f, 0.0f, 8.0f, 0.0f, 1.0f);
    // The mix is switched to 0 at sample 1000, from inside the driver's per-sample callback.
    EffectDriver driver(phaser, 44100.0f, [&](int64_t sample) { phaser.mix = sample < 1000 ? 1.0f : 0.0f; });
    Stereo audio = test::noise(4000, 22);
    driver.run(audio);
    EXPECT_EQ(phaser.wetGain, 0.0f);
    EXPECT_EQ(phaser.dryGain, 1.0f);
    EXPECT_TRUE(phaser.isTransparent());
    // The glide takes a handful of 64-sample refreshes, not for ever.
    EXPECT_GT(driver.skipped, 4000 - 1000 - 20 * 64);
}

TEST(BarberPolePhaser1, StageCountIsClampedAndRoundsUp) {
    struct Case {
        float setting;
        float used;
        int running;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 1}, {-3.0f, 1.0f, 1}, {12.0f, 8.0f, 8}, {2.5f, 2.5f, 3}, {5.0f, 5.0f, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        auto phaser = heldAt(0.0f, c.setting);
        runSamples(*phaser, 10, 0.5f);
        EXPECT_EQ(phaser->stageCount, c.used);
        for (int i = 0; i < 8; ++i) {
            // A stage that ran has advanced its ring's write index, so a non-zero index marks a
            // stage in use; 2.5 runs three.
            EXPECT_EQ(phaser->allpassL[i].line.writeIndex != 0, i < c.running) << "stage " << i;
        }
    }
    // 2.5 stages sit 0.4 apart with weights scaled by 2 / 2.5.
    auto phaser = heldAt(0.0f, 2.5f);
    runSamples(*phaser, 1);
    // Position 0 with 2.5 stages: stage 0 sits at u = -1 (weight 0), stage 1 at q 0.4, u -0.2,
    // weight 0.8 × 0.8, and stage 2 at q 0.8, u 0.6, weight 0.4 × 0.8.
    EXPECT_FLOAT_EQ(phaser->weightL[0], 0.0f);
    EXPECT_FLOAT_EQ(phaser->weightL[1], 0.8f * 0.8f);
    EXPECT_FLOAT_EQ(phaser->weightL[2], 0.4f * 0.8f);

    phaser->stageCountSetting = std::numeric_limits<float>::quiet_NaN();
    runSamples(*phaser, 64);
    EXPECT_EQ(phaser->stageCount, 2.5f) << "NaN keeps the count in use";
}

TEST(BarberPolePhaser1, StagesSitOnNotePeriodsAndTheirWeightsSumToOne) {
    for (float position : {0.0f, 0.13f, 0.5f, 0.91f}) {
        for (float stages : {8.0f, 6.0f, 4.0f}) {
            SCOPED_TRACE(testing::Message() << position << " " << stages);
            auto phaser = heldAt(position, stages);
            runSamples(*phaser, 1);
            double sum = 0.0;
            for (int i = 0; i < static_cast<int>(stages); ++i) {
                // Stage i sits at q = position + i / stages wrapped into [0, 1), and u = 2q - 1
                // picks the note centre + range × u; for example position 0.5, 8 stages, stage 2
                // gives q 0.75, u 0.5, note 60 and weight 0.125.
                const double q = std::fmod(position + i / static_cast<double>(stages), 1.0);
                const double u = 2.0 * q - 1.0;
                EXPECT_NEAR(phaser->delayL[i], exactPeriod(48.0 + 24.0 * u),
                            1e-3 * exactPeriod(48.0 + 24.0 * u));
                EXPECT_NEAR(phaser->weightL[i], (1.0 - std::fabs(u)) * 2.0 / stages, 1e-6);
                sum += phaser->weightL[i];
            }
            // The triangle weights sum to 1 at every position, so the wet level does not pulse as
            // stages wrap.
            EXPECT_NEAR(sum, 1.0, 1e-5);
        }
    }
}

TEST(BarberPolePhaser1, StereoOffsetShiftsTheRightStagesByHalfASpacing) {
    auto shifted = heldAt(0.1f, 8.0f, 1.0f);
    // With stereo offset 1, the right stages must equal the left stages of a phaser held half a
    // stage spacing (0.5 / 8) later.
    auto later = heldAt(0.1f + 0.5f / 8.0f, 8.0f);
    runSamples(*shifted, 1);
    runSamples(*later, 1);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(shifted->delayR[i], later->delayL[i], 1e-6 * later->delayL[i]) << i;
        EXPECT_NEAR(shifted->weightR[i], later->weightL[i], 1e-6) << i;
    }
}

TEST(BarberPolePhaser1, PositionMovesWithRateAndRangeOrFollowsRateByHand) {
    struct Case {
        float rate, noteRange, positionMode;
        double afterOneSecond; // the position, as a fraction of the cycle
    };
    // 24 * rate semitones per second through a range of 2 * noteRange.
    const Case cases[] = {
        {0.5f, 24.0f, 0.0f, 0.25}, {-0.5f, 24.0f, 0.0f, 0.75}, {0.5f, 12.0f, 0.0f, 0.5},
        {0.5f, 0.0f, 0.0f, 0.0},   {0.3f, 24.0f, 1.0f, 0.3},   {2.7f, 24.0f, 1.0f, 0.7},
    };
    // Rate 0.5 with range 24 moves 12 semitones per second through a 48-semitone cycle, which is
    // 0.25 of it; -0.5 runs backwards to 0.75, range 0 holds the position, and mode 1 takes the
    // fractional part of the rate.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.noteRange << " " << c.positionMode);
        BarberPolePhaser1 phaser(c.rate, 60.0f, c.noteRange, 0.0f, 0.0f, 8.0f, c.positionMode, 1.0f);
        runSamples(phaser, 44100 + 1);
        const double p = phaser.position - std::floor(phaser.position);
        // Compares on the circle: the difference is wrapped into [-0.5, 0.5), so 0.999 and 0.001
        // count as 0.002 apart.
        EXPECT_NEAR(std::fmod(p - c.afterOneSecond + 1.5, 1.0) - 0.5, 0.0, 2e-3);
    }
}

TEST(BarberPolePhaser1, RisingSweepShortensEachStageUntilItWraps) {
    BarberPolePhaser1 phaser(1.0f, 48.0f, 24.0f, 0.0f, 0.0f, 8.0f, 0.0f, 1.0f);
    runSamples(phaser, 1);
    float previous = phaser.delayL[0];
    int shortened = 0, lengthened = 0;
    for (int block = 0; block < 200; ++block) {
        runSamples(phaser, 64);
        if (phaser.delayL[0] < previous) ++shortened;
        if (phaser.delayL[0] > previous) ++lengthened;
        previous = phaser.delayL[0];
    }
    // 200 blocks are 0.29 s, a fraction 0.145 of the cycle: at most one wrap, where the delay jumps up.
    EXPECT_GE(shortened, 195);
    EXPECT_LE(lengthened, 2);
}

TEST(BarberPolePhaser1, NotesOutsideTheRangeUseItsEnds) {
    // notePeriod clamps notes to [0, 200] and maps NaN to note 0, the longest period.
    EXPECT_EQ(BarberPolePhaser1::notePeriod(-500.0f), BarberPolePhaser1::notePeriod(0.0f));
    EXPECT_EQ(BarberPolePhaser1::notePeriod(std::numeric_limits<float>::quiet_NaN()),
              BarberPolePhaser1::notePeriod(0.0f));
    EXPECT_EQ(BarberPolePhaser1::notePeriod(1e9f), BarberPolePhaser1::notePeriod(200.0f));
    EXPECT_NEAR(BarberPolePhaser1::notePeriod(69.0f), 1.0 / 440.0, 1e-9);

    auto phaser = heldAt(0.3f, 8.0f);
    phaser->centreNote = -300.0f;
    // The ring size is read before the low centre note is applied, to show that the note does not
    // resize the ring.
    const uint32_t ringSize = phaser->allpassL[0].line.size;
    runSamples(*phaser, 200, 0.1f);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(phaser->delayL[i], BarberPolePhaser1::notePeriod(0.0f));
    EXPECT_EQ(phaser->allpassL[0].line.size, ringSize) << "rings are sized for the lowest note up front";
    // Ring length in samples must cover the period of note 0 at 44100 Hz.
    EXPECT_GE(static_cast<double>(ringSize), exactPeriod(0.0) * 44100.0);
}

TEST(BarberPolePhaser1, EachStageIsAnAllpass) {
    // One stage held in the middle of the range (weight 2), wet only, no feedback: the output is twice an
    // allpass of the input (its fractional read dulls only the treble).
    BarberPolePhaser1 phaser(0.5f, 60.0f, 24.0f, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f);
    // Position 0.5 puts the single stage at u = 0, where its weight is 2 / 1 = 2.
    phaser.position = 0.5;
    Stereo audio = test::impulse(20000);
    EffectDriver driver(phaser);
    driver.run(audio);
    EXPECT_FLOAT_EQ(phaser.weightL[0], 2.0f);
    const std::vector<double> h(audio.left.begin(), audio.left.end());
    for (double hz = 20.0; hz < 3000.0; hz += 97.0) {
        EXPECT_NEAR(std::abs(test::responseOf(h, 2.0 * test::kPi * hz / 44100.0)), 2.0, 0.02) << hz;
    }
}

TEST(BarberPolePhaser1, ResetJumpsBackToTheTargets) {
    auto phaser = heldAt(0.2f, 8.0f);
    runSamples(*phaser, 500, 0.3f);
    phaser->rate = 0.7f; // a new position, taken at the next refresh and glided towards from the one after
    runSamples(*phaser, 100, 0.3f);
    // A non-zero step shows that a glide towards the new position is under way when reset is
    // called.
    EXPECT_NE(phaser->delayStepL[0], 0.0f);
    phaser->reset();
    EXPECT_TRUE(phaser->firstRun);
    runSamples(*phaser, 1);
    // After reset the first refresh jumps straight to the targets, so there is no glide step, and
    // the stage state starts from 0.
    EXPECT_EQ(phaser->delayStepL[0], 0.0f);
    EXPECT_EQ(phaser->stateL[1], 0.0f);
}

} // namespace
} // namespace TESK
