#pragma once

#include <cmath>
#include <cstdint>

// The guards every reverb applies where a script-bound value reaches its networks. Expressions may deliver
// NaN, infinities, 0, negative or absurd values at any sample; a reverb must keep sounding, so a value that
// is not finite keeps the last good one, conversions to integers are range-checked first, and feedback gains
// stay below 1 whatever the decay time or line length. Any thread; no state of their own, no allocation.
namespace TESK::reverb {

// The largest feedback gain a line may get. Below 1 so that no setting (an endless decay time, a line of
// no length) lets a loop grow; at 44.1 kHz a 2048-sample line at this gain still takes hours to fall 60 dB.
inline constexpr float kMaxLineGain = 0.99999f;

// value when it is finite (and then remembered in lastGood), else the last good value.
inline float keepFinite(float value, float& lastGood) {
    if (std::isfinite(value)) lastGood = value;
    return lastGood;
}

// A feedback gain held within [0, kMaxLineGain]; NaN gives 0 (the loop falls silent rather than sticks).
inline float cappedLineGain(float gain) {
    if (!(gain > 0.0f)) return 0.0f;
    return gain < kMaxLineGain ? gain : kMaxLineGain;
}

// A length or time held within [0, maximum]; NaN gives 0.
inline float clampedLength(float value, float maximum) {
    if (!(value > 0.0f)) return 0.0f;
    return value < maximum ? value : maximum;
}

// value truncated toward zero and wrapped modulo 2^32 into state, the way a 32-bit seed register takes any
// number; false (state untouched) when value is not finite.
inline bool wrapToState(double value, uint32_t& state) {
    if (!std::isfinite(value)) return false;
    double wrapped = std::fmod(std::trunc(value), 4294967296.0);
    if (wrapped < 0.0) wrapped += 4294967296.0;
    state = static_cast<uint32_t>(wrapped);
    return true;
}

} // namespace TESK::reverb
