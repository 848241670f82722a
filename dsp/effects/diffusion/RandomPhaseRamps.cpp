/*
 * Aims and advances the gliding control values of the random-phase diffusers. Each aim either sets
 * a value at once or spreads the distance over length samples, and the owner advances the values
 * once per sample.
 */
#include "dsp/effects/diffusion/RandomPhaseRamps.h"

#include <cmath>

namespace TESK::diffusion {

namespace {

constexpr float kLongestDelay = 1000.0f; // seconds

float delayTarget(float target, float current) {
    // Returning current means an inf or NaN target leaves the value where it is.
    if (!std::isfinite(target)) return current;
    return target > kLongestDelay ? kLongestDelay : (target < -kLongestDelay ? -kLongestDelay : target);
}

} // namespace

void GainRamps::aim(float dryTarget, float wetTarget, bool immediately, float length) {
    // A pair aimed at 0 and 0 that has settled also counts as unset, so its next aim jumps.
    const bool unset = dry.value == 0.0f && wet.value == 0.0f && dry.step == 0.0f && wet.step == 0.0f;
    if (immediately || unset) {
        dry.set(dryTarget);
        wet.set(wetTarget);
    } else {
        dry.aim(dryTarget, length);
        wet.aim(wetTarget, length);
    }
}

void RandomPhaseRamps::aimDelays(float depthMs, float baseDelayMs, bool immediately, float length) {
    const float baseTarget = delayTarget(0.0005f * depthMs + 0.001f * baseDelayMs, base.value);
    const float depthTarget = delayTarget(0.000499f * depthMs, depth.value);
    // A depth of 10 ms with a baseDelay of 0 gives a base of 0.005 s and a depth of 0.00499 s.
    if (immediately || (base.value == 0.0f && base.step == 0.0f)) {
        base.set(baseTarget);
        depth.set(depthTarget);
    } else {
        base.aim(baseTarget, length);
        depth.aim(depthTarget, length);
    }
}

SeededSequence RandomPhaseRamps::aimSeeded(float seed, float length) {
    SeededSequence sequence(seed);
    for (Ramp& value : modulation) value.aim(sequence.next(), length);
    return sequence;
}

void RandomPhaseRamps::advance() {
    base.advance();
    depth.advance();
    for (Ramp& value : modulation) value.advance();
}

bool RandomPhaseRamps::moving() const {
    if (base.moving() || depth.moving()) return true;
    for (const Ramp& value : modulation) {
        if (value.moving()) return true;
    }
    return false;
}

} // namespace TESK::diffusion
