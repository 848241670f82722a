/*
 * Tests EnvelopeFollower stage by stage: each test steps it one sample at a time and counts steps
 * until its level reaches 0 or it turns inactive. The expected counts assume 44100 steps per
 * second, so 441 is 0.01 s, 4410 is 0.1 s and 88200 is 2 s. Results may differ from them by up to
 * kSegment steps.
 */
#include "instrument/EnvelopeFollower.h"

#include <gtest/gtest.h>

namespace TESK {
namespace {

// Steps until the level falls to 0 or the envelope ends, at most `limit` steps; answers the steps taken.
int runUntilEnd(EnvelopeFollower& e, int limit) {
    for (int i = 0; i < limit; ++i) {
        const EnvelopeFollower::Step step = e.step();
        if (!step.active || step.level <= 0.0f) return i;
    }
    return limit;
}

// Builds an envelope that is already held in its attack stage with linear curves (curvature 1);
// with no attack time it starts at full level.
EnvelopeFollower held(float attack, float decay, float sustain, float release) {
    EnvelopeFollower e;
    e.attackTime = attack;
    e.decayTime = decay;
    e.sustainLevel = sustain;
    e.releaseTime = release;
    e.attackCurvature = e.decayCurvature = e.releaseCurvature = 1.0f;
    e.held = true;
    e.inAttack = true;
    e.level = attack <= 0.0f ? 1.0f : 0.0f;
    return e;
}

TEST(EnvelopeFollowerTest, StagesEndWhenTheirTimesSay) {
    struct Case {
        const char* name;
        EnvelopeFollower envelope;
        bool releaseAt0;
        int expectedEnd; // steps, -1: still active after 2 s
    };
    const Case cases[] = {
        {"sustain 0 ends a held envelope after attack and decay", held(0.01f, 0.1f, 0.0f, 0.5f), false,
         441 + 4410},
        {"sustain 1 holds", held(0.0f, 0.1f, 1.0f, 0.5f), false, -1},
        {"release from full level", held(0.0f, 0.1f, 1.0f, 0.2f), true, 8820},
    };
    // c is a copy, so noteOff and stepping change only that copy.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        if (c.releaseAt0) c.envelope.noteOff();
        const int end = runUntilEnd(c.envelope, 88200);
        if (c.expectedEnd < 0)
            EXPECT_EQ(end, 88200);
        else
            EXPECT_NEAR(end, c.expectedEnd, EnvelopeFollower::kSegment);
    }
}

TEST(EnvelopeFollowerTest, AnAttackOfZeroStartsAtFullLevel) {
    EnvelopeFollower e = held(0.0f, 1.5f, 1.0f, 0.75f);
    EXPECT_EQ(e.step().level, 1.0f);
}

TEST(EnvelopeFollowerTest, HoldForLoopKeepsTheLevelUntilCleared) {
    EnvelopeFollower e = held(0.0f, 0.05f, 0.0f, 0.5f);
    e.holdForLoop = 1.0f;
    for (int i = 0; i < 44100; ++i) ASSERT_EQ(e.step().level, 1.0f) << i;
    e.holdForLoop = 0.0f;
    e.countdown = -1;
    // After the hold ends, the 0.05 s decay to sustain 0 takes 2205 steps.
    EXPECT_NEAR(runUntilEnd(e, 44100), 2205, 2 * EnvelopeFollower::kSegment);
}

TEST(EnvelopeFollowerTest, ASecondReleaseCanOnlyShorten) {
    // Released with 0.3 s, then asked for 0.05 s after 0.1 s: it ends 0.05 s later. Asked for 2 s: unchanged.
    for (const float second : {0.05f, 2.0f}) {
        EnvelopeFollower e = held(0.0f, 1.5f, 1.0f, 1.0f);
        e.release(0.3f, -1.0f);
        for (int i = 0; i < 4410; ++i) e.step();
        e.release(second, -1.0f);
        const int rest = runUntilEnd(e, 88200);
        // 0.3 s is 13230 steps and 4410 have already run, so a longer second release leaves 8820.
        EXPECT_NEAR(rest, second < 1.0f ? 2205 : 13230 - 4410, EnvelopeFollower::kSegment) << second;
    }
}

TEST(EnvelopeFollowerTest, CurvatureAboveOneRisesFastFirst) {
    EnvelopeFollower fast = held(0.1f, 1.0f, 1.0f, 1.0f), slow = held(0.1f, 1.0f, 1.0f, 1.0f);
    fast.attackCurvature = 3.0f;
    slow.attackCurvature = 0.5f;
    // 1102 steps is a quarter of the 0.1 s attack, where a linear rise would stand at 0.25.
    for (int i = 0; i < 1102; ++i) {
        fast.step();
        slow.step();
    }
    EXPECT_GT(fast.level, 0.25f + 0.1f);
    EXPECT_LT(slow.level, 0.25f - 0.1f);
}

} // namespace
} // namespace TESK
