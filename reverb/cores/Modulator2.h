#pragma once

#include "dsp/blocks/EfficientDelayLine.h"
#include "dsp/blocks/HermiteLFO.h"

#include <cstdint>

namespace TESK {

// A delay line whose read position two random low-frequency oscillators move (each a HermiteLFO stepped
// every blockLength + 1 samples and glided in between), plus optional delay and amplitude noise: the
// modulated delay inside the six-line and sixteen-line networks. The delay in seconds is
// current1 * depth1 + current2 * depth2 (+ noise * delayNoiseDepth), read with a four-point cubic in double
// precision, and never shorter than 1.0000009537 samples; with both depths 0 it is a plain delay of about one
// sample.
//
// Noise kinds (draws from globalRandomState): 0 uniform in -1..1; 1 n = n * u + (2v - 1) for two uniform
// draws u, v in 0..1; 2 a random walk held within about -1..1; other kinds no noise and no draw.
//
// The owner sets depth1, rate1, depth2, rate2 and the noise settings, then calls update() (which may
// allocate when the line needs a larger power of two). The read never leaves the line's history: a delay
// longer than the line holds (noise of kind 1 can wander beyond 1, an owner can forget update) is read at
// the longest the ring allows. One owner thread; process allocates nothing.
class Modulator2 {
public:
    // Restarts both oscillators (each at a fresh random value) and sizes the line for 44.1 kHz.
    Modulator2();
    virtual ~Modulator2() = default;

    // Rate in samples per second; a rate that is not above 0 is ignored. Re-sizes the line, then update().
    void setSampleRate(float rate);
    // increment1 and increment2 from the rates; the line holds 6 samples plus depth1 + depth2 +
    // delayNoiseDepth seconds.
    void update();
    // Writes input and returns the delayed, modulated sample.
    float process(float input);
    // process with a linear read between the two samples around the position, and a delay down to
    // kMinimumLinearDelay: the sixteen-line network's form, which adds almost no delay of its own.
    float processLinear(float input);

    float depth1 = 0.0f; // seconds
    float rate1 = 0.0f;  // Hz
    float depth2 = 0.0f; // seconds
    float rate2 = 0.0f;  // Hz
    HermiteLFO oscillator1;
    HermiteLFO oscillator2;
    EfficientDelayLine line;
    float increment1 = 0.0f; // rate1 / sampleRate
    float increment2 = 0.0f;
    float sampleRate = 44100.0f;
    float delayNoise = 0.0f;     // current value of the delay noise
    float amplitudeNoise = 0.0f; // current value of the amplitude noise
    int32_t delayNoiseKind = 1;
    int32_t amplitudeNoiseKind = 1;
    float delayNoiseDepth = 0.0f;     // seconds; 0 turns it off
    float amplitudeNoiseDepth = 0.0f; // relative; 0 turns it off
    int32_t blockLength = 128;        // samples between oscillator steps

    // The shortest delay in samples a read uses.
    static constexpr double kMinimumDelay = 1.0000009537;
    // The shortest delay in samples a linear read uses.
    static constexpr double kMinimumLinearDelay = 0.0000001;

    // The next value of a noise of the given kind after n (n itself for an unknown kind, with no draw).
    static float nextNoise(int32_t kind, float n);

private:
    // Steps the oscillators and the noises; answers the delay in seconds and applies the amplitude noise
    // to x.
    float modulatedDelay(float& x);
    // Writes x and answers the ring position (in samples, before masking) of a read d seconds back, held
    // within shortest samples and the ring less `unread` slots.
    double writeAndFindRead(float x, float d, double shortest, double unread);
};

} // namespace TESK
