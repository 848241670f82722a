/*
 * Scales the stereo width by blending each channel with the mid signal: (1 - w) * (L + R) / 2 + w
 * * channel, with w from followWidth and the blend computed in double.
 */
#include "dsp/effects/StereoExpander1.h"

#include <cmath>

namespace TESK {

StereoExpander1::StereoExpander1() : EffectBase("StereoExpander1") {}

StereoExpander1::StereoExpander1(float initialWidth) : StereoExpander1() {
    width = initialWidth;
    followWidth();
}

void StereoExpander1::processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) {
    const float w = followWidth();
    // Example: w = 0 turns L 1, R 0 into 0.5 and 0.5; w = 2 gives 1.5 and -0.5; w = 1 passes both
    // unchanged.
    const double midWeight = 1.0 - static_cast<double>(w);
    for (unsigned i = 0; i < n; ++i) {
        const float left = inL[i];
        const float right = inR[i];
        const double midPart = midWeight * static_cast<double>((left + right) * 0.5f);
        outL[i] = static_cast<float>(midPart + static_cast<double>(w) * left);
        outR[i] = static_cast<float>(midPart + static_cast<double>(w) * right);
    }
}

float* StereoExpander1::argumentField(int32_t position) {
    return position == 0 ? &width : nullptr;
}

int32_t StereoExpander1::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
