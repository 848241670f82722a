#pragma once

#include "dsp/effects/EffectBase.h"

#include <cstdint>

namespace TESK {

// Adds stereo noise to the signal: out = level * noise + in * dry per channel. The noise is one of six kinds
// (NoiseSteps.h) drawn from the process-wide generator, or clicks: both channels 1.0 once every
// trunc(rate * density) + 1 samples, the first at the first sample. width blends the two noise channels
// (1: independent, 0: both carry their mean, -1: swapped). A noise value is drawn after the output it
// follows, so each sample outputs the value drawn one sample before.
//
// Script line "NoiseGenerator1" with 5 arguments, in this order: level, dry, width, noiseType, density.
// NoiseGenerator1(level, dry, width, noiseType, density) builds it with those values in place. Transparent
// when level is exactly 0 (the engine then passes the input, also when dry is not 1). reset clears the noise
// values; the click countdown keeps running.
//
// Expression values: a NaN level, dry, width or density counts as its default; level, dry and width are held
// within +-1e6, and the click period within 0 .. about 2^31 samples.
//
// Audio thread for processing; no allocation, no lock. One to four draws per sample. Other effects and
// oscillators draw from the same generator, so the sequence a channel sees depends on them.
class NoiseGenerator1 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 5;

    NoiseGenerator1();
    NoiseGenerator1(float level, float dry, float width, float noiseType, float density);

    void processSample(float* outL, float* outR, float inL, float inR) override;
    void reset() override;
    bool isTransparent() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    float level = 0.0f;     // noise gain; script argument 1
    float dry = 1.0f;       // input gain; script argument 2
    float width = 1.0f;     // stereo blend of the noise channels; script argument 3
    float noiseType = 0.0f; // kind of noise (NoiseKind, or -3 clicks); script argument 4
    float density = 0.5f;   // non-zero share of the sparse kinds, or the click period in seconds; argument 5
    float noiseL = 0.0f;    // the noise value each channel outputs next
    float noiseR = 0.0f;
    int32_t clickCountdown = 0; // samples until the next click

private:
    int32_t clickPeriod() const;
};

} // namespace TESK
