#pragma once

#include "dsp/blocks/OnePoleFilter.h"
#include "dsp/effects/EffectBase.h"

#include <cstdint>

namespace TESK {

// Harmonic exciter by rectification: each channel is full-wave rectified, a one-pole low-pass at frequency
// takes the rectified signal's low part away, and the remaining high part, times amount, is added to the
// input. A sine gains even harmonics (and no DC); the first-order split lets the harmonics below frequency
// through only weakly (6 dB per octave), so the added brightness sits mainly above frequency.
//
// Script line "Exciter1" with 2 arguments, in this order: frequency (Hz), amount.
// Exciter1(frequency, amount) builds it with those values in place. Never transparent (amount 0 outputs
// the input unchanged). reset is the base's: the filter memories survive a transport start.
//
// The filter follows frequency and the rate at most 64 samples late (a refresh every 64 samples of its
// own counter). Expression values: the filter holds its cutoff within 20 Hz .. 0.475 of the rate and passes
// everything above that; a NaN frequency is taken as 0.475 of the rate; a NaN amount counts as 0 and amount
// is held within +-1e6. A non-finite input clears the filter memory of its channel.
//
// Audio thread for processing; setSampleRate also under the script lock. No allocation, no lock. Per sample
// two one-pole steps; an exp every 64 samples.
class Exciter1 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 2;

    Exciter1();
    Exciter1(float frequency, float amount);

    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // One filter refresh for the block, then the same per sample (refreshCounter untouched).
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) override;
    // Moves frequency and the base's rate into the filter and redesigns it.
    void updateParameters() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    OnePoleFilter lowPass;      // low part of the rectified signal; memories[1] left, [2] right
    int32_t refreshCounter = 0; // samples since the last updateParameters
    float frequency = 5000.0f;  // Hz, cutoff of lowPass; script argument 1
    float amount = 0.0f;        // gain of the added high part; script argument 2

private:
    void processOne(float amountInUse, float* outL, float* outR, float inL, float inR);
};

} // namespace TESK
