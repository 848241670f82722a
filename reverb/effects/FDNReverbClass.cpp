/*
 * Builds and runs the four-channel engine. The constructor sets defaults, registers params 0..18
 * with the watch, reserves stage memory and calls setSampleRate. setSampleRate passes the rate to
 * the modulators, tapper and stages, then calls rebuild and reset. rebuild copies params into the
 * modulators, tapper and stages. processSample sends each sample through the tapper, modulator 0
 * and a rotation, then the enabled diffusion stages, then the loops. The loops keep their state
 * between samples in loopState1..3.
 */
#include "reverb/effects/FDNReverbClass.h"

#include "reverb/cores/HouseholderRotate4.h"
#include "reverb/cores/ReverbGuards.h"

#include <algorithm>
#include <cmath>

namespace TESK {

namespace {

// Stage s takes its shortest and longest delay from these params.
constexpr int32_t kMinDelayParam = 4;
constexpr int32_t kDecayParam = 16;
constexpr int32_t kLevel2Param = 19;
constexpr int32_t kLevel3Param = 20;

} // namespace

template <int32_t Channels> FDNReverbClass<Channels>::FDNReverbClass() {
    params[1] = 1.0f;
    params[3] = 1.0f;
    params[kDecayParam] = 2.0f;
    // Only the first 19 params are registered; 19 and 20 are read on every sample and never need a
    // rebuild.
    for (int32_t k = 0; k < kWatchedParameters; ++k) addWatchedParameter(parameterWatch, &params[k]);
    for (DecayingDelayLineSet<Channels>& stage : stages)
        stage.reserveMemory(DecayingDelayLineSet<Channels>::kMaxDelaySeconds);
    setSampleRate(true, 44100.0f);
}

template <int32_t Channels> FDNReverbClass<Channels>::~FDNReverbClass() = default;

template <int32_t Channels> void FDNReverbClass<Channels>::setSampleRate(bool, float rate) {
    // The negated test also catches NaN, so NaN, 0 and negative rates return before anything
    // changes.
    if (!(rate > 0.0f)) return;
    rate = std::min(rate, DecayingDelayLineSet<Channels>::kMaxSampleRate);
    for (ModulatorSet<Channels>& modulator : modulators) modulator.setSampleRate(rate);
    // The tapper takes whole samples per second: 44100.7 becomes 44100.
    tapper.sampleRate = static_cast<int32_t>(rate);
    tapper.line.sampleRate = rate;
    tapper.recalculate();
    for (DecayingDelayLineSet<Channels>& stage : stages) stage.setSampleRate(rate);
    // rebuild runs after every part has the new rate, and reset then clears lines filled at the
    // old rate.
    rebuild();
    reset();
}

template <int32_t Channels> void FDNReverbClass<Channels>::rebuild() {
    for (ModulatorSet<Channels>& modulator : modulators) {
        modulator.depth1 = params[0];
        modulator.depth2 = params[2];
        modulator.rate1 = params[1];
        modulator.rate2 = params[3];
        modulator.update();
    }
    tapper.decayTime = params[kDecayParam];
    // The tapper always spans 0 to 1 ms, whatever the params say.
    tapper.minDelay = 0.0f;
    tapper.maxDelay = 0.001f;
    tapper.curveIndex = 0;
    tapper.recalculate();
    for (int32_t s = 0; s < kStages; ++s) {
        DecayingDelayLineSet<Channels>& stage = stages[s];
        // The diffusion stages and the first loop decay in param 16; stages 4 and 5 in params 17 and 18.
        stage.decayTime = params[s < 4 ? kDecayParam : kDecayParam + s - 3];
        // Stage s reads params 4 + 2s and 5 + 2s: stage 0 reads 4 and 5, stage 5 reads 14 and 15.
        stage.minDelay = params[kMinDelayParam + 2 * s];
        stage.maxDelay = params[kMinDelayParam + 2 * s + 1];
        // Curve 0 for the diffusion stages 0..2, curve 1 for the loop stages 3..5.
        stage.curveIndex = s < 3 ? 0 : 1;
        stage.setDelays();
    }
}

template <int32_t Channels> void FDNReverbClass<Channels>::reset() {
    std::fill(std::begin(loopState1), std::end(loopState1), 0.0f);
    std::fill(std::begin(loopState2), std::end(loopState2), 0.0f);
    std::fill(std::begin(loopState3), std::end(loopState3), 0.0f);
    tapper.line.clear();
    for (DecayingDelayLineSet<Channels>& stage : stages) stage.clear();
    for (ModulatorSet<Channels>& modulator : modulators)
        for (EfficientDelayLine& line : modulator.lines) line.clear();
}

template <int32_t Channels>
void FDNReverbClass<Channels>::stageStep(int32_t stage, float* v, bool allpassed) {
    if (allpassed)
        stages[stage].processAllpassed(v);
    else
        stages[stage].process(v);
    // Modulator k + 1 goes with stage k; modulator 0 follows the tapper, so the seven modulators
    // cover the tapper and six stages.
    modulators[stage + 1].process(v);
    householderRotate4(v);
}

template <int32_t Channels> float FDNReverbClass<Channels>::processSample(float x) {
    float v[Channels];
    tapper.process(v, x);
    modulators[0].process(v);
    householderRotate4(v);
    // Params 5, 7 and 9 are the max delays of stages 0..2; a stage at 0 or below skips its
    // modulator and rotation too.
    if (params[5] > 0.0f) stageStep(0, v, true);
    if (params[7] > 0.0f) stageStep(1, v, true);
    if (params[9] > 0.0f) stageStep(2, v, false);
    float early[Channels];
    std::copy(v, v + Channels, early);

    // The levels scale one loop's output into the next loop's input: beyond 1 they would multiply on the
    // way through, up to infinity.
    const float level2 = reverb::cappedLineGain(params[kLevel2Param]);
    const float level3 = reverb::cappedLineGain(params[kLevel3Param]);
    if (params[kDecayParam] > 0.0f) {
        // Adding the input onto the loop's last output makes the feedback. Stage 4 runs here only
        // while loop 2 is off, so it is never run twice.
        for (int32_t k = 0; k < Channels; ++k) loopState1[k] += v[k];
        stageStep(3, loopState1, true);
        if (!(level2 > 0.0f)) stageStep(4, loopState1, true);
        std::copy(loopState1, loopState1 + Channels, v);
    }
    if (level2 > 0.0f) {
        for (int32_t k = 0; k < Channels; ++k) loopState2[k] += v[k];
        stageStep(4, loopState2, true);
        for (int32_t k = 0; k < Channels; ++k) v[k] += level2 * loopState2[k];
    }
    if (level3 > 0.0f) {
        for (int32_t k = 0; k < Channels; ++k) loopState3[k] += v[k];
        stageStep(5, loopState3, true);
        for (int32_t k = 0; k < Channels; ++k) v[k] += level3 * loopState3[k];
    }
    // With all early channels at 1, v at 0 and loop 2 on: sum = 4 * 0.5 = 2, output -1.
    const float earlyGain = level2 > 0.0f ? 0.5f : 0.25f;
    float sum = 0.0f;
    for (int32_t k = 0; k < Channels; ++k) sum += v[k] + earlyGain * early[k];
    if (!std::isfinite(sum)) {
        // Something overflowed inside a running loop: start again from silence rather than keep it.
        reset();
        return 0.0f;
    }
    return -0.5f * sum;
}

// The only instantiation the static_assert allows; the header declares it extern.
template class FDNReverbClass<4>;

} // namespace TESK
