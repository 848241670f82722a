#pragma once

#include "dsp/blocks/LinkwitzRiley4.h"
#include "dsp/effects/diffusion/RandomPhaseDiffuser.h"
#include "dsp/effects/diffusion/RandomPhaseRamps.h"

#include <cstdint>
#include <limits>

namespace TESK {

// The band-split random-phase diffuser: a fourth-order Linkwitz-Riley split at crossoverFrequency, the low
// band through two chains of three plain allpasses (coefficient allpassGain) on the seeded delays of
// RandomPhaseEffect3, the high band added back unchanged:
//   out = (chain(low) + high) * mix + (low + high) * (1 - mix)
// so at mix 0 it is the crossover's allpass reconstruction of the input. Delays and gains glide over 64
// samples after a change (interpolated reads); once nothing glides the stages run on whole-sample delays,
// and the right chain then takes its own delays whenever stereoSpread > 0 (while gliding it blends).
//
// Script line "RandomPhaseEffect4" with 6 arguments: seed (rounded), depth (ms), baseDelay (ms),
// stereoSpread, mix, crossoverFrequency (Hz). RandomPhaseEffect4(seed, depth, baseDelay, stereoSpread,
// mix, crossoverFrequency) builds it with those values.
//
// The gliding and the settled stages compute the same recurrence (v = x - g d written, g v + d out), so
// the hand-over from one to the other is seamless. The rings hold 0.02 s (1024 samples at 44.1 kHz);
// longer delays are held at the longest the ring holds. allpassGain is held within [-1, 1], mix within
// [0, 1]; the crossover is held within [10, rate / 2 - 10] Hz by the split filters. Non-finite input
// counts as silence. Never transparent.
//
// Audio thread for processing: two 4th-order splits in double and six stages per sample, the control
// update every 64 samples; no allocation, no lock. setSampleRate and setModulationAmount reallocate the
// rings when their power-of-two size changes.
class RandomPhaseEffect4 : public RandomPhaseDiffuser {
public:
    static constexpr int32_t kArgumentCount = 6;
    static constexpr float kModulationAmount = 0.02f; // seconds of ring at construction

    RandomPhaseEffect4();
    RandomPhaseEffect4(float seed, float depth, float baseDelay, float stereoSpread, float mix,
                       float crossoverFrequency);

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
    float stageDelays[6] = {};    // seconds, at the last control update
    uint32_t wholeDelays[6] = {}; // the same in whole samples of each stage's line
    diffusion::GainRamps gains;
    bool rampActive = true;          // whether any ramp glides
    float seed = 0.0f;               // script argument 1
    float depth = 0.01f;             // ms; script argument 2
    float baseDelay = 0.0f;          // ms; script argument 3
    float stereoSpread = 1.0f;       // script argument 4
    float mix = 1.0f;                // wet share of the low band; script argument 5
    float allpassGain = 0.5f;        // coefficient of the stages
    float crossoverFrequency = 0.0f; // Hz; script argument 6
    bool firstUpdate = true;         // the next control update sets delays and gains at once
    LinkwitzRiley4 lowSplit;         // low-pass half
    LinkwitzRiley4 highSplit;        // high-pass half

private:
    void controlUpdate();

    // The crossover last handed to the splits (they keep a clamped copy); NaN: none yet.
    float appliedCrossover = std::numeric_limits<float>::quiet_NaN();
};

} // namespace TESK
