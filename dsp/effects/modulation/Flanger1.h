#pragma once

#include "dsp/blocks/EfficientDelayLine.h"
#include "dsp/effects/modulation/ModulationRingsEffect.h"

#include <cstdint>

namespace TESK {

// Stereo flanger: each channel goes through one short delay swept by a sine LFO shared by both channels,
// with feedback of the delayed signal, and is added to the dry signal: out = (wet + in) * 0.707. The delay
// is ((s * 0.499 + 0.5) * depth + offset) ms for the LFO value s, read with 4-point Hermite interpolation
// one sample further back than that (never closer than about one sample). The wet signal is held within
// [-2, 2], so no feedback, however large, can run away.
//
// Script line "Flanger1" with 4 arguments: rate (Hz), depth (ms), feedback, offset (ms).
// Flanger1(rate, depth, feedback, offset) builds it with those values.
//
// Transparent only while depth, feedback and offset are all 0 or below; otherwise even a zero delay makes
// a short comb. The rings hold 0.1 s; a longer delay reads the oldest sample they hold. The LFO phase is
// kept within one period every sample, so slow rates keep their speed however long the effect runs. NaN
// feedback counts as 0, NaN delays read at the shortest delay; nothing non-finite stays in the rings or
// the feedback memory.
//
// Audio thread for processing: one table lookup and two Hermite reads per sample, no allocation, no lock.
// setSampleRate and the modulation switches reallocate the rings when their power-of-two size changes
// (8192 floats each at 44.1 kHz).
class Flanger1 : public ModulationRingsEffect {
public:
    static constexpr int32_t kArgumentCount = 4;
    static constexpr float kModulationHeadroom = 0.1f; // seconds of history each ring holds

    Flanger1();
    Flanger1(float rate, float depth, float feedback, float offset);

    // Brings the rings back near their start every 64 samples (updateParameters).
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // Silences the rings and the feedback memory; the LFO runs on.
    void reset() override;
    bool isTransparent() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    float rate = 0.2f;     // Hz; script argument 1
    float depth = 0.01f;   // ms of sweep; script argument 2
    float feedback = 0.0f; // script argument 3
    float offset = 0.0f;   // ms of fixed delay; script argument 4
    float lastL = 0.0f;    // the previous sample's wet signal
    float lastR = 0.0f;
    double phase = 0.0; // radians within [0, 2 pi), shared by both channels
    EfficientDelayLine lineL;
    EfficientDelayLine lineR;

private:
    const float* sineTable;
};

} // namespace TESK
