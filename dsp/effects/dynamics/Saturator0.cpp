/*
 * Computes stateless saturation: each call bounds the four fields again and mixes the input with
 * softClipDouble of the driven input on each channel. Nothing carries from one sample to the next,
 * so there is no reset override.
 */
#include "dsp/effects/dynamics/Saturator0.h"

#include "dsp/blocks/SoftClip.h"
#include "dsp/effects/dynamics/BoundedParameter.h"

#include <algorithm>

namespace TESK {

Saturator0::Saturator0() : EffectBase("Saturator 0") {}

Saturator0::Saturator0(float initialDrive, float initialKnee, float initialDry, float initialWet)
    : Saturator0() {
    drive = initialDrive;
    knee = initialKnee;
    dry = initialDry;
    wet = initialWet;
}

void Saturator0::processSample(float* outL, float* outR, float inL, float inR) {
    const float driveInUse = boundedParameter(drive, 1.0f, kLargestFactor);
    // boundedParameter can return a negative knee, so max clamps it to 0. For example, knee -2 is
    // used as 0, which gives plain tanh.
    const float kneeInUse = std::max(0.0f, boundedParameter(knee, 0.0f, kLargestFactor));
    const float dryInUse = boundedParameter(dry, 0.0f, kLargestFactor);
    const float wetInUse = boundedParameter(wet, 1.0f, kLargestFactor);
    *outL = inL * dryInUse + softClipDouble(driveInUse * inL, kneeInUse) * wetInUse;
    *outR = inR * dryInUse + softClipDouble(driveInUse * inR, kneeInUse) * wetInUse;
}

bool Saturator0::isTransparent() {
    // This compares the raw fields, so a NaN wet (which processing treats as 1) or a NaN dry is
    // never transparent.
    return wet == 0.0f && dry == 1.0f;
}

// Script argument 1 is position 0. Positions outside 0 to 3 get nullptr.
float* Saturator0::argumentField(int32_t position) {
    switch (position) {
        case 0:
            return &drive;
        case 1:
            return &knee;
        case 2:
            return &dry;
        case 3:
            return &wet;
        default:
            return nullptr;
    }
}

int32_t Saturator0::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
