/*
 * Adds brightness by full-wave rectifying each channel, taking away the low part with the shared
 * one-pole filter, and adding the remaining high part times amount to the input. Both channels use
 * the same filter coefficients but keep separate memories, slots 1 and 2. processSample redesigns
 * the filter once every 64 of its own samples through refreshCounter, while processBlock redesigns
 * it once per block. Either way, the filter always follows frequency and the rate through
 * updateParameters.
 */
#include "dsp/effects/dynamics/Exciter1.h"

#include "dsp/effects/dynamics/BoundedParameter.h"

#include <cmath>

namespace TESK {

namespace {

constexpr int32_t kRefreshMask = 63;
// A filter memory beyond this came from a non-finite input and would stay there.
constexpr float kLargestMemory = 1.0e30f;

// The high part of the rectified input on one channel.
float rectifiedHighPart(const OnePoleFilter& filter, float x, float& memory) {
    const float r = std::fabs(x);
    const float low = filter.process(r, memory);
    // A NaN or runaway memory is cleared so the channel recovers on the next sample instead of
    // staying non-finite.
    if (!(std::fabs(memory) <= kLargestMemory)) memory = 0.0f;
    return r - low;
}

} // namespace

Exciter1::Exciter1() : EffectBase("Exciter1") {
    // Designs the filter right away so it holds valid coefficients before any rate or refresh
    // arrives.
    lowPass.cutoff = frequency;
    lowPass.design();
}

Exciter1::Exciter1(float initialFrequency, float initialAmount) : Exciter1() {
    frequency = initialFrequency;
    amount = initialAmount;
    // The delegated constructor designed for the default frequency, so the new one needs a second
    // design.
    updateParameters();
}

void Exciter1::setSampleRate(float rate) {
    // The base rate must be set first, because updateParameters reads sampleRate.
    EffectBase::setSampleRate(rate);
    lowPass.setSampleRate(rate);
    updateParameters();
}

void Exciter1::updateParameters() {
    const float rate = static_cast<float>(sampleRate);
    if (lowPass.cutoff != frequency || lowPass.sampleRate != rate) {
        lowPass.cutoff = frequency;
        lowPass.sampleRate = rate;
    }
    lowPass.design();
}

void Exciter1::processOne(float amountInUse, float* outL, float* outR, float inL, float inR) {
    const float highL = rectifiedHighPart(lowPass, inL, lowPass.memories[1]);
    const float highR = rectifiedHighPart(lowPass, inR, lowPass.memories[2]);
    // Steps the offset once per stereo sample, after both channels have used it.
    lowPass.stepDenormalOffset();
    *outL = highL * amountInUse + inL;
    *outR = highR * amountInUse + inR;
}

void Exciter1::processSample(float* outL, float* outR, float inL, float inR) {
    if ((refreshCounter & kRefreshMask) == 0) {
        updateParameters();
        // Restarting at 0 keeps the counter from overflowing; the next refresh comes after 64
        // increments.
        refreshCounter = 0;
    }
    ++refreshCounter;
    processOne(boundedParameter(amount, 0.0f, kLargestFactor), outL, outR, inL, inR);
}

void Exciter1::processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) {
    updateParameters();
    const float amountInUse = boundedParameter(amount, 0.0f, kLargestFactor);
    // Amount is bounded once for the whole block, and refreshCounter stays untouched.
    for (unsigned i = 0; i < n; ++i) processOne(amountInUse, outL + i, outR + i, inL[i], inR[i]);
}

float* Exciter1::argumentField(int32_t position) {
    switch (position) {
        case 0:
            return &frequency;
        case 1:
            return &amount;
        default:
            return nullptr;
    }
}

int32_t Exciter1::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
