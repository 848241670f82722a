/*
 * Runs the block-wise band-split diffuser. Each sample is split by both fourth-order halves and
 * stored in a 16-slot history, and the output joins the current dry low and high bands with one
 * sample of the current wet block. Every kBlock samples the watched fields are checked, gains and
 * delays are recomputed if any changed, and runWetBlocks turns the stored low band into the next
 * wet block.
 */
#include "dsp/effects/diffusion/RandomPhaseEffect8.h"

#include "dsp/effects/diffusion/DiffusionSupport.h"
#include "dsp/effects/diffusion/RandomPhaseChains.h"
#include "dsp/effects/diffusion/RandomPhaseStages.h"
#include "engine/script/FastMath.h"

#include <limits>

namespace TESK {

using diffusion::finiteOrZero;

RandomPhaseEffect8::RandomPhaseEffect8()
    : RandomPhaseDiffuser("RandomPhaseEffect8", kModulationAmount),
      appliedCrossover(std::numeric_limits<float>::quiet_NaN()) {
    prepareSplits(lowSplit, highSplit);
    setSampleRate(static_cast<float>(sampleRate));
    for (float& delay : stageDelays) delay = 0.0f;
    // mixOverride is not watched, so changing it alone takes effect only when a watched field
    // changes or when reset or setSampleRate runs.
    for (float* field : {&seed, &depth, &baseDelay, &stereoSpread, &mix, &allpassGain, &crossoverFrequency})
        watch.add(field);
    updateParameters();
}

RandomPhaseEffect8::RandomPhaseEffect8(float seedValue, float depthMs, float baseDelayMs, float spread,
                                       float wetShare, float crossover)
    : RandomPhaseEffect8() {
    takeArguments({seedValue, depthMs, baseDelayMs, spread, wetShare, crossover});
    updateParameters();
    watchParametersChanged(watch);
}

void RandomPhaseEffect8::setSampleRate(float rate) {
    setStagesSampleRate(rate);
    lowSplit.setSampleRate(rate);
    highSplit.setSampleRate(rate);
    // The clamp range moved with the rate: hand the crossover over again.
    appliedCrossover = std::numeric_limits<float>::quiet_NaN();
    updateParameters();
}

void RandomPhaseEffect8::updateParameters() {
    diffusion::rebaseStages(allpasses, allpassGain);
    // The splits keep a clamped copy of the frequency, so the comparison is with what they were handed.
    if (crossoverFrequency != appliedCrossover) {
        appliedCrossover = crossoverFrequency;
        for (LinkwitzRiley4* split : {&lowSplit, &highSplit}) {
            split->frequency = crossoverFrequency;
            split->design();
            split->reset();
        }
    }

    const float m = diffusion::clampUnit(mixOverride >= 0.0f ? mixOverride : mix);
    // These are equal-power gains: mix 0.5 gives both gains about 0.707, and mix 0 gives a dry
    // gain of 1 and a wet gain of 0. The tests keep fastSqrt from being called at 0.
    dryGain = 1.0f - m > 0.0f ? fastSqrt(1.0f - m) : 0.0f;
    wetGain = m > 0.0f ? fastSqrt(m) : 0.0f;

    const float scale = 0.000499f * depth;
    diffusion::SeededSequence sequence(seed);
    float values[6];
    for (float& value : values) value = sequence.next();
    const float s = stereoSpread;
    for (int k = 0; k < 3; ++k) {
        stageDelays[k] = scale * values[k];
        // A stereoSpread of 0 copies the left values, 1 takes values 3-5, and 0.5 averages the
        // two.
        stageDelays[k + 3] = scale * ((1.0f - s) * values[k] + s * values[k + 3]);
    }
}

void RandomPhaseEffect8::runWetBlocks() {
    // Oldest first: the slot the write index points at now is the oldest of the latest kBlock.
    for (int k = 0; k < kBlock; ++k) {
        // After slot 15 is written, historyWrite is 32, so k = 0 reads slot 0, which was written
        // 15 samples earlier.
        const uint32_t slot = (historyWrite + static_cast<uint32_t>(k)) & (kBlock - 1);
        wetBlock[0][k] = history[0][slot] * wetGain;
        wetBlock[1][k] = history[1][slot] * wetGain;
    }
    for (int side = 0; side < 2; ++side) {
        for (int stageIndex = side * 3; stageIndex < side * 3 + 3; ++stageIndex) {
            Allpass& stage = allpasses[stageIndex];
            const uint32_t n = diffusion::wholeStageDelay(stage, stageDelays[stageIndex]);
            // Each stage takes the whole block before the next stage starts, which keeps each
            // line's input in sample order.
            for (float& sample : wetBlock[side]) sample = diffusion::wholeSampleStage(stage, sample, n);
        }
    }
}

void RandomPhaseEffect8::processSample(float* outL, float* outR, float inL, float inR) {
    const float xL = finiteOrZero(inL);
    const float xR = finiteOrZero(inR);
    float lowL, lowR, highL, highR;
    lowSplit.processSample(&lowL, &lowR, xL, xR);
    highSplit.processSample(&highL, &highR, xL, xR);
    const uint32_t slot = historyWrite & (kBlock - 1);
    history[0][slot] = lowL;
    history[1][slot] = lowR;
    history[2][slot] = highL;
    history[3][slot] = highR;
    ++historyWrite;

    // The latest sample is in the history before the block runs, so the wet path lags kBlock - 1
    // samples rather than kBlock. Until the first boundary, the zeroed wet block is output.
    if (blockIndex > kBlock - 1) {
        if (watchParametersChanged(watch)) updateParameters();
        runWetBlocks();
        blockIndex = 0;
    }
    *outL = lowL * dryGain + highL + wetBlock[0][blockIndex];
    *outR = lowR * dryGain + highR + wetBlock[1][blockIndex];
    ++blockIndex;
}

void RandomPhaseEffect8::reset() {
    updateParameters();
    clearStages();
    for (auto& ring : history)
        for (float& sample : ring) sample = 0.0f;
    for (auto& block : wetBlock)
        for (float& sample : block) sample = 0.0f;
    lowSplit.reset();
    highSplit.reset();
}

float* RandomPhaseEffect8::argumentField(int32_t position) {
    float* const fields[] = {&seed, &depth, &baseDelay, &stereoSpread, &mix, &crossoverFrequency};
    return diffusion::argumentFieldAt(fields, position);
}

int32_t RandomPhaseEffect8::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
