/*
 * Runs the phaser. For each sample, one LFO value from the sine table gives a swept delay. Each
 * channel's input plus feedback times the previous output passes through its eight allpass stages
 * in order, with each stage's delay scaled by its kStageFactors entry. The chain is then mixed
 * with the input at 0.707 and kept in lastL and lastR for the next sample's feedback. All sixteen
 * stage rings are registered with the base class, which resyncs and sizes them; setSampleRate here
 * also retunes each Allpass.
 */
#include "dsp/effects/modulation/Phaser1.h"

#include "dsp/effects/modulation/ModulatedRead.h"
#include "dsp/effects/modulation/TableSine.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace TESK {

namespace {

// The eight stages per channel need sixteen slots, which is exactly kMaxRings; a larger count
// would have stage rings dropped by addRing.
static_assert(2 * Phaser1::kStages <= ModulationRingsEffect::kMaxRings, "every stage's ring is registered");

constexpr float kOutputScale = 0.707f;

// One allpass stage on the input x with its delay in samples.
float runStage(Allpass& stage, float x, float delaySamples) {
    // The stage is read before its push, so y lies behind the previous sample. v is bounded to a
    // finite value before it is stored, and the stage output is g * v + y.
    const float y = hermiteRead(stage.line, delaySamples);
    const float v = finiteOrZero(x - stage.gain * y);
    pushSample(stage.line, v);
    return v * stage.gain + y;
}

void clearStage(Allpass& stage) {
    stage.line.clear();
    // Both dampers' memories are zeroed together with the ring.
    std::fill(std::begin(stage.damperA.memories), std::end(stage.damperA.memories), 0.0f);
    std::fill(std::begin(stage.damperB.memories), std::end(stage.damperB.memories), 0.0f);
}

} // namespace

Phaser1::Phaser1() : ModulationRingsEffect("Phaser1", kModulationHeadroom), sineTable(tableSine1024()) {
    for (int i = 0; i < kStages; ++i) {
        addRing(allpassL[i].line);
        addRing(allpassR[i].line);
    }
    setHeadroom(kModulationHeadroom);
}

Phaser1::Phaser1(float initialRate, float initialDepth, float initialFeedback, float initialOffset)
    : Phaser1() {
    rate = initialRate;
    depth = initialDepth;
    feedback = initialFeedback;
    offset = initialOffset;
}

void Phaser1::setSampleRate(float newRate) {
    EffectBase::setSampleRate(newRate);
    if (std::isnan(newRate)) return;
    for (int i = 0; i < kStages; ++i) {
        allpassL[i].setSampleRate(newRate);
        allpassR[i].setSampleRate(newRate);
    }
}

void Phaser1::processSample(float* outL, float* outR, float inL, float inR) {
    refreshRingsEvery64Samples();
    const float seconds = sweptDelaySeconds(tableSine(sineTable, phase), depth, offset);
    // Example: a feedback of 2 is used as 1.414.
    const float gain = std::isnan(feedback) ? 0.0f : std::clamp(feedback, -kMaxFeedback, kMaxFeedback);

    float xL = gain * lastL + inL;
    float xR = gain * lastR + inR;
    for (int i = 0; i < kStages; ++i) {
        // Example: a swept delay of 1 ms at stage 7 (factor 0.30) gives 0.0003 s, which is 13.23
        // samples at 44.1 kHz.
        const float stageSeconds = kStageFactors[i] * seconds;
        xL = runStage(allpassL[i], xL, stageSeconds * allpassL[i].line.sampleRate);
        xR = runStage(allpassR[i], xR, stageSeconds * allpassR[i].line.sampleRate);
    }
    // The output is made finite before it is stored, because it feeds the next sample's input.
    lastL = finiteOrZero((xL + inL) * kOutputScale);
    lastR = finiteOrZero((xR + inR) * kOutputScale);
    *outL = lastL;
    *outR = lastR;
    phase = advanceSweepPhase(phase, rate, sampleRate);
}

void Phaser1::reset() {
    lastL = 0.0f;
    lastR = 0.0f;
    for (int i = 0; i < kStages; ++i) {
        clearStage(allpassL[i]);
        clearStage(allpassR[i]);
    }
}

bool Phaser1::isTransparent() {
    // Always false, whatever the parameters.
    return false;
}

float* Phaser1::argumentField(int32_t position) {
    switch (position) {
        case 0:
            return &rate;
        case 1:
            return &depth;
        case 2:
            return &feedback;
        case 3:
            return &offset;
        default:
            return nullptr;
    }
}

int32_t Phaser1::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
