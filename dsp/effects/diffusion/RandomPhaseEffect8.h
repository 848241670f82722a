#pragma once

#include "dsp/blocks/LinkwitzRiley4.h"
#include "dsp/blocks/ParameterWatch.h"
#include "dsp/effects/diffusion/RandomPhaseDiffuser.h"

#include <cstdint>

namespace TESK {

// The block-wise band-split random-phase diffuser: a fourth-order Linkwitz-Riley split at
// crossoverFrequency; the low band is gathered in blocks of 16 samples, weighted by the wet gain and run
// through two chains of three plain allpasses on whole-sample seeded delays, and comes out 15 samples
// late; the dry low band and the high band pass at once:
//   out = low * dryGain + high + chain(low * wetGain, 15 samples earlier)
// dryGain and wetGain are the equal-power gains of mix (or of mixOverride when that is not negative).
// Delays are 0.000499 * depth * r seconds with r from the seed's sequence (stereoSpread blends the right
// chain's values between the left chain's and its own, unclamped); baseDelay takes no part in them.
// Delays and gains change only at a block boundary after one of the watched fields (seed, depth,
// baseDelay, stereoSpread, mix, allpassGain, crossoverFrequency) changed, and in setSampleRate and reset.
//
// Script line "RandomPhaseEffect8" with 6 arguments: seed (rounded), depth (ms), baseDelay (ms),
// stereoSpread, mix, crossoverFrequency (Hz). RandomPhaseEffect8(seed, depth, baseDelay, stereoSpread,
// mix, crossoverFrequency) builds it with those values.
//
// The rings are sized once, for 0.1 s (8192 samples at 44.1 kHz), instead of growing with the delays on
// the audio thread: delays beyond the ring are held at the longest it holds. allpassGain is held within
// [-1, 1]; the crossover within [10, rate / 2 - 10] Hz by the splits. Non-finite input counts as silence.
// Never transparent. Not movable: the watch points at the effect's own fields.
//
// Audio thread for processing: two 4th-order splits per sample and, every 16 samples, 16 samples through
// six stages; no allocation, no lock. Construction registers the watch (allocates); setSampleRate and
// setModulationAmount reallocate the rings when their power-of-two size changes.
class RandomPhaseEffect8 : public RandomPhaseDiffuser {
public:
    static constexpr int32_t kArgumentCount = 6;
    static constexpr float kModulationAmount = 0.1f; // seconds of ring
    static constexpr int kBlock = 16;                // samples per wet block; the wet path lags kBlock - 1

    RandomPhaseEffect8();
    RandomPhaseEffect8(float seed, float depth, float baseDelay, float stereoSpread, float mix,
                       float crossoverFrequency);

    // The integer rate, the six stages and both splits retuned (a non-finite or negative rate leaves the
    // stages), then updateParameters.
    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // Rebases the ring indices, copies allpassGain into the stages, hands a changed crossover to the splits
    // (clearing their memories) and computes the gains and the six delays.
    void updateParameters() override;
    // updateParameters, then silences the rings, the histories, the wet blocks and the splits. The block
    // position runs on.
    void reset() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    float stageDelays[6] = {}; // seconds; 0-2 left chain, 3-5 right chain
    float dryGain = 0.0f;
    float wetGain = 0.0f;
    float mixOverride = -1.0f;       // used instead of mix when not negative
    float seed = 0.0f;               // script argument 1
    float depth = 0.01f;             // ms; script argument 2
    float baseDelay = 0.0f;          // ms; script argument 3
    float stereoSpread = 1.0f;       // script argument 4
    float mix = 1.0f;                // wet share of the low band; script argument 5
    float allpassGain = 0.5f;        // coefficient of the stages
    float crossoverFrequency = 0.0f; // Hz; script argument 6
    LinkwitzRiley4 lowSplit;         // low-pass half
    LinkwitzRiley4 highSplit;        // high-pass half
    // The latest kBlock samples of low left, low right, high left, high right, at the shared write index.
    float history[4][kBlock] = {};
    uint32_t historyWrite = 0;
    float wetBlock[2][kBlock] = {}; // the diffused low band being output
    int32_t blockIndex = 0;         // position in the wet blocks
    ParameterWatch watch;

private:
    void runWetBlocks();

    float appliedCrossover; // the crossover last handed to the splits
};

} // namespace TESK
