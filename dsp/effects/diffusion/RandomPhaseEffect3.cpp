/*
 * Implements the three-stage seeded-delay diffuser. Every 64 samples controlUpdate refreshes the
 * stages, aims the delay ramps and the seeded modulation ramps, aims the linear gains, and records
 * whether anything still glides. Each sample runs both damped chains and then advances the ramps
 * only while rampActive is set.
 */
#include "dsp/effects/diffusion/RandomPhaseEffect3.h"

#include "dsp/effects/diffusion/DiffusionSupport.h"
#include "dsp/effects/diffusion/RandomPhaseChains.h"
#include "dsp/effects/diffusion/RandomPhaseStages.h"

namespace TESK {

using diffusion::finiteOrZero;

namespace {

constexpr float kControlBlock = 64.0f;

} // namespace

RandomPhaseEffect3::RandomPhaseEffect3() : RandomPhaseDiffuser("RandomPhaseEffect3", kModulationAmount) {
    setSampleRate(static_cast<float>(sampleRate));
    // aimSeeded glides away from these zero values on the first update.
    for (diffusion::Ramp& value : ramps.modulation) value.value = 0.0f;
}

RandomPhaseEffect3::RandomPhaseEffect3(float seedValue, float depthMs, float baseDelayMs, float spread,
                                       float wetShare, float damping)
    : RandomPhaseEffect3() {
    takeArguments({seedValue, depthMs, baseDelayMs, spread, wetShare, damping});
    updateParameters();
}

void RandomPhaseEffect3::setSampleRate(float rate) {
    setStagesSampleRate(rate);
    updateParameters();
}

void RandomPhaseEffect3::updateParameters() {
    diffusion::rebaseStages(allpasses, allpassGain);
    for (Allpass& stage : allpasses)
        diffusion::setDampingFrequency(stage, dampingFrequency, static_cast<float>(sampleRate));
}

void RandomPhaseEffect3::controlUpdate() {
    updateParameters();
    ramps.aimDelays(depth, baseDelay, firstUpdate, kControlBlock);
    // aimSeeded returns the sequence it drew from; one further step gives the state stored in
    // randomSeed.
    diffusion::SeededSequence sequence = ramps.aimSeeded(seed, kControlBlock);
    sequence.step();
    randomSeed = static_cast<int32_t>(sequence.state);
    const float m = diffusion::clampUnit(mix);
    // The gains are linear: mix 0.25 gives dry 0.75 and wet 0.25, with no square root.
    gains.aim(1.0f - m, m, firstUpdate, kControlBlock);
    // Once both ramp sets have reached their targets, advancing stops and the values stay as they
    // are until a later update aims them elsewhere.
    rampActive = ramps.moving() || gains.moving();
    updateCounter = 1;
    firstUpdate = false;
}

void RandomPhaseEffect3::processSample(float* outL, float* outR, float inL, float inR) {
    if (firstUpdate || (updateCounter & 63) == 0) {
        controlUpdate();
    } else {
        ++updateCounter;
    }
    const float xL = finiteOrZero(inL);
    const float xR = finiteOrZero(inR);
    float left = xL;
    float right = xR;
    diffusion::dampedChains(allpasses, ramps, stereoSpread, left, right);
    *outL = gains.wet.value * left + gains.dry.value * xL;
    *outR = gains.wet.value * right + gains.dry.value * xR;
    if (rampActive) {
        ramps.advance();
        gains.advance();
    }
}

void RandomPhaseEffect3::reset() {
    updateParameters();
    clearStages();
    // Zeroing the counter and setting firstUpdate make the next sample update and jump to the
    // current targets.
    updateCounter = 0;
    firstUpdate = true;
}

float* RandomPhaseEffect3::argumentField(int32_t position) {
    // seed takes the first script slot that lfoRate holds in RandomPhaseEffect2.
    float* const fields[] = {&seed, &depth, &baseDelay, &stereoSpread, &mix, &dampingFrequency};
    return diffusion::argumentFieldAt(fields, position);
}

int32_t RandomPhaseEffect3::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
