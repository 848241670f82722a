#pragma once

#include "dsp/blocks/BiquadFilter.h"
#include "dsp/effects/EffectBase.h"

#include <cstdint>

namespace TESK {

// Degrades a stereo signal in three optional stages: sample-rate reduction (a low-pass at 0.495 of the
// reduced Nyquist rate, then a new value held every holdSteps samples with linear interpolation between the
// last two held values), bit-depth reduction (truncation towards zero on a grid of 2^bits levels) and a
// resonant band-pass at 1100 Hz.
//
// Script line "Bitcrusher2" with 3 arguments: crush (0 off .. 1 one level; bits = round(20 (1 - crush^1/4))),
// downsample (division factor, clamped to [1, 32] and rounded), resonance (0 off, else band-pass Q =
// 0.01 + 3 resonance). Bitcrusher2(crush, downsample, resonance) builds it with those values.
//
// processSample refreshes the grid, the division and the two filters' settings every 64 samples (the first
// sample refreshes at once); the filters redesign at their next retarget and glide there. The block
// operations run the band-pass first, processSample runs it last; nothing in the engine calls them.
// Transparent when crush is 0, the rounded division 1 and resonance 0.
//
// Expression values: crush is used clamped to [0, 1] (a NaN crush truncates nothing), a NaN downsample
// counts as 1, a NaN or non-positive resonance switches the band-pass off; a design the filters refuse keeps
// the last one. Both filters are designed at the effect's sample rate. Should the output ever be non-finite
// (non-finite input), filter memories and held values are cleared and the sample is output as 0.
//
// Audio thread for processing; no allocation, no lock. Per sample at most two stereo biquad steps, one
// interpolation and one truncation; the fast log and power once per 64 samples.
class Bitcrusher2 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 3;

    Bitcrusher2();
    Bitcrusher2(float crush, float downsample, float resonance);

    void processSample(float* outL, float* outR, float inL, float inR) override;
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) override;
    // Clears both filters and the held values; holdCounter keeps counting.
    void reset() override;
    bool isTransparent() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    void processMonoBlock(const float* in, float* out, unsigned n);

    float heldPrevL = 0.0f, heldPrevR = 0.0f; // the previously held sample of each channel
    float heldL = 0.0f, heldR = 0.0f;         // the most recently held sample
    float crush = 0.0f;                       // 0 .. 1; script argument 1
    float downsample = 1.0f;                  // script argument 2
    uint32_t holdCounter = 0;                 // samples since the last held value
    BiquadFilter antiAlias;                   // low-pass before the hold
    BiquadFilter bandPass;                    // band-pass at 1100 Hz after the truncation
    float resonance = 0.0f;                   // script argument 3
    uint32_t holdSteps = 1;                   // the rounded division in use
    float levels = 1048576.0f;                // 2^bits, the truncation grid in use

    // The grid and the division the fields ask for.
    static float levelsFor(float crush);
    static uint32_t holdStepsFor(float downsample);

private:
    // Writes the settings into the filter when they differ, then switches its redesign at retarget on.
    void retune(BiquadFilter& filter, int32_t type, float frequency, float q);
    // The same settings designed at once, for the block operations.
    void retuneNow(BiquadFilter& filter, int32_t type, float frequency, float q);
    float antiAliasFrequency(uint32_t steps) const;
    float bandPassQ() const;
    void holdStereo(float& left, float& right, uint32_t steps);
    void recoverIfNonFinite(float& left, float& right);
};

} // namespace TESK
