/*
 * Each sample is cleaned by finiteOrZero and sent into an EfficientFDN6Allpass network. The
 * network's wet output and the cleaned dry input then go to a ReverbOutputStage, which applies the
 * post-delay and the filter corners and mixes the two. processSample calls checkParameters once
 * every 64 samples, so field changes reach both stages in batches. setSampleRate reconfigures both
 * stages and clears the network. argumentField maps the fourteen script positions to their fields.
 */
#include "reverb/effects/AllpassReverb1.h"

#include "dsp/blocks/FiniteOrZero.h"
#include "reverb/cores/ReverbGuards.h"

namespace TESK {

namespace {

// The parameter check runs when the counter's low six bits are 0: once per 64 samples.
constexpr int32_t kCheckMask = 63;

} // namespace

// The delay and both curves are set before setSampleRate, whose recalculate and clear then run
// with every setting in place.
AllpassReverb1::AllpassReverb1() : EffectBase("AllpassReverb1") {
    output.setDelay(postDelay);
    network.setDelaySpreadCurve(true, 1.0f);
    network.setDecayCurve(true, 1.0f);
    setSampleRate(static_cast<float>(sampleRate));
}

AllpassReverb1::~AllpassReverb1() = default;

void AllpassReverb1::setSampleRate(float rate) {
    EffectBase::setSampleRate(rate);
    // A rate that is zero, negative or NaN, or a base rate that ends up non-positive, returns here
    // and leaves both stages configured as before.
    if (!(rate > 0.0f) || sampleRate <= 0) return;
    output.setSampleRate(sampleRate, highPassFrequency, lowPassFrequency);
    network.setSampleRate(true, static_cast<float>(sampleRate));
    network.recalculate();
    network.clear();
    updateParameters();
}

void AllpassReverb1::updateParameters() {}

// sanitised keeps the last good value for any non-finite input, and takeBands runs only when the
// bands changed, so the network is not reprogrammed every 64 samples.
void AllpassReverb1::checkParameters() {
    output.setDelay(postDelay);
    const BandSettings bands =
        goodBands.sanitised(decayTime, lowCrossover, lowDecayFactor, highCrossover, highDecayFactor);
    if (network.bandsDiffer(bands)) network.takeBands(bands);
    output.setCorners(highPassFrequency, lowPassFrequency);
}

void AllpassReverb1::processSample(float* outL, float* outR, float inL, float inR) {
    // After a check the counter is 1; the next 63 calls raise it to 64, and 64 & 63 is 0, so the
    // 65th call checks again.
    if ((updateCounter & kCheckMask) != 0) {
        ++updateCounter;
    } else {
        checkParameters();
        updateCounter = 1;
    }
    // Cleaned once and used for both the network and the dry mix, so a NaN cannot reach the output
    // through either path.
    const float xL = finiteOrZero(inL);
    const float xR = finiteOrZero(inR);
    float wetL = 0.0f, wetR = 0.0f;
    network.process(&wetL, &wetR, xL, xR);
    output.mix(outL, outR, xL, xR, wetL, wetR, dry, wet);
}

void AllpassReverb1::reset() {
    // The network's all-passes and modulators and the post-delay are emptied too: kept, they would replay
    // the tail from before the transport start.
    network.silence();
    output.clear();
}

// Exact comparisons: dry 0.999 or a tiny nonzero wet counts as not transparent.
bool AllpassReverb1::isTransparent() {
    return wet == 0.0f && dry == 1.0f;
}

float* AllpassReverb1::argumentField(int32_t position) {
    // The order follows the script arguments rather than the field declarations: index 0 is
    // decayTime (argument 1), and index 6 is highPassFrequency even though dry and wet are
    // declared before it.
    float* const fields[kArgumentCount] = {&decayTime,
                                           &lowCrossover,
                                           &lowDecayFactor,
                                           &highCrossover,
                                           &highDecayFactor,
                                           &postDelay,
                                           &highPassFrequency,
                                           &lowPassFrequency,
                                           &dry,
                                           &wet,
                                           &network.modRate1,
                                           &network.modDepth1,
                                           &network.modRate2,
                                           &network.modDepth2};
    return position >= 0 && position < kArgumentCount ? fields[position] : nullptr;
}

int32_t AllpassReverb1::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
