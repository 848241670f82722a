#pragma once

#include "dsp/effects/diffusion/DiffusionSupport.h"

namespace TESK::diffusion {

// One control value gliding linearly towards a target, one step per sample.
struct Ramp {
    float value = 0.0f;
    float step = 0.0f;

    void set(float target) {
        value = target;
        step = 0.0f;
    }
    // Aims at target over length samples. A step too small to move the value lands on the target at once,
    // so a ramp never crawls for ever below the float resolution.
    void aim(float target, float length) {
        step = (target - value) / length;
        if (step != 0.0f && value + step == value) set(target);
    }
    void advance() { value += step; }
    bool moving() const { return step != 0.0f; }
};

// A dry and a wet gain gliding together. They jump to their targets when asked to, or while the pair has
// never been set (both values and both steps 0).
struct GainRamps {
    Ramp dry;
    Ramp wet;

    void aim(float dryTarget, float wetTarget, bool immediately, float length);
    void advance() {
        dry.advance();
        wet.advance();
    }
    bool moving() const { return dry.moving() || wet.moving(); }
};

// The gliding control values of the three-stage random-phase diffusers: one modulation value per stage
// (0-2 left chain, 3-5 right chain) and the base and depth delays in seconds; stage i delays by
// modulation i * depth + base. The owner aims them once per control block and advances them per sample.
//
// Values stay finite whatever the targets: non-finite delay targets keep the current values and finite
// ones are held within +-1000 s (far beyond any ring, which clamps the delays anyway).
class RandomPhaseRamps {
public:
    static constexpr int kStages = 6;

    // Targets from the owner's arguments in milliseconds: base 0.0005 * depth + 0.001 * baseDelay, depth
    // 0.000499 * depth (seconds), so a modulation value of v delays by baseDelay + depth * (0.5 + 0.499 v)
    // ms. Both jump when asked to or while the base ramp is unset (value and step 0); otherwise they glide.
    void aimDelays(float depthMs, float baseDelayMs, bool immediately, float length);
    // Aims the six modulation values at the first six values of the seeded sequence and returns the
    // sequence as it stands after them.
    SeededSequence aimSeeded(float seed, float length);
    // Base, depth and the six modulation values one step on.
    void advance();
    // Whether base, depth or a modulation value still glides.
    bool moving() const;
    // Seconds of delay of stage i at the current values.
    float stageDelay(int i) const { return modulation[i].value * depth.value + base.value; }

    Ramp modulation[kStages];
    Ramp base;  // seconds
    Ramp depth; // seconds
};

} // namespace TESK::diffusion
