#pragma once

#include <cstdint>

namespace TESK {

// Random-target oscillator of the random-phase diffusers and the reverb modulators: it moves from one random
// target to the next once per unit of phase, along a smooth step with zero slope at both ends (next) or in a
// straight line (nextLinear). Targets are drawn from globalRandomState within [minimum, maximum], or with
// averageOfThree from the mean of three draws plus 0.25 of the range (so within 0.25 .. 1.25 of it).
//
// Owners that step the oscillator only now and then and glide in between use the ramp: rampStep and
// rampCountdown, with `value` as the ramp's current value (advanceRamp is the shared rule). The owner sets
// minimum, maximum and averageOfThree directly.
//
// An increment that is negative or NaN holds the phase (the phase stays in [0, 2) and the output within the
// segment's ends whatever an expression feeds it). One owner thread; draws go to the shared generator;
// no allocation.
class HermiteLFO {
public:
    // Takes exactly one draw: the first target, which is also the first value.
    HermiteLFO();
    virtual ~HermiteLFO() = default;

    // Advances phase by increment (segments per sample: segment rate / sample rate) and returns the smooth
    // step's value at the new phase.
    float next(float increment);
    // Returns the straight-line value at the phase before the advance, then advances like next.
    float nextLinear(float increment);
    // Empties the ramp and starts again from a fresh draw, which becomes both target and value; phase 1, so
    // the next step begins a segment from that value.
    void restart();
    // The owners' glide between points: counts the ramp down; when it had run out, steps the oscillator by
    // segmentIncrement (next), shapes the new value into 0 .. 1 and aims the ramp there from its current
    // value over blockLength samples. Then value moves one step. So a new point is taken every
    // blockLength + 1 samples, and value never moves by more than one step per call.
    float advanceRamp(float segmentIncrement, int32_t blockLength);

    float slopeTwice = 0.0f;  // 2 * (target - start)
    float slopeThrice = 0.0f; // 3 * (target - start)
    bool averageOfThree = false;
    float start = 0.0f;  // value at the beginning of the segment
    float target = 0.0f; // value at its end
    float phase = 1.0f;  // position in the segment, 0 .. 1
    float value = 0.0f;  // the last output; the ramp's current value
    float minimum = 0.0f;
    float maximum = 1.0f;
    float rampStep = 0.0f;     // per sample
    int32_t rampCountdown = 0; // samples until the next point

private:
    float drawTarget() const;
    void advance(float increment);
};

} // namespace TESK
