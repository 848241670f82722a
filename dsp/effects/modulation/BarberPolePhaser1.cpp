/*
 * Builds the header's barber-pole phaser from a loop that runs every sample plus a slower refresh.
 * processSample calls refresh on the first sample and whenever the low six bits of updateCounter
 * are zero. refresh moves the shared position and sets each stage's target delay and weight and
 * the dry and wet gains, as values or as per-sample steps. processSample then uses these values
 * and adds the steps after each sample. Each stage is an allpass with an interpolated delay whose
 * output feeds back into its own input. setSampleRate must size the rings before processing
 * starts.
 */
#include "dsp/effects/modulation/BarberPolePhaser1.h"

#include "dsp/effects/modulation/ModulatedRead.h"
#include "engine/script/FastMath.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace TESK {

namespace {

// Refreshes come once per this many samples, and the glides take as long.
constexpr int32_t kRefreshMask = 63;
// 1/64 matches the refresh period of kRefreshMask + 1 samples, so a glide reaches its target just
// as the next refresh sets a new one.
constexpr float kGlideStep = 0.015625f; // 1 / 64
constexpr double kQuarterPi = 0.7853981633974483;
// Extra seconds of ring beyond the longest period.
constexpr float kPeriodHeadroom = 0.0001f;
// The Hermite read needs a few samples beyond the longest delay.
constexpr uint32_t kReadMargin = 4;

// Uses floor, so negative values wrap upwards: -0.25 gives 0.75. This lets a negative rate fall
// through the sweep.
double fractionOf(double x) {
    return x - std::floor(x);
}

// The damper memories are cleared as well, so no stage state outlives reset.
void clearStage(Allpass& stage) {
    stage.line.clear();
    std::fill(std::begin(stage.damperA.memories), std::end(stage.damperA.memories), 0.0f);
    std::fill(std::begin(stage.damperB.memories), std::end(stage.damperB.memories), 0.0f);
}

// One allpass stage on x, delay in seconds; returns the stage output.
float runStage(Allpass& stage, float x, float delaySeconds) {
    // The read happens before the push. The delay in samples is seconds times the rate: 0.01 s at
    // 44.1 kHz is 441 samples.
    const float y = hermiteRead(stage.line, delaySeconds * stage.line.sampleRate);
    // Allpass form: v = x - g y goes into the ring and the stage outputs g v + y. finiteOrZero
    // keeps non-finite values out of both the ring and the feedback.
    const float v = finiteOrZero(x - stage.gain * y);
    pushSample(stage.line, v);
    return finiteOrZero(v * stage.gain + y);
}

// Sets value and step for a new target: a jump, or a glide over the next 64 samples.
void retarget(float& value, float& step, float target, bool jump) {
    if (jump) {
        value = target;
        step = 0.0f;
    } else {
        // The value then reaches the target after 64 added steps, up to rounding. For example, 0.2
        // to 0.3 moves in steps of 0.0015625.
        step = (target - value) * kGlideStep;
    }
}

// A gain glide whose step no longer moves its value has arrived: snap to the target.
void settleGain(float& gain, float& step, float target) {
    // A step too small to change the gain would keep the glide from ever ending. Snapping lets
    // wetGain reach exactly 0, which isTransparent needs.
    if (step != 0.0f && gain + step == gain) {
        gain = target;
        step = 0.0f;
    }
}

} // namespace

BarberPolePhaser1::BarberPolePhaser1() : EffectBase("BarberPolePhaser1") {
    // Sizes the rings at the base's current rate so the effect can process as soon as it is built.
    setSampleRate(static_cast<float>(sampleRate));
}

BarberPolePhaser1::BarberPolePhaser1(float initialRate, float initialCentreNote, float initialNoteRange,
                                     float initialFeedback, float initialStereoOffset,
                                     float initialStageCountSetting, float initialPositionMode,
                                     float initialMix)
    : BarberPolePhaser1() {
    rate = initialRate;
    centreNote = initialCentreNote;
    noteRange = initialNoteRange;
    feedback = initialFeedback;
    stereoOffset = initialStereoOffset;
    stageCountSetting = initialStageCountSetting;
    positionMode = initialPositionMode;
    mix = initialMix;
}

