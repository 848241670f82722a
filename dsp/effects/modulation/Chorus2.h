#pragma once

#include "dsp/blocks/EfficientDelayLine.h"
#include "dsp/effects/modulation/ModulationRingsEffect.h"

#include <cstdint>

namespace TESK {

// Stereo chorus: each channel writes its input into its own delay line and reads it back, whole samples,
// at a delay a sine LFO sweeps; the left LFO runs 10 % faster and the right one 10 % slower than `rate`, so
// the channels drift apart. Output = input * dry + delayed * wet.
//   left delay  = (sin(phaseL) * 0.702 + 0.707) * depth + 0.018 s
//   right delay = (sin(phaseR) * 0.495 + 0.5)   * depth + 0.022 s
//
// Script line "Chorus2" with 4 arguments: rate (Hz), depth (seconds of sweep), dry, wet.
// Chorus2(rate, depth, dry, wet) builds it with those values.
//
// A depth of 0 or below (or NaN) passes the input unchanged and freezes lines and LFOs. Transparent when
// wet = 0 and dry = 1. The rings hold 0.2 s (the modulation headroom); a longer delay is not refused but
// reads the ring wrapped around (the index is masked). The LFO phases are kept within one period every
// sample, so slow rates keep their speed however long the effect runs. Non-finite input is written as 0; a
// non-finite output sample (absurd gains) is output as 0.
//
// Audio thread for processing: two sinf and two whole-sample reads per sample, no allocation, no lock.
// setSampleRate and the modulation switches reallocate the rings when their power-of-two size changes
// (0.2 s: 16384 floats each at 44.1 kHz).
class Chorus2 : public ModulationRingsEffect {
public:
    static constexpr int32_t kArgumentCount = 4;
    static constexpr float kModulationHeadroom = 0.2f; // seconds of history each ring holds

    Chorus2();
    Chorus2(float rate, float depth, float dry, float wet);

    void processSample(float* outL, float* outR, float inL, float inR) override;
    // Silences both rings; the LFOs run on from where they were.
    void reset() override;
    bool isTransparent() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    float rate = 3.0f;   // Hz; script argument 1
    float depth = 1.0f;  // seconds of sweep; script argument 2
    float dry = 0.5f;    // script argument 3
    float wet = 0.5f;    // script argument 4
    double phaseL = 0.0; // radians, within [0, 2 pi) after the first sample
    double phaseR = 8192.0;
    EfficientDelayLine lineL;
    EfficientDelayLine lineR;
};

} // namespace TESK
