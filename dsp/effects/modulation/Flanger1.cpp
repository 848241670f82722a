/*
 * Runs the flanger. For each sample, the shared LFO value from the sine table gives one delay in
 * seconds for both channels. Each ring receives the input plus feedback times the previous wet
 * sample. A Hermite read at that delay gives the wet signal, and the output mixes wet and input at
 * 0.707. The base class resyncs the two registered rings every 64 samples and handles their sizing
 * and clearing. lastL and lastR carry the wet signal into the next call.
 */
#include "dsp/effects/modulation/Flanger1.h"

#include "dsp/effects/modulation/ModulatedRead.h"
#include "dsp/effects/modulation/TableSine.h"

#include <cmath>

namespace TESK {

namespace {

constexpr float kOutputScale = 0.707f;

// The wet signal within [-2, 2]; NaN counts as 0.
float limitedWet(float wet) {
    if (wet > 2.0f) return 2.0f;
    if (wet < -2.0f) return -2.0f;
    // Only NaN fails the self-comparison.
    return wet == wet ? wet : 0.0f;
}

} // namespace

Flanger1::Flanger1() : ModulationRingsEffect("Flanger1", kModulationHeadroom), sineTable(tableSine1024()) {
    addRing(lineL);
    addRing(lineR);
    setHeadroom(kModulationHeadroom);
}

Flanger1::Flanger1(float initialRate, float initialDepth, float initialFeedback, float initialOffset)
    : Flanger1() {
    rate = initialRate;
    depth = initialDepth;
    feedback = initialFeedback;
    offset = initialOffset;
}

void Flanger1::processSample(float* outL, float* outR, float inL, float inR) {
    refreshRingsEvery64Samples();
    // Example: s = 0, depth 0.01 and offset 0 give 0.005 ms, which is 0.22 samples at 44.1 kHz;
    // hermiteRead raises that to its minimum of about one sample.
    const float seconds = sweptDelaySeconds(tableSine(sineTable, phase), depth, offset);
    const float gain = feedback == feedback ? feedback : 0.0f;

    // The sample is written before the read, so the read is measured from this newest sample.
    lineL.buffer[lineL.writeIndex & lineL.mask] = finiteOrZero(inL + gain * lastL);
    lineR.buffer[lineR.writeIndex & lineR.mask] = finiteOrZero(inR + gain * lastR);
    const float wetL = limitedWet(hermiteRead(lineL, seconds * lineL.sampleRate));
    const float wetR = limitedWet(hermiteRead(lineR, seconds * lineR.sampleRate));
    // The limited value is stored, so the feedback never carries more than 2 in magnitude.
    lastL = wetL;
    lastR = wetR;
    *outL = finiteOrZero((wetL + inL) * kOutputScale);
    *outR = finiteOrZero((wetR + inR) * kOutputScale);

    // The indices advance only after the read, keeping the read relative to this sample's write.
    ++lineL.writeIndex;
    ++lineL.readIndex;
    ++lineR.writeIndex;
    ++lineR.readIndex;
    phase = advanceSweepPhase(phase, rate, sampleRate);
}

void Flanger1::reset() {
    lastL = 0.0f;
    lastR = 0.0f;
    clearRings();
}

bool Flanger1::isTransparent() {
    // A NaN setting fails each comparison, so NaN counts as not transparent.
    return depth <= 0.0f && feedback <= 0.0f && offset <= 0.0f;
}

float* Flanger1::argumentField(int32_t position) {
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

int32_t Flanger1::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
