#pragma once

#include "dsp/blocks/Allpass.h"
#include "dsp/effects/modulation/ModulationRingsEffect.h"

#include <array>
#include <cstdint>

namespace TESK {

// Stereo phaser: each channel runs through eight allpass stages in series (v = x - g * y written into the
// stage's line, output g * v + y, g = 0.5) whose delays are fixed fractions (kStageFactors) of one delay
// swept by a sine LFO shared by both channels, ((s * 0.499 + 0.5) * depth + offset) ms, each read with
// 4-point Hermite interpolation. The previous output, times feedback, is added to the chain's input, and
// out = (chain + in) * 0.707.
//
// Script line "Phaser1" with 4 arguments: rate (Hz), depth (ms), feedback, offset (ms).
// Phaser1(rate, depth, feedback, offset) builds it with those values.
//
// Never transparent: with all parameters 0 the stages sit at their shortest delay and still colour the
// sound. Feedback is used within [-1.414, 1.414]: the loop gain is 0.707 * feedback, so larger values
// only ever run away (NaN counts as 0). The rings hold 0.1 s; a longer delay reads the oldest sample they
// hold. The LFO phase is kept within one period every sample. Nothing non-finite stays in the rings or the
// feedback memory.
//
// Audio thread for processing: one table lookup and sixteen Hermite reads per sample, no allocation, no
// lock. setSampleRate and the modulation switches reallocate the rings when their power-of-two size
// changes (8192 floats each at 44.1 kHz).
class Phaser1 : public ModulationRingsEffect {
public:
    static constexpr int32_t kArgumentCount = 4;
    static constexpr int kStages = 8;
    static constexpr float kModulationHeadroom = 0.1f; // seconds of history each ring holds
    static constexpr float kMaxFeedback = 1.414f;
    // Each stage's delay as a fraction of the swept delay, stage 0 first.
    static constexpr float kStageFactors[kStages] = {1.0f, 0.95f, 0.77f, 0.69f, 0.65f, 0.52f, 0.45f, 0.30f};

    Phaser1();
    Phaser1(float rate, float depth, float feedback, float offset);

    // Every stage retuned (rings, dampers); NaN leaves them.
    void setSampleRate(float rate) override;
    // Brings the stages' rings back near their start every 64 samples (updateParameters).
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // Silences the stages, their dampers and the feedback memory; the LFO runs on.
    void reset() override;
    bool isTransparent() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    float rate = 0.2f;     // Hz; script argument 1
    float depth = 0.01f;   // ms of sweep; script argument 2
    float feedback = 0.0f; // script argument 3
    float offset = 0.0f;   // ms of fixed delay; script argument 4
    float lastL = 0.0f;    // the previous output sample
    float lastR = 0.0f;
    double phase = 0.0; // radians within [0, 2 pi), shared by both channels
    std::array<Allpass, kStages> allpassL;
    std::array<Allpass, kStages> allpassR;

private:
    const float* sineTable;
};

} // namespace TESK
