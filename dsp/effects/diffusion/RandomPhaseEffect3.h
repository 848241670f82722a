#pragma once

#include "dsp/effects/diffusion/RandomPhaseDiffuser.h"
#include "dsp/effects/diffusion/RandomPhaseRamps.h"

#include <cstdint>

namespace TESK {

// The three-stage random-phase diffuser on seeded delays: the stages of RandomPhaseEffect2, but the six
// delays come from a seeded sequence started at the rounded seed, so they are fixed for a seed and glide to
// a new set when the seed changes; the dry/wet gains are linear (dry 1 - mix, wet mix). While nothing
// glides the ramps stand still.
//   stage delay = baseDelay + depth * (0.5 + 0.499 * r_i) ms, r_i the i-th value of the seed's sequence
//
// Script line "RandomPhaseEffect3" with 6 arguments: seed (rounded to an integer), depth (ms), baseDelay
// (ms), stereoSpread, mix, dampingFrequency (Hz). RandomPhaseEffect3(seed, depth, baseDelay, stereoSpread,
// mix, dampingFrequency) builds it with those values.
//
// As a member of another effect (the pitch shifter, the choir voices): construct it, set its fields
// directly (seed, depth, baseDelay, stereoSpread, mix, dampingFrequency; they may change before any
// sample), forward setSampleRate and reset, and call processSample per sample. Parameter changes glide over
// 64 samples, except on the first sample after construction or reset, which takes them at once (the seeded
// delays glide in from 0 over the first 64 samples after construction). The seed's sequence touches no
// shared state; each control update stores the sequence's next state in randomSeed.
//
// The rings hold 0.02 s (1024 samples at 44.1 kHz); longer delays are held at the longest the ring holds.
// stereoSpread is clamped into [0, 1] for the blend (0: the right chain on the left delays), mix into
// [0, 1]. Non-finite input counts as silence. Never transparent.
//
// Audio thread for processing: per sample six stages (two ring reads, one write, one damper each); the
// sequence and damper designs once per 64 samples; no allocation, no lock. setSampleRate and
// setModulationAmount reallocate the rings when their power-of-two size changes.
class RandomPhaseEffect3 : public RandomPhaseDiffuser {
public:
    static constexpr int32_t kArgumentCount = 6;
    static constexpr float kModulationAmount = 0.02f; // seconds of ring at construction

    RandomPhaseEffect3();
    RandomPhaseEffect3(float seed, float depth, float baseDelay, float stereoSpread, float mix,
                       float dampingFrequency);

    // The integer rate, the six stages retuned (a non-finite or negative rate leaves them), then
    // updateParameters.
    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // Rebases the ring indices, copies allpassGain (held within [-1, 1]) into the stages and retunes their
    // dampers to dampingFrequency.
    void updateParameters() override;
    // updateParameters, then silences the rings and damper memories; the next sample sets every ramp anew.
    void reset() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    diffusion::RandomPhaseRamps ramps;
    diffusion::GainRamps gains;
    bool rampActive = true;        // whether any ramp glides
    float seed = 0.0f;             // script argument 1
    float depth = 0.01f;           // ms; script argument 2
    float baseDelay = 0.0f;        // ms; script argument 3
    float stereoSpread = 1.0f;     // script argument 4
    float mix = 1.0f;              // wet share; script argument 5
    float allpassGain = 0.5f;      // copied into the stages; the damped stages do not use it
    float dampingFrequency = 0.0f; // Hz; script argument 6
    bool firstUpdate = true;       // the next control update sets delays and gains at once

private:
    void controlUpdate();
};

} // namespace TESK
