/*
 * Implements a band-split variant of the seeded diffuser. Both split filters take the same input,
 * and only the low band from lowSplit goes through the six stages; the high band from highSplit is
 * added back afterwards. While ramps glide, the chains run on gliding delays. Once nothing moves,
 * they run on whole-sample delays computed at the last control update. Control updates come every
 * 64 samples, as in RandomPhaseEffect3.
 */
#include "dsp/effects/diffusion/RandomPhaseEffect4.h"

#include "dsp/effects/diffusion/DiffusionSupport.h"
#include "dsp/effects/diffusion/RandomPhaseChains.h"
#include "dsp/effects/diffusion/RandomPhaseStages.h"

namespace TESK {

using diffusion::finiteOrZero;

namespace {

constexpr float kControlBlock = 64.0f;

} // namespace

RandomPhaseEffect4::RandomPhaseEffect4() : RandomPhaseDiffuser("RandomPhaseEffect4", kModulationAmount) {
    // The splits are prepared before setSampleRate, which retunes them.
    prepareSplits(lowSplit, highSplit);
    setSampleRate(static_cast<float>(sampleRate));
    for (diffusion::Ramp& value : ramps.modulation) value.value = 0.0f;
    // stageDelays starts at zero, like the modulation ramps.
    for (float& delay : stageDelays) delay = 0.0f;
}

RandomPhaseEffect4::RandomPhaseEffect4(float seedValue, float depthMs, float baseDelayMs, float spread,
                                       float wetShare, float crossover)
    : RandomPhaseEffect4() {
    takeArguments({seedValue, depthMs, baseDelayMs, spread, wetShare, crossover});
    updateParameters();
}

void RandomPhaseEffect4::setSampleRate(float rate) {
    setStagesSampleRate(rate);
    lowSplit.setSampleRate(rate);
    highSplit.setSampleRate(rate);
    // The clamp range moved with the rate: hand the crossover over again.
    appliedCrossover = std::numeric_limits<float>::quiet_NaN();
    updateParameters();
}

void RandomPhaseEffect4::updateParameters() {
    diffusion::rebaseStages(allpasses, allpassGain);
    // The splits redesign on their next sample when the frequency differs from their design. They write a
    // clamped value back, so handing the same out-of-range value over again would redesign every time.
    if (crossoverFrequency == appliedCrossover) return;
    appliedCrossover = crossoverFrequency;
    lowSplit.frequency = crossoverFrequency;
    highSplit.frequency = crossoverFrequency;
}

void RandomPhaseEffect4::controlUpdate() {
    updateParameters();
    ramps.aimDelays(depth, baseDelay, firstUpdate, kControlBlock);
    diffusion::SeededSequence sequence = ramps.aimSeeded(seed, kControlBlock);
    sequence.step();
    randomSeed = static_cast<int32_t>(sequence.state);
    const float m = diffusion::clampUnit(mix);
    gains.aim(1.0f - m, m, firstUpdate, kControlBlock);
    rampActive = ramps.moving() || gains.moving();
    // These delays are recomputed on every update but read only while rampActive is false, when
    // the ramps stand at their targets.
    for (int i = 0; i < 6; ++i) {
        stageDelays[i] = ramps.stageDelay(i);
        wholeDelays[i] = diffusion::wholeStageDelay(allpasses[i], stageDelays[i]);
    }
    updateCounter = 1;
    firstUpdate = false;
}

void RandomPhaseEffect4::processSample(float* outL, float* outR, float inL, float inR) {
    if (firstUpdate || (updateCounter & 63) == 0) {
        controlUpdate();
    } else {
        ++updateCounter;
    }
    const float xL = finiteOrZero(inL);
    const float xR = finiteOrZero(inR);
    float lowL, lowR, highL, highR;
    lowSplit.processSample(&lowL, &lowR, xL, xR);
    // highSplit gets the same input as lowSplit, not lowSplit's output.
    highSplit.processSample(&highL, &highR, xL, xR);

    float left = lowL;
    float right = lowR;
    if (rampActive) {
        diffusion::glidingChains(allpasses, ramps, stereoSpread, left, right);
    } else {
        diffusion::wholeSampleChains(allpasses, wholeDelays, stereoSpread, left, right);
    }
    const float wet = gains.wet.value;
    const float dry = gains.dry.value;
    *outL = (left + highL) * wet + (highL + lowL) * dry;
    *outR = (right + highR) * wet + (highR + lowR) * dry;
    // Ramps and gains advance only while something glides.
    if (rampActive) {
        ramps.advance();
        gains.advance();
    }
}

void RandomPhaseEffect4::reset() {
    updateParameters();
    clearStages();
    // The next sample runs controlUpdate and takes delays and gains at once.
    updateCounter = 0;
    firstUpdate = true;
}

float* RandomPhaseEffect4::argumentField(int32_t position) {
    // The sixth slot is the crossover frequency, where the other variants put dampingFrequency.
    float* const fields[] = {&seed, &depth, &baseDelay, &stereoSpread, &mix, &crossoverFrequency};
    return diffusion::argumentFieldAt(fields, position);
}

int32_t RandomPhaseEffect4::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
