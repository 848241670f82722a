/*
 * Runs a nested allpass per channel on whole-sample delays. The constructors size the four rings
 * and derive both delays in samples. Each processSample clamps the gains and lets followDelays
 * recompute the sample delays only when a delay field changed. It then runs nestedStep on each
 * channel, where the inner allpass filters what leaves the outer delay and every written value
 * passes through its stage's sine modulator. setModulators sets depth, rate and phase of the four
 * modulators.
 */
#include "dsp/effects/diffusion/NestedAPEffect1.h"

#include "dsp/effects/diffusion/DiffusionSupport.h"
#include "dsp/effects/diffusion/RandomPhaseStages.h"

#include <cmath>

namespace TESK {

namespace {

constexpr float kPi = 3.14159265f;

// Non-positive and NaN depths give 0; larger ones are capped at kDeepestSweep.
float usableDepth(float seconds) {
    if (!(seconds > 0.0f)) return 0.0f;
    return seconds < NestedAPEffect1::kDeepestSweep ? seconds : NestedAPEffect1::kDeepestSweep;
}

float usableRate(float hertz) {
    return std::isfinite(hertz) ? hertz : 0.0f;
}

// Each value is followed by a modulator update, as the script line sets them.
void configure(SineModulator& modulator, float depth, float rate) {
    modulator.depth = usableDepth(depth);
    modulator.update();
    modulator.rate = usableRate(rate);
    modulator.update();
}

void setPhase(SineModulator& modulator, float phase) {
    modulator.phase = phase;
    modulator.update();
}

} // namespace

NestedAPEffect1::NestedAPEffect1() : EffectBase("NestedAPEffect1") {
    for (EfficientDelayLine* line :
         {&nestedL.line, &nestedL.inner.line, &nestedR.line, &nestedR.inner.line}) {
        line->modulationHeadroom = kRingHeadroom;
        line->resize();
    }
    // The applied delays start at -1, so this first call always derives the sample delays.
    followDelays();
}

NestedAPEffect1::NestedAPEffect1(float outer, float inner, float outerSeconds, float innerSeconds)
    : NestedAPEffect1() {
    outerGain = outer;
    innerGain = inner;
    outerDelay = outerSeconds;
    innerDelay = innerSeconds;
    // Runs again because the delegated constructor derived the delays from the defaults.
    followDelays();
}

void NestedAPEffect1::setModulators(const float* values, int32_t count) {
    // Fewer than two values leave all four modulators as they were.
    if (values == nullptr || count < 2) return;
    SineModulator& outerL = nestedL.modulator;
    SineModulator& innerL = nestedL.inner.modulator;
    SineModulator& outerR = nestedR.modulator;
    SineModulator& innerR = nestedR.inner.modulator;
    if (count >= 4) {
        configure(outerL, values[0], values[1]);
        configure(innerL, values[2], values[3]);
        configure(outerR, values[0], values[1]);
        configure(innerR, values[2], values[3]);
    } else {
        for (SineModulator* modulator : {&outerL, &innerL, &outerR, &innerR})
            configure(*modulator, values[0], values[1]);
    }
    setPhase(outerL, 0.0f);
    setPhase(innerL, 0.5f * kPi);
    setPhase(outerR, kPi);
    setPhase(innerR, 4.712389f);
}

uint32_t NestedAPEffect1::delaySamplesFor(float seconds, uint32_t ringSize) {
    // A delay under one sample reads the oldest slot of the smallest ring, 2 samples back.
    const uint32_t n = diffusion::wholeDelay(kLineRate * seconds, ringSize);
    // Example: 0.01 s gives 441 samples; 0.00001 s gives 0.441, which truncates to 0 and so
    // becomes 2.
    return n == 0 ? 2u : n;
}

void NestedAPEffect1::followDelays() {
    // A NaN delay never equals its applied copy, so it is re-derived on every call and gives 2
    // samples. The left rings' sizes serve both channels.
    if (outerDelay == appliedOuterDelay && innerDelay == appliedInnerDelay) return;
    appliedOuterDelay = outerDelay;
    appliedInnerDelay = innerDelay;
    outerDelaySamples = delaySamplesFor(outerDelay, nestedL.line.size);
    innerDelaySamples = delaySamplesFor(innerDelay, nestedL.inner.line.size);
}

namespace {

// One channel of the nested allpass: the inner stage runs on what leaves the outer delay, and the outer
// loop feeds back through both. Returns the nested allpass's output.
float nestedStep(NestedAllpass& stage, float x, float gO, float gI, uint32_t outerDelay,
                 uint32_t innerDelay) {
    EfficientDelayLine& outer = stage.line;
    EfficientDelayLine& inner = stage.inner.line;
    // Both reads happen before either write, so each one takes the sample written that many steps
    // earlier.
    const float u = outer.buffer[(outer.writeIndex - outerDelay) & outer.mask];
    const float s = inner.buffer[(inner.writeIndex - innerDelay) & inner.mask];

    // Inner allpass: t goes into the inner ring through the modulator, and z = gI t + s is its
    // output, which stands in for the outer delay's output.
    const float t = diffusion::finiteOrZero(u - gI * s);
    inner.buffer[inner.writeIndex & inner.mask] = stage.inner.modulator.processSample(t);
    ++inner.writeIndex;
    ++inner.readIndex;
    const float z = gI * t + s;

    // Outer allpass around it: e feeds the outer ring, and the output is gO e + z.
    const float e = diffusion::finiteOrZero(x - gO * z);
    outer.buffer[outer.writeIndex & outer.mask] = stage.modulator.processSample(e);
    ++outer.writeIndex;
    ++outer.readIndex;
    return gO * e + z;
}

} // namespace

void NestedAPEffect1::processSample(float* outL, float* outR, float inL, float inR) {
    // The gains are clamped every sample, so changed gain fields act at once.
    const float gO = diffusion::clampFeedback(outerGain);
    const float gI = diffusion::clampFeedback(innerGain);
    nestedL.gain = nestedR.gain = gO;
    nestedL.inner.gain = nestedR.inner.gain = gI;
    followDelays();
    const float dryLevel = diffusion::finiteOrZero(dry);
    const float wetLevel = diffusion::finiteOrZero(wet);

    // Input is sanitised before both the loop and the dry term, so non-finite input also leaves
    // the dry part silent.
    const float xL = diffusion::finiteOrZero(inL);
    const float xR = diffusion::finiteOrZero(inR);
    const float yL = nestedStep(nestedL, xL, gO, gI, outerDelaySamples, innerDelaySamples);
    const float yR = nestedStep(nestedR, xR, gO, gI, outerDelaySamples, innerDelaySamples);
    *outL = dryLevel * xL + wetLevel * yL;
    *outR = dryLevel * xR + wetLevel * yR;
}

void NestedAPEffect1::updateParameters() {}

void NestedAPEffect1::reset() {
    for (NestedAllpass* stage : {&nestedL, &nestedR}) {
        // The static_cast takes the outer stage as its Allpass base, so the outer and inner parts
        // are cleared alike.
        for (Allpass* part : {static_cast<Allpass*>(stage), &stage->inner}) {
            part->line.clear();
            part->modulator.line.clear();
            diffusion::clearDamperMemories(*part);
        }
    }
}

float* NestedAPEffect1::argumentField(int32_t position) {
    switch (position) {
        case 0:
            return &outerGain;
        case 1:
            return &innerGain;
        case 2:
            return &outerDelay;
        case 3:
            return &innerDelay;
        default:
            return nullptr;
    }
}

int32_t NestedAPEffect1::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
