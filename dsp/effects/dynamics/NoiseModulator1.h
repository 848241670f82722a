#pragma once

#include "dsp/effects/EffectBase.h"

#include <cstdint>

namespace TESK {

// Amplitude modulation by stereo noise: out = (depth * noise + 1) * in per channel, with the noise kinds of
// NoiseSteps.h drawn from the process-wide generator (-3, the generator's clicks, is white noise here).
// width blends the two noise channels (1: independent, 0: both carry their mean, -1: swapped). A noise
// value is drawn after the output it follows.
//
// Script line "NoiseModulator1" with 4 arguments, in this order: depth, width, noiseType, density.
// NoiseModulator1(depth, width, noiseType, density) builds it with those values in place. Transparent when
// depth is exactly 0. reset clears the noise values.
//
// Expression values: a NaN depth, width or density counts as its default; depth and width are held within
// +-1e6.
//
// Audio thread for processing; no allocation, no lock. One to four draws per sample, shared with every other
// user of the generator.
class NoiseModulator1 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 4;

    NoiseModulator1();
    NoiseModulator1(float depth, float width, float noiseType, float density);

    void processSample(float* outL, float* outR, float inL, float inR) override;
    void reset() override;
    bool isTransparent() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    float depth = 0.0f;     // modulation depth; script argument 1
    float width = 1.0f;     // stereo blend of the noise channels; script argument 2
    float noiseType = 0.0f; // kind of noise (NoiseKind); script argument 3
    float density = 0.5f;   // non-zero share of the sparse kinds; script argument 4
    float noiseL = 0.0f;    // the noise value each channel uses next
    float noiseR = 0.0f;
};

} // namespace TESK
