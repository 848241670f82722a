#pragma once

#include "dsp/blocks/EfficientDelayLine.h"
#include "dsp/blocks/OnePoleFilter.h"
#include "dsp/blocks/SineModulator.h"

namespace TESK {

// The parts of one allpass stage of the diffusers, phasers and reverbs: a delay line, two dampers, a sine
// modulator and the allpass gain. The owners run the stage themselves: with d read from line,
// v = x - gain * d is written into line and the output is gain * v + d. They set the line's modulation
// headroom to the longest delay they read and resize it, and clear the line and the damper memories in
// their reset.
//
// One owner thread. setSampleRate may allocate when a ring's power-of-two size changes. Move-only.
class Allpass {
public:
    Allpass();
    Allpass(Allpass&&) noexcept = default;
    Allpass& operator=(Allpass&&) noexcept = default;

    // Retunes the line (resized), both dampers and the modulator (its ring resized, then one update).
    virtual void setSampleRate(float rate);
    virtual ~Allpass() = default;

    EfficientDelayLine line;
    OnePoleFilter damperA;
    OnePoleFilter damperB;
    bool active = false; // on/off switch for owners that need one
    SineModulator modulator;
    float gain = 0.5f; // allpass coefficient g
};

// An allpass stage holding a second stage inside its loop. Retuning reaches the inner stage first.
class NestedAllpass : public Allpass {
public:
    void setSampleRate(float rate) override;

    Allpass inner;
};

} // namespace TESK
