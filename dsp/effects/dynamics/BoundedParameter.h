#pragma once

namespace TESK {

// How the effects of this folder read a bound float field: the values come from expressions and may be NaN,
// infinite or absurd. A NaN counts as the field's fallback (its value at construction) and anything else is
// held within [-limit, limit], so that products with audio and with each other stay finite and nothing
// non-finite reaches a filter or envelope memory. Any thread; no state.
inline float boundedParameter(float value, float fallback, float limit) {
    if (value != value) return fallback;
    if (value > limit) return limit;
    if (value < -limit) return -limit;
    return value;
}

// The largest gain, drive or depth factor the effects accept (120 dB).
constexpr float kLargestFactor = 1.0e6f;

} // namespace TESK
