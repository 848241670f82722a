/*
 * Scales both channels by a gain argument. Only a finite gain is taken into use; otherwise the
 * last finite gain stays.
 */
#include "dsp/effects/Drive1.h"

#include <cmath>

namespace TESK {

Drive1::Drive1() : EffectBase("Drive1") {}

Drive1::Drive1(float initialGain) : Drive1() {
    gain = initialGain;
    followGain();
}

// A NaN or infinite gain leaves gainInUse unchanged, so the output keeps the previous finite
// scaling.
float Drive1::followGain() {
    if (std::isfinite(gain)) gainInUse = gain;
    return gainInUse;
}

void Drive1::processSample(float* outL, float* outR, float inL, float inR) {
    const float factor = followGain();
    *outL = factor * inL;
    *outR = factor * inR;
}

void Drive1::processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) {
    const float factor = followGain();
    for (unsigned i = 0; i < n; ++i) {
        outL[i] = factor * inL[i];
        outR[i] = factor * inR[i];
    }
}

void Drive1::processMonoBlock(const float* in, float* out, unsigned n) {
    const float factor = followGain();
    for (unsigned i = 0; i < n; ++i) out[i] = factor * in[i];
}

// Both tests read the raw field rather than gainInUse, so a non-finite gain counts as neither
// transparent nor silent.
bool Drive1::isTransparent() {
    return gain == 1.0f;
}

bool Drive1::isSilent() {
    return gain == 0.0f;
}

float* Drive1::argumentField(int32_t position) {
    return position == 0 ? &gain : nullptr;
}

int32_t Drive1::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