float BarberPolePhaser1::notePeriod(float note) {
    // A NaN note fails the first comparison and reads as kLowestNote.
    const float n = note >= kLowestNote ? (note <= kHighestNote ? note : kHighestNote) : kLowestNote;
    const float a4Period = 0.0022727272f; // 1 / 440 s
    // Note 69 gives 1/440 s; note 81 gives fastPow2(1) = 2, so 1/880 s.
    return a4Period / fastPow2((n - 69.0f) / 12.0f);
}

void BarberPolePhaser1::setSampleRate(float newRate) {
    EffectBase::setSampleRate(newRate);
    // The base still stores a NaN rate, but the rings keep their current size.
    if (std::isnan(newRate)) return;
    // Room for the longest period any note setting can ask for, so processing never resizes.
    const float longest = notePeriod(kLowestNote) + kPeriodHeadroom;
    for (int i = 0; i < kStages; ++i) {
        for (Allpass* stage : {&allpassL[i], &allpassR[i]}) {
            // Headroom and margin are set before the stage's setSampleRate, which sizes the ring
            // from them.
            stage->line.modulationHeadroom = longest;
            stage->line.margin = kReadMargin;
            stage->setSampleRate(newRate);
        }
    }
}

void BarberPolePhaser1::refresh() {
    updateParameters();
    // The next refresh then comes 64 samples later.
    updateCounter = 0;
    // positionMode can leave any rate in position, so it is wrapped into [0, 1), and a non-finite
    // value restarts at 0.
    position = std::isfinite(position) ? fractionOf(position) : 0.0;

    // With a setting of 3.5, the loops run for i 0 to 3, because 3 < 3.5, which gives four stages.
    if (!std::isnan(stageCountSetting)) stageCount = std::clamp(stageCountSetting, 1.0f, 8.0f);
    const float n = stageCount;
    // With n 4, the stages sit at position plus 0, 0.25, 0.5 and 0.75. An offset of 1 in
    // rightShift moves the right channel's stages half a spacing.
    const double spacing = 1.0 / static_cast<double>(n);
    const double rightShift = std::isfinite(stereoOffset) ? static_cast<double>(stereoOffset) * 0.5 : 0.0;
    for (int i = 0; i < kStages && static_cast<float>(i) < n; ++i) {
        const float qL = static_cast<float>(fractionOf(position + static_cast<double>(i) * spacing));
        const float qR =
            static_cast<float>(fractionOf(position + (rightShift + static_cast<double>(i)) * spacing));
        // Example with n 4 and position 0: u is -1, -0.5, 0 and 0.5, so the weights are 0, 0.25,
        // 0.5 and 0.25, which sum to 1. The stage at the wrap is silent.
        const float uL = 2.0f * qL - 1.0f;
        const float uR = 2.0f * qR - 1.0f;
        // A stage whose delay is still 0 has never been used, so it jumps to its targets instead
        // of gliding up from a zero delay.
        const bool jump = firstRun || delayL[i] == 0.0f;
        retarget(weightL[i], weightStepL[i], (1.0f - std::fabs(uL)) * 2.0f / n, jump);
        retarget(weightR[i], weightStepR[i], (1.0f - std::fabs(uR)) * 2.0f / n, jump);
        // With centre 36 and range 24, u -0.5 gives note 24.
        retarget(delayL[i], delayStepL[i], notePeriod(uL * noteRange + centreNote), jump);
        retarget(delayR[i], delayStepR[i], notePeriod(uR * noteRange + centreNote), jump);
    }

    if (std::isfinite(mix)) {
        // Mix 0 gives dry 1 and wet 0, mix 1 gives 0.707 on both, and mix 2 gives dry 0 and wet 1.
        const float dryTarget = std::sin(static_cast<float>((2.0 - static_cast<double>(mix)) * kQuarterPi));
        const float wetTarget = std::sin(static_cast<float>(static_cast<double>(mix) * kQuarterPi));
        const bool jump = firstRun || (dryGain == 0.0f && wetGain == 0.0f);
        retarget(dryGain, dryStep, dryTarget, jump);
        retarget(wetGain, wetStep, wetTarget, jump);
        settleGain(dryGain, dryStep, dryTarget);
        settleGain(wetGain, wetStep, wetTarget);
    }

    // The raw rate becomes the position, and the next refresh wraps it into [0, 1).
    if (positionMode != 0.0f) {
        if (std::isfinite(rate)) position = rate;
    } else if (noteRange != 0.0f && sampleRate > 0) {
        // One refresh per 64 samples: 768 = 64 * 12, so the sweep covers 24 * rate semitones per second.
        const double step = static_cast<double>(rate) * 768.0 /
                            (static_cast<double>(sampleRate) * static_cast<double>(noteRange));
        // Example with rate 0.2 at 44.1 kHz and range 24: the step is about 1.45e-4 per refresh,
        // which at about 689 refreshes per second makes 0.1 cycle per second. Across the 48
        // semitones of a cycle that is 4.8 semitones per second.
        if (std::isfinite(step)) position = fractionOf(position + step);
    }
    firstRun = false;
}

