/*
 * Carries the wet signal of the six-line reverbs through a per-channel delay scaled by
 * kDelayedGain, a high-pass BiquadFilter and a low-pass BiquadFilter, then mixes it with the dry
 * input. setSampleRate sizes both delay rings for kMaxDelay and designs the filters. setDelay and
 * setCorners later change the settings within those rings. settle is the shared step that writes a
 * filter's settings and reports whether any of them changed.
 */
#include "reverb/effects/ReverbOutputStage.h"

#include "dsp/blocks/FiniteOrZero.h"
#include "reverb/cores/ReservedRing.h"
#include "reverb/cores/ReverbGuards.h"

namespace TESK {

namespace {

constexpr int32_t kHighPassType = 14;
constexpr int32_t kLowPassType = 13;

// Writes x into line and answers the sample its delay delivers.
inline float pass(EfficientDelayLine& line, float x) {
    // Both indices grow freely and are masked on each access, so they wrap inside the ring; the
    // write happens before the read.
    line.buffer[line.writeIndex++ & line.mask] = x;
    return line.buffer[line.readIndex++ & line.mask];
}

} // namespace

ReverbOutputStage::ReverbOutputStage() {
    for (BiquadFilter* filter : {&highPass, &lowPass}) filter->redesignOnRetarget = true;
    setSampleRate(44100, 20.0f, 20000.0f);
    // A fresh stage filters at once instead of gliding in from empty coefficients.
    highPass.reset();
    lowPass.reset();
}

void ReverbOutputStage::setSampleRate(int32_t rate, float highPassFrequency, float lowPassFrequency) {
    if (rate <= 0) return;
    highPassFrequency = reverb::keepFinite(highPassFrequency, goodHighPass);
    lowPassFrequency = reverb::keepFinite(lowPassFrequency, goodLowPass);
    const auto r = static_cast<float>(rate);
    delayLeft.sampleRate = r;
    delayRight.sampleRate = r;
    // The ring is asked to hold kMaxDelay seconds plus one sample (44101 samples at 44100 Hz), so
    // no later delay within range needs a larger ring.
    ring = reverb::ringSizeFor(static_cast<double>(kMaxDelay) * r + 1.0);
    reverb::resizeWithinRing(delayLeft, ring);
    reverb::resizeWithinRing(delayRight, ring);
    // A filter is redesigned when settle changed its settings or when its own rate differs from
    // the new one, so a rate change alone still redesigns it.
    if (settle(highPass, kHighPassType, highPassFrequency) || highPass.sampleRate != r)
        highPass.calculateCoefficients(false, r);
    if (settle(lowPass, kLowPassType, lowPassFrequency) || lowPass.sampleRate != r)
        lowPass.calculateCoefficients(false, r);
}

void ReverbOutputStage::setDelay(float seconds) {
    const float wanted = reverb::keepFinite(seconds, goodDelay);
    // Repeating the same delay leaves the lines untouched; appliedDelay starts at -1, so the first
    // call always applies.
    if (wanted == appliedDelay) return;
    appliedDelay = wanted;
    for (EfficientDelayLine* line : {&delayLeft, &delayRight}) {
        line->delayTime = reverb::clampedLength(wanted, kMaxDelay);
        reverb::resizeWithinRing(*line, ring);
    }
}

void ReverbOutputStage::setCorners(float highPassFrequency, float lowPassFrequency) {
    settle(highPass, kHighPassType, reverb::keepFinite(highPassFrequency, goodHighPass));
    settle(lowPass, kLowPassType, reverb::keepFinite(lowPassFrequency, goodLowPass));
    // The next step retargets, redesigning from the settings at the filter's own rate.
    highPass.retargetCountdown = 0;
    lowPass.retargetCountdown = 0;
}

bool ReverbOutputStage::settle(BiquadFilter& filter, int32_t type, float frequency) {
    if (filter.type == type && filter.gainDb == 0.0f && filter.frequency == frequency && filter.q == 1.0f)
        return false;
    filter.type = type;
    filter.gainDb = 0.0f;
    filter.frequency = frequency;
    filter.q = 1.0f;
    return true;
}

void ReverbOutputStage::process(float& left, float& right) {
    left = kDelayedGain * pass(delayLeft, left);
    right = kDelayedGain * pass(delayRight, right);
    highPass.processStereoSample(&left, &right, left, right);
    lowPass.processStereoSample(&left, &right, left, right);
}

void ReverbOutputStage::mix(float* outL, float* outR, float inL, float inR, float wetL, float wetR, float dry,
                            float wet) {
    process(wetL, wetR);
    const float dryGain = reverb::keepFinite(dry, goodDry);
    const float wetGain = reverb::keepFinite(wet, goodWet);
    *outL = finiteOrZero(inL * dryGain + wetL * wetGain);
    *outR = finiteOrZero(inR * dryGain + wetR * wetGain);
}

void ReverbOutputStage::clear() {
    delayLeft.clear();
    delayRight.clear();
    highPass.reset();
    lowPass.reset();
}

} // namespace TESK
