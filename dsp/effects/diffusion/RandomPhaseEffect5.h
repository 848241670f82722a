#pragma once

#include "dsp/blocks/LinkwitzRiley2.h"
#include "dsp/effects/diffusion/RandomPhaseDiffuser.h"
#include "dsp/effects/diffusion/RandomPhaseRamps.h"

#include <cstdint>

namespace TESK {

// The band-split random-phase diffuser on a second-order split: the input is split at crossoverFrequency
// (Linkwitz-Riley, the high band taken inverted so that low + high is the allpass reconstruction); the
// chains of RandomPhaseEffect4 receive low * mix + high * highMix and the rest of each band is added back:
//   out = chain(low * mix + high * highMix) + low * (1 - mix) + high * (1 - highMix)
// With highMix at its 1 the whole high band always passes the chains and mix sets the low band's share. A
// crossover of 20 Hz or less sends the input through the chains as the high band, 20 kHz or more as the
// low band, without splitting. Delays and gains glide over controlBlockLength samples after a change, then
// the stages run on whole-sample delays, as in RandomPhaseEffect4.
//
// Script line "RandomPhaseEffect5" with 6 arguments: seed (rounded), depth (ms), baseDelay (ms),
// stereoSpread, mix, crossoverFrequency (Hz). RandomPhaseEffect5(seed, depth, baseDelay, stereoSpread,
// mix, crossoverFrequency) builds it with those values. highMix and controlBlockLength are plain fields
// that no script argument reaches.
//
// The rings are sized once, for 0.1 s (8192 samples at 44.1 kHz), instead of growing with the delays on
// the audio thread: a delay expression can never allocate, and delays beyond the ring are held at the
// longest it holds. allpassGain is held within [-1, 1], mix and highMix within [0, 1], controlBlockLength
// at 1 or more. Non-finite input counts as silence. Never transparent.
//
// Audio thread for processing: two 2nd-order splits in double and six stages per sample, the control update
// once per control block; no allocation, no lock. setSampleRate and setModulationAmount reallocate the
// rings when their power-of-two size changes.
class RandomPhaseEffect5 : public RandomPhaseDiffuser {
public:
    static constexpr int32_t kArgumentCount = 6;
    static constexpr float kModulationAmount = 0.1f; // seconds of ring

    RandomPhaseEffect5();
    RandomPhaseEffect5(float seed, float depth, float baseDelay, float stereoSpread, float mix,
                       float crossoverFrequency);

    // Rings back to 0.1 s; the next sample sets every ramp at once.
    void enableModulation() override;
    // The integer rate, the six stages and both splits retuned (a non-finite or negative rate leaves the
    // stages), then updateParameters.
    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // Rebases the ring indices, copies allpassGain into the stages and sets both splits to
    // crossoverFrequency.
    void updateParameters() override;
    // updateParameters, then silences the rings; the next sample sets every ramp anew. The splits keep
    // their memories.
    void reset() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    diffusion::RandomPhaseRamps ramps;
    float stageDelays[6] = {};       // seconds, at the last control update
    uint32_t wholeDelays[6] = {};    // the same in whole samples of each stage's line
    diffusion::GainRamps lowGains;   // dry 1 - mix, wet mix
    diffusion::GainRamps highGains;  // dry 1 - highMix, wet highMix
    bool rampActive = true;          // whether any ramp glides
    int32_t controlBlockLength = 64; // samples per control update and per glide
    float seed = 0.0f;               // script argument 1
    float depth = 0.01f;             // ms; script argument 2
    float baseDelay = 0.0f;          // ms; script argument 3
    float stereoSpread = 1.0f;       // script argument 4
    float mix = 1.0f;                // wet share of the low band; script argument 5
    float highMix = 1.0f;            // wet share of the high band
    float allpassGain = 0.5f;        // coefficient of the stages
    float crossoverFrequency = 0.0f; // Hz; script argument 6
    bool firstUpdate = true;         // the next control update sets delays and gains at once
    LinkwitzRiley2 lowSplit;         // low-pass half
    LinkwitzRiley2 highSplit;        // high-pass half (its output is inverted)

private:
    void controlUpdate();
};

} // namespace TESK