void BarberPolePhaser1::processSample(float* outL, float* outR, float inL, float inR) {
    // The refresh comes before the increment, so counter values 0, 64, 128 and so on refresh.
    if (firstRun || (updateCounter & kRefreshMask) == 0) refresh();
    ++updateCounter;

    const float gain = std::isnan(feedback) ? 0.0f : std::clamp(feedback, -1.0f, 1.0f);
    float sumL = 0.0f;
    float sumR = 0.0f;
    for (int i = 0; i < kStages && static_cast<float>(i) < stageCount; ++i) {
        // The stage input is its previous output times feedback plus the input. The result is kept
        // as the next sample's feedback.
        stateL[i] = runStage(allpassL[i], stateL[i] * gain + inL, delayL[i]);
        stateR[i] = runStage(allpassR[i], stateR[i] * gain + inR, delayR[i]);
        sumL += weightL[i] * stateL[i];
        sumR += weightR[i] * stateR[i];
        // Steps are added after use, so the first sample after a refresh uses the values that
        // refresh left.
        delayL[i] += delayStepL[i];
        delayR[i] += delayStepR[i];
        weightL[i] += weightStepL[i];
        weightR[i] += weightStepR[i];
    }
    *outL = finiteOrZero(inL * dryGain + sumL * wetGain);
    *outR = finiteOrZero(inR * dryGain + sumR * wetGain);
    // The gains glide after the output, in the same way as the stage values.
    dryGain += dryStep;
    wetGain += wetStep;
}

void BarberPolePhaser1::updateParameters() {
    for (int i = 0; i < kStages; ++i) {
        resyncLine(allpassL[i].line);
        resyncLine(allpassR[i].line);
    }
}

void BarberPolePhaser1::reset() {
    stateL.fill(0.0f);
    stateR.fill(0.0f);
    for (int i = 0; i < kStages; ++i) {
        clearStage(allpassL[i]);
        clearStage(allpassR[i]);
    }
    // Position and gains are kept; the next sample's refresh jumps every target instead of
    // gliding.
    firstRun = true;
}

bool BarberPolePhaser1::isTransparent() {
    // Both conditions are needed because, once mix is 0, wetGain glides down for 64 samples before
    // settling at exactly 0, and stopping earlier would cut off the fade.
    return mix == 0.0f && wetGain == 0.0f;
}

float* BarberPolePhaser1::argumentField(int32_t position) {
    switch (position) {
        case 0:
            return &rate;
        case 1:
            return &centreNote;
        case 2:
            return &noteRange;
        case 3:
            return &feedback;
        case 4:
            return &stereoOffset;
        case 5:
            return &stageCountSetting;
        case 6:
            return &positionMode;
        case 7:
            return &mix;
        default:
            return nullptr;
    }
}

int32_t BarberPolePhaser1::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
