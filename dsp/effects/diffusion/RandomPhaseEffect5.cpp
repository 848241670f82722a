/*
 * Runs the second-order band-split diffuser one sample at a time. controlUpdate runs on the first
 * sample and then once per control block: it aims the delay and gain ramps and works out the
 * whole-sample delays. Each sample is split, its wet shares pass gliding stages while any ramp
 * moves and whole-sample stages once all have settled, and the dry shares are added back.
 * firstUpdate, set by construction, reset and enableModulation, makes the next control update jump
 * straight to its targets.
 */
#include "dsp/effects/diffusion/RandomPhaseEffect5.h"

#include "dsp/effects/diffusion/DiffusionSupport.h"
#include "dsp/effects/diffusion/RandomPhaseChains.h"
#include "dsp/effects/diffusion/RandomPhaseStages.h"

namespace TESK {

using diffusion::finiteOrZero;

namespace {

// Below and above these the input is not split.
constexpr float kLowestCrossover = 20.0f;
constexpr float kHighestCrossover = 20000.0f;

} // namespace

RandomPhaseEffect5::RandomPhaseEffect5() : RandomPhaseDiffuser("RandomPhaseEffect5", kModulationAmount) {
    prepareSplits(lowSplit, highSplit);
    setSampleRate(static_cast<float>(sampleRate));
    // aimSeeded always glides, so on the first control update the modulation values rise from
    // these zeros to the seeded values over one block, while base and depth jump.
    for (diffusion::Ramp& value : ramps.modulation) value.value = 0.0f;
    for (float& delay : stageDelays) delay = 0.0f;
    updateParameters();
}

RandomPhaseEffect5::RandomPhaseEffect5(float seedValue, float depthMs, float baseDelayMs, float spread,
                                       float wetShare, float crossover)
    : RandomPhaseEffect5() {
    takeArguments({seedValue, depthMs, baseDelayMs, spread, wetShare, crossover});
    updateParameters();
}

void RandomPhaseEffect5::enableModulation() {
    RandomPhaseDiffuser::enableModulation();
    firstUpdate = true;
}

void RandomPhaseEffect5::setSampleRate(float rate) {
    setStagesSampleRate(rate);
    lowSplit.setSampleRate(rate);
    highSplit.setSampleRate(rate);
    updateParameters();
}

void RandomPhaseEffect5::updateParameters() {
    diffusion::rebaseStages(allpasses, allpassGain);
    // The splits redesign on their next sample when the frequency differs from their design.
    lowSplit.frequency = crossoverFrequency;
    highSplit.frequency = crossoverFrequency;
}

void RandomPhaseEffect5::controlUpdate() {
    updateParameters();
    // A controlBlockLength of 0 or less counts as 1, which keeps the glide length, a divisor in
    // Ramp::aim, positive.
    const int32_t blockLength = controlBlockLength > 1 ? controlBlockLength : 1;
    const float length = static_cast<float>(blockLength);
    ramps.aimDelays(depth, baseDelay, firstUpdate, length);
    diffusion::SeededSequence sequence = ramps.aimSeeded(seed, length);
    sequence.step();
    randomSeed = static_cast<int32_t>(sequence.state);
    const float m = diffusion::clampUnit(mix);
    lowGains.aim(1.0f - m, m, firstUpdate, length);
    const float h = diffusion::clampUnit(highMix);
    highGains.aim(1.0f - h, h, firstUpdate, length);
    // advance never stops a ramp; a glide ends because the next update re-aims each ramp from
    // where it stands, and a ramp already at its target then gets step 0.
    rampActive = ramps.moving() || lowGains.moving() || highGains.moving();
    for (int i = 0; i < 6; ++i) {
        stageDelays[i] = ramps.stageDelay(i);
        wholeDelays[i] = diffusion::wholeStageDelay(allpasses[i], stageDelays[i]);
    }
    // With a block of 64, this update leaves 63, the next 63 samples count down to 0, and the 65th
    // sample updates again, so there is one update per 64 samples.
    updateCounter = blockLength - 1;
    firstUpdate = false;
}

void RandomPhaseEffect5::processSample(float* outL, float* outR, float inL, float inR) {
    if (firstUpdate || updateCounter <= 0) {
        controlUpdate();
    } else {
        --updateCounter;
    }
    const float xL = finiteOrZero(inL);
    const float xR = finiteOrZero(inR);
    float lowL, lowR, highL, highR;
    // At these extremes the splits are not run, so their memories keep whatever they held.
    if (crossoverFrequency <= kLowestCrossover) {
        lowL = lowR = 0.0f;
        highL = xL;
        highR = xR;
    } else if (crossoverFrequency >= kHighestCrossover) {
        lowL = xL;
        lowR = xR;
        highL = highR = 0.0f;
    } else {
        lowSplit.processSample(&lowL, &lowR, xL, xR);
        highSplit.processSample(&highL, &highR, xL, xR);
        highL = -highL;
        highR = -highR;
    }

    float left = lowL * lowGains.wet.value + highL * highGains.wet.value;
    float right = lowR * lowGains.wet.value + highR * highGains.wet.value;
    if (rampActive) {
        diffusion::glidingChains(allpasses, ramps, stereoSpread, left, right);
    } else {
        diffusion::wholeSampleChains(allpasses, wholeDelays, stereoSpread, left, right);
    }
    *outL = left + lowL * lowGains.dry.value + highL * highGains.dry.value;
    *outR = right + lowR * lowGains.dry.value + highR * highGains.dry.value;
    if (rampActive) {
        ramps.advance();
        lowGains.advance();
        highGains.advance();
    }
}

// updateCounter 0 and firstUpdate make the very next sample run controlUpdate with jumps.
void RandomPhaseEffect5::reset() {
    updateParameters();
    clearStages();
    updateCounter = 0;
    firstUpdate = true;
}

float* RandomPhaseEffect5::argumentField(int32_t position) {
    float* const fields[] = {&seed, &depth, &baseDelay, &stereoSpread, &mix, &crossoverFrequency};
    return diffusion::argumentFieldAt(fields, position);
}

int32_t RandomPhaseEffect5::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
