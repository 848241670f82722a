#pragma once

#include "dsp/effects/EffectBase.h"

#include <cmath>
#include <cstdint>

namespace TESK {

// Scales the difference between the channels about their mid signal m = (L + R) / 2:
// out = (1 - width) * m + width * in per channel, so the mid stays and the side is multiplied by width
// (0 mono, 1 unchanged, 2 doubled, -1 channels swapped).
//
// Script line "StereoExpander1" with 1 argument: width. StereoExpander1(width) builds it with that value.
// Transparent at exactly 1. A NaN or infinite width keeps the last finite width in use.
//
// Audio thread for processing; no allocation, no lock. processSample computes in single precision (inline,
// so the engine's block loop over it needs no call per sample), processBlock forms the mid term in double
// precision.
class StereoExpander1 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 1;

    StereoExpander1();
    explicit StereoExpander1(float width);

    void processSample(float* outL, float* outR, float inL, float inR) override {
        const float w = followWidth();
        const float mid = (inL + inR) * 0.5f;
        const float midPart = (1.0f - w) * mid;
        *outL = midPart + w * inL;
        *outR = midPart + w * inR;
    }
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) override;
    bool isTransparent() override { return width == 1.0f; }
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    float width = 1.0f;      // the script argument
    float widthInUse = 1.0f; // the last finite width

private:
    float followWidth() {
        if (std::isfinite(width)) widthInUse = width;
        return widthInUse;
    }
};

} // namespace TESK
