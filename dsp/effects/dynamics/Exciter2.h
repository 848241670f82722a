#pragma once

#include "dsp/effects/EffectBase.h"

#include <cstdint>

namespace TESK {

// Harmonic exciter on the waveform's turning points: outputs each channel one sample late and pushes every
// strict local maximum or minimum away from the mean of its two neighbours, to (amount + 1) times its
// distance from it. amount 0 is a plain one-sample delay; plateaus (equal neighbours) are no turning points.
//
// Script line "Exciter2" with 1 argument: amount. Exciter2(amount) builds it with that value in place; a
// default-built one has amount 0 (the engine writes the bound value before the first sample anyway). Never
// transparent. reset clears the history; sampleIndex keeps counting.
//
// Expression values: a NaN amount counts as 0 and amount is held within +-1e6. The state is only the last
// two inputs, so a non-finite input affects the next two outputs at most.
//
// Audio thread for processing; no allocation, no lock. A few comparisons per sample.
class Exciter2 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 1;

    Exciter2();
    explicit Exciter2(float amount);

    void processSample(float* outL, float* outR, float inL, float inR) override;
    void reset() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    uint32_t sampleIndex = 0; // counts samples (wrapping); its lowest bit selects the history slot
    float historyL[2] = {};   // the last two left inputs
    float historyR[2] = {};   // the last two right inputs
    float amount = 0.0f;      // emphasis of the turning points; script argument 1
};

} // namespace TESK
