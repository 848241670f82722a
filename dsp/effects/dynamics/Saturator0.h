#pragma once

#include "dsp/effects/EffectBase.h"

#include <cstdint>

namespace TESK {

// Soft-clipping saturation at the sample rate: out = in * dry + softClipDouble(drive * in, knee) * wet on
// each channel. The curve is the identity up to the knee and a tanh shoulder above it (knee 0: plain tanh);
// a knee above 1 gives a shoulder that rises from the knee towards 2 knee - 1 instead of stopping at +-1.
// The curve is odd, so the effect is odd-symmetric. Harmonics above the Nyquist frequency fold back; the
// oversampled Saturator7 avoids that at many times the cost.
//
// Script line "Saturator0" with 4 arguments, in this order: drive, knee, dry, wet.
// Saturator0(drive, knee, dry, wet) builds it with those values in place. Transparent when wet is exactly 0
// and dry exactly 1. The display name is "Saturator 0".
//
// Expression values: a NaN field counts as its default; drive, dry and wet are held within +-1e6 and the
// knee within 0 .. 1e6 (below 0 the curve would jump at zero). No state, so nothing to reset.
//
// Audio thread for processing; no allocation, no lock. Per sample two double-precision tanh at most.
class Saturator0 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 4;

    Saturator0();
    Saturator0(float drive, float knee, float dry, float wet);

    void processSample(float* outL, float* outR, float inL, float inR) override;
    bool isTransparent() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    float drive = 1.0f; // input gain before the clipper; script argument 1
    float knee = 0.0f;  // end of the linear part of the curve; script argument 2
    float dry = 0.0f;   // gain of the unprocessed input; script argument 3
    float wet = 1.0f;   // gain of the clipped signal; script argument 4
};

} // namespace TESK
