#pragma once

#include "dsp/blocks/EfficientDelayLine.h"

#include <cstdint>

namespace TESK {

// A modulated delay: writes its input into its own ring and reads it back at a delay that a sine LFO sweeps
// between 2 samples and 2 samples plus depth. The LFO is evaluated once per 64 samples (two sines) and the
// delay moves linearly in between; reads interpolate linearly.
//
// The owner writes depth, rate and phase and then calls update(). update() resizes the ring when the depth
// changed, which allocates only when the ring's power-of-two size changes. A NaN or absurd depth, rate or
// rate of samples cannot push a read outside the ring or leave the phase NaN: the read delay is held
// within the ring and a non-finite phase starts again at 0.
//
// One owner thread (the audio thread); no lock.
class SineModulator {
public:
    SineModulator();
    SineModulator(SineModulator&&) noexcept = default;
    SineModulator& operator=(SineModulator&&) noexcept = default;
    virtual ~SineModulator() = default;

    // Takes the LFO one 64-sample step on: sets currentDelay from the sine at phase and delayIncrement
    // towards the sine at the next phase; resizes the ring for depth plus a margin of 6 samples.
    void update();
    // Writes x and returns the sample read back at the current modulated delay.
    float processSample(float x);

    float depth = 0.0f; // seconds, peak to peak sweep of the delay
    float rate = 0.0f;  // Hz
    EfficientDelayLine line;
    float sampleRate = 44100.0f;
    int32_t stepCounter = 0;     // samples left in the current 64-sample step
    float phase = 0.0f;          // radians
    float currentDelay = 0.0f;   // seconds, for the next sample
    float delayIncrement = 0.0f; // seconds added after each sample
};

} // namespace TESK
