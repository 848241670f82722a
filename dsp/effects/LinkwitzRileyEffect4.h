#pragma once

#include "dsp/blocks/LinkwitzRiley4.h"
#include "dsp/effects/EffectBase.h"

#include <cstdint>

namespace TESK {

// One fourth-order Linkwitz-Riley low-pass or high-pass as an effect: a script that puts a low-pass and a
// high-pass at the same frequency into two parallel paths gets a crossover whose bands sum to a flat
// magnitude. Computes in double precision at the effect's integer sample rate, without the anti-denormal
// offset the stand-alone filter adds.
//
// Script line "LinkwitzRiley4" with 2 arguments: mode (rounded: 0 low-pass, anything else high-pass), then
// frequency in Hz. LinkwitzRileyEffect4(mode, frequency) builds it with those values.
//
// The frequency is clamped into [10, rate / 2 - 10] and the clamped value is written back into the field.
// The clamp is applied before the comparison with the last design, so an expression that keeps asking for
// an out-of-range frequency costs no redesign per sample. A NaN frequency keeps the last one. Never
// transparent. Should the output ever be non-finite (non-finite input), the histories are cleared and the
// sample is output as 0.
//
// Audio thread for processing; no allocation, no lock. Per sample: a few comparisons and two 4th-order
// recursions in double; a redesign (one tan) only when mode, frequency or rate changed.
class LinkwitzRileyEffect4 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 2;

    LinkwitzRileyEffect4();
    LinkwitzRileyEffect4(float mode, float frequency);

    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // Clamps frequency and redesigns when mode, frequency or the rate differ from the last design.
    void updateParameters() override;
    // Clears the histories; the design stays.
    void reset() override;
    bool isTransparent() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    // The design, the histories and the recurrence.
    LinkwitzRiley4 crossover;
    float mode = 0.0f;
    float frequency = 10.0f; // Hz
};

} // namespace TESK
