/*
 * Runs the envelope one sample at a time as straight segments. step adds a fixed increment while
 * countdown lasts. When countdown runs out, it picks the stage's target, duration and curvature
 * and computes a new increment for up to kSegment samples. release and noteOff leave the held
 * phase and set countdown to -1, so the next step recalculates at once. Stages change only inside
 * step: the end of the attack leads into decay, or into release when releaseAfterAttack is set.
 */
#include "instrument/EnvelopeFollower.h"

#include "instrument/ApproxMath.h"

namespace TESK {
namespace {

float clampLevel(float x) {
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

} // namespace

EnvelopeFollower::Step EnvelopeFollower::step() {
    // Inside a segment only the level, the stage time and the countdown move.
    if (countdown > 0) {
        level = clampLevel(level + increment);
        stageTime += timeStep;
        --countdown;
        return {true, level};
    }
    // A halted envelope keeps returning its level as inactive.
    if (halted) return {false, level};
    countdown = kSegment;
    // A zero or negative sample rate falls back to 44100 for the time step.
    timeStep = sampleRate > 0 ? 1.0f / static_cast<float>(sampleRate) : 1.0f / 44100.0f;
    int32_t segment = kSegment;
    float target;
    float duration;
    float curvature;
    if (!held) {
        // Release ends once the level reaches 0; the envelope reports inactive from then on.
        if (level <= 0.0f) return {false, level};
        target = 0.0f;
        duration = releaseTime;
        curvature = releaseCurvature;
    } else if (inAttack) {
        target = 1.0f;
        duration = attackTime;
        curvature = attackCurvature;
        // At the end of the attack, segment -1 gives samples 0 below, so this call snaps the level
        // to 1. countdown then becomes -2, and the next call recalculates in the decay or release
        // stage.
        if (stageTime >= attackTime) {
            inAttack = false;
            stageTime = 0.0f;
            if (releaseAfterAttack) held = false;
            countdown = -1;
            segment = -1;
        }
    } else if (holdForLoop != 0.0f) {
        target = level;
        stageTime = 0.0f;
        duration = 10.0f;
        curvature = 1.0f;
    } else {
        target = sustainLevel;
        duration = decayTime;
        curvature = decayCurvature;
        // Decay stops the envelope when the level has reached 0.
        if (level <= 0.0f) return {false, level};
    }
    const float remaining = duration - stageTime;
    const float samplesLeft = static_cast<float>(sampleRate) * remaining;
    // Converted with a bound: a NaN or huge duration from a zone's settings must not be undefined behaviour.
    const int32_t samples = samplesLeft >= 2147483520.0f
                                ? 2147483520
                                : (samplesLeft >= 1.0f ? static_cast<int32_t>(samplesLeft) : 0);
    // With less than one sample left in the stage, the level jumps straight to the target.
    if (samples <= 0) {
        level = target;
        increment = 0.0f;
    } else {
        // A stage ending within the next 16 samples gets a shorter segment that ends with it.
        if (samples <= kSegment) {
            segment = samples;
            countdown = samples;
        }
        // The factor runs from curvature at the stage's start (remaining/duration = 1) to 1 at its
        // end. Attack curvature 3 thus starts at three times the linear slope toward 1.
        const float factor = approxPower(curvature, remaining / duration);
        increment = factor * (target - level) / static_cast<float>(samples);
        // Caps the increment so the segment ends exactly at the target instead of passing it; e.g.
        // level 0.9, target 1, 16 samples at 0.01 would reach 1.06, so the increment becomes
        // 0.00625.
        if (segment > 0) {
            const float reached = level + static_cast<float>(segment) * increment;
            if ((increment > 0.0f && reached > target) || (increment < 0.0f && reached < target))
                increment = (target - level) / static_cast<float>(segment);
        }
    }
    level = clampLevel(level + increment);
    stageTime += timeStep;
    // One sample of the segment has already been used by this call.
    countdown = segment - 1;
    return {true, level};
}

// Negative time keeps the release time and curvature below 0.0001 keeps the curvature. countdown
// -1 makes the next step start the release.
void EnvelopeFollower::release(float time, float curvature) {
    if (held) {
        held = false;
        stageTime = 0.0f;
        if (curvature >= 0.0001f) releaseCurvature = curvature;
        if (time >= 0.0f) releaseTime = time;
        countdown = -1;
        return;
    }
    // Once released, t is the release's total length counted from its start; it only replaces
    // releaseTime when shorter. For example, release(0.1) at 0.2 s into a 0.75 s release gives 0.3
    // s, ending 0.1 s from now.
    if (time < 0.0f) return;
    const float t = time + stageTime;
    if (t < releaseTime) {
        releaseTime = t;
        countdown = -1;
    }
}

// The running state is left as it is: level, held, inAttack, stageTime, countdown, increment,
// timeStep, halted and releaseAfterAttack.
void EnvelopeFollower::copySettings(const EnvelopeFollower& other) {
    sampleRate = other.sampleRate;
    attackTime = other.attackTime;
    decayTime = other.decayTime;
    sustainLevel = other.sustainLevel;
    releaseTime = other.releaseTime;
    attackCurvature = other.attackCurvature;
    decayCurvature = other.decayCurvature;
    releaseCurvature = other.releaseCurvature;
    holdForLoop = other.holdForLoop;
}

// Unlike release, this also acts on an envelope already released: stageTime returns to 0, so the
// release timing starts over from the current level.
void EnvelopeFollower::noteOff() {
    held = false;
    stageTime = 0.0f;
    countdown = -1;
}

} // namespace TESK
