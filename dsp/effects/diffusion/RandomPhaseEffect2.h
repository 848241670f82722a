#pragma once

#include "dsp/blocks/HermiteLFO.h"
#include "dsp/effects/diffusion/RandomPhaseDiffuser.h"
#include "dsp/effects/diffusion/RandomPhaseRamps.h"

#include <cstdint>

namespace TESK {

// The three-stage random-phase diffuser on wandering delays: each channel runs through three damped
// allpass stages whose delays follow six random-target LFOs (one per stage) at lfoRate. Every 64 samples
// the LFOs step and the delays, the equal-power dry/wet gains and the LFO values are aimed anew; all of
// them glide linearly in between. A stage is the allpass (0.5 - z^-M) / (1 - 0.5 z^-M) of which the part
// below dampingFrequency is taken out again: above 0.475 of the rate the whole allpass acts, at the default
// 0 (a 20 Hz damper) the wet signal is nearly the input.
//   stage delay = baseDelay + depth * (0.5 + 0.499 * lfo) ms
//
// Script line "RandomPhaseEffect2" with 6 arguments: lfoRate (Hz), depth (ms), baseDelay (ms),
// stereoSpread, mix, dampingFrequency (Hz). RandomPhaseEffect2(lfoRate, depth, baseDelay, stereoSpread,
// mix, dampingFrequency) builds it with those values.
//
// After construction or reset the first sample sets delays and gains at once; later changes glide over 64
// samples. The rings hold 0.02 s (1024 samples at 44.1 kHz); longer delays are held at the longest the
// ring holds. stereoSpread is clamped into [0, 1] for the blend (0: the right chain on the left chain's
// values), mix into [0, 1] for the gains. Non-finite input counts as silence. The LFOs draw from
// globalRandomState (six draws at construction) and run on across reset. Never transparent.
//
// processBlock is a separate interface that nothing in the engine calls: it runs the stages as modulated
// plain allpasses (or damped ones on whole-sample delays when dampingFrequency lies in (0, 22000)) with
// fixed gains; below a stereoSpread of 1 it gives what processSample gives.
//
// Audio thread for processing: per sample six stages (two ring reads, one write, one damper each); LFO
// steps, square roots and damper designs once per 64 samples; no allocation, no lock. setSampleRate and
// setModulationAmount reallocate the rings when their power-of-two size changes.
class RandomPhaseEffect2 : public RandomPhaseDiffuser {
public:
    static constexpr int32_t kArgumentCount = 6;
    static constexpr float kModulationAmount = 0.02f; // seconds of ring at construction

    RandomPhaseEffect2();
    RandomPhaseEffect2(float lfoRate, float depth, float baseDelay, float stereoSpread, float mix,
                       float dampingFrequency);

    // The integer rate, the six stages retuned (a non-finite or negative rate leaves them), then
    // updateParameters.
    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) override;
    // Rebases the ring indices, copies allpassGain (held within [-1, 1]) into the stages and retunes their
    // dampers to dampingFrequency.
    void updateParameters() override;
    // updateParameters, then silences the rings and damper memories; the next sample sets every ramp anew.
    void reset() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    float lfoRate = 0.2f;          // Hz; script argument 1
    float depth = 0.01f;           // ms; script argument 2
    float baseDelay = 0.0f;        // ms; script argument 3
    float stereoSpread = 1.0f;     // script argument 4
    float mix = 1.0f;              // wet share; script argument 5
    float allpassGain = 0.5f;      // coefficient of processBlock's plain form
    float dampingFrequency = 0.0f; // Hz; script argument 6
    HermiteLFO lfos[6];            // LFO i drives stage i; drawn in index order
    diffusion::RandomPhaseRamps ramps;
    diffusion::GainRamps gains;
    bool firstUpdate = true; // the next control update sets every ramp at once

private:
    void controlUpdate();
    void processBlockPlain(const float* inL, const float* inR, float* outL, float* outR, unsigned n,
                           float dry, float wet, bool pureWet);
    void processBlockDamped(const float* inL, const float* inR, float* outL, float* outR, unsigned n,
                            float dry, float wet, bool pureWet);
};

} // namespace TESK
