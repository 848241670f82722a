#pragma once

#include "dsp/effects/EffectBase.h"

#include <cstdint>

namespace TESK {

// A plain linear gain on both channels: out = gain * in, without clipping or shaping.
//
// Script line "Drive1" with 1 argument: gain. Drive1(gain) builds it with that value in place.
// Transparent at exactly 1, silent at exactly 0. A NaN or infinite gain keeps the last finite gain in use,
// so an expression's hiccup never turns the path into NaN.
//
// Audio thread for processing; no allocation, no lock. Two multiplications per sample.
class Drive1 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 1;

    Drive1();
    explicit Drive1(float gain);

    void processSample(float* outL, float* outR, float inL, float inR) override;
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) override;
    bool isTransparent() override;
    bool isSilent() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    void processMonoBlock(const float* in, float* out, unsigned n);

    float gain = 1.0f;      // the script argument, linear
    float gainInUse = 1.0f; // the last finite gain

private:
    float followGain();
};

} // namespace TESK
