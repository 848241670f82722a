/*
 * Computes the header's noise amplitude modulation one sample at a time. processSample first uses
 * the stored noise pair, blends it by width and scales each input channel, then draws the next
 * pair, so each sample uses the values drawn one sample earlier. Every field is read again on each
 * sample, and reset clears only the noise pair.
 */
#include "dsp/effects/dynamics/NoiseModulator1.h"

#include "dsp/effects/dynamics/BoundedParameter.h"
#include "dsp/effects/dynamics/NoiseSteps.h"

#include <cmath>

namespace TESK {

NoiseModulator1::NoiseModulator1() : EffectBase("NoiseModulator1") {}

NoiseModulator1::NoiseModulator1(float initialDepth, float initialWidth, float initialNoiseType,
                                 float initialDensity)
    : NoiseModulator1() {
    depth = initialDepth;
    width = initialWidth;
    noiseType = initialNoiseType;
    density = initialDensity;
}

void NoiseModulator1::processSample(float* outL, float* outR, float inL, float inR) {
    const float w = boundedParameter(width, 1.0f, kLargestFactor);
    // Example with noiseL 0.4 and noiseR -0.2: w 1 gives pL 0.4 and pR -0.2, w 0 gives 0.1 on
    // both, and w -1 gives pL -0.2 and pR 0.4.
    const float pL = 0.5f * ((1.0f - w) * noiseR + (1.0f + w) * noiseL);
    const float pR = 0.5f * ((1.0f - w) * noiseL + (1.0f + w) * noiseR);
    // The gain on the input is d * p + 1, so d 0.5 with p -1 halves the input, and d 2 with p -1
    // gives a gain of -1, which flips its sign.
    const float d = boundedParameter(depth, 0.0f, kLargestFactor);
    *outL = (d * pL + 1.0f) * inL;
    *outR = (d * pR + 1.0f) * inR;

    // The NaN density becomes its default here because nextNoiseValue compares draws against
    // density, and a comparison with NaN is false, which would silence the sparse kinds.
    const float densityInUse = std::isnan(density) ? 0.5f : density;
    // Each channel steps from its own previous value, which the walk and leak kinds use. The draws
    // for left and right come one after the other from the shared generator.
    noiseL = nextNoiseValue(noiseType, densityInUse, noiseL);
    noiseR = nextNoiseValue(noiseType, densityInUse, noiseR);
}

void NoiseModulator1::reset() {
    noiseL = noiseR = 0.0f;
}

bool NoiseModulator1::isTransparent() {
    return depth == 0.0f;
}

// Positions are counted from 0, so script argument 1 is position 0. Any other position gets
// nullptr.
float* NoiseModulator1::argumentField(int32_t position) {
    switch (position) {
        case 0:
            return &depth;
        case 1:
            return &width;
        case 2:
            return &noiseType;
        case 3:
            return &density;
        default:
            return nullptr;
    }
}

int32_t NoiseModulator1::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
