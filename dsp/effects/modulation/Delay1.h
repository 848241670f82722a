#pragma once

#include "dsp/blocks/BiquadFilter.h"
#include "dsp/blocks/EfficientDelayLine.h"
#include "dsp/effects/EffectBase.h"

#include <cstdint>

namespace TESK {

// Stereo feedback delay. Each channel's line receives (its own output at delayTime + input) * feedback,
// passed through one band-pass shared by both channels, so every repeat is band-limited again; feedback
// therefore also sets the level of the first echo, and 0 gives none. The output taps can be shortened
// against each other: spread > 0 shortens the right tap to delayTime * (1 - spread / 2), spread < 0 the
// left one to delayTime * (1 + spread / 2). Delays are whole samples, read trunc(delay * rate) + 1 samples
// back, so an impulse returns after trunc(delayTime * rate) + 1 samples.
//
// Script line "Delay1" with 7 arguments, in this order: feedback, spread, delayTime (seconds),
// filterFrequency (Hz), filterQ, dry, wet. Delay1(feedback, spread, delayTime, filterFrequency, filterQ,
// dry, wet) builds it with those values.
//
// The filter takes a new frequency and Q at its next retarget (every 32 samples) and glides there; the tap
// delays follow delayTime and spread once per 64 samples. Transparent when dry = 1 and wet = 0.
//
// Expression values: feedback is used within [-1, 1] (a gain beyond unity only ever runs away; NaN counts
// as 0). Delays are used from 0 up; the rings hold 2 s and a longer delay reads the ring wrapped
// around (the index is masked). The filter refuses designs from NaN settings and keeps its last one. Nothing
// non-finite is written into the rings; should the loop produce it, the filter memories are cleared. A
// non-finite output sample (absurd gains) is output as 0.
//
// Audio thread for processing: one stereo biquad step and four ring accesses per sample; no allocation, no
// lock. setSampleRate and the modulation switches reallocate the rings when their power-of-two size changes
// (131072 floats each at 44.1 kHz).
class Delay1 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 7;
    static constexpr float kModulationHeadroom = 2.0f; // seconds of history each ring holds
    static constexpr int32_t kBandPass = 5;

    Delay1();
    Delay1(float feedback, float spread, float delayTime, float filterFrequency, float filterQ, float dry,
           float wet);

    void disableModulation() override;
    void enableModulation() override;
    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // Silences the rings and restarts the filter from a fresh design of the current settings.
    void reset() override;
    bool isTransparent() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    EfficientDelayLine lineL;
    EfficientDelayLine lineR;
    float feedback = 0.1f;           // script argument 1
    float spread = -0.1f;            // script argument 2
    float delayTime = 0.5f;          // seconds; script argument 3
    float dry = 1.0f;                // script argument 6
    float wet = 1.0f;                // script argument 7
    float filterQ = 0.01f;           // script argument 5
    float filterFrequency = 1000.0f; // Hz; script argument 4
    float tapDelayL = 0.5f;          // seconds: the left output tap in use
    float tapDelayR = 0.5f;
    BiquadFilter filter; // band-pass in the loop, type 5, gain 0

    // The output taps for a delay time and spread, as refreshed every 64 samples.
    static void tapDelaysFor(float delayTime, float spread, float& left, float& right);

private:
    void setHeadroom(float seconds);
    // Writes band-pass, gain 0, filterFrequency and filterQ into the filter when its settings or its rate
    // differ; with design, designs it at rate.
    void checkFilterSettings(double rate, bool design);
};

} // namespace TESK
