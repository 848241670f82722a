#pragma once

#include "engine/script/FastMath.h"
#include "reverb/cores/ReverbGuards.h"

#include <cstdint>

// What the four-channel decaying stages share: how four delays spread between a shortest and a longest one,
// and the gain that makes a signal fall by 60 dB in a decay time. Any thread; no state, no allocation.
namespace TESK::reverb {

// Divisors d of the spread 2^(k/d) - 1, by curve index. With 3, four delays spread geometrically from the
// shortest to exactly the longest; the others stop short of it (4) or overshoot it (0.5, 0.25).
inline constexpr float kSpreadCurves[4] = {3.0f, 4.0f, 0.5f, 0.25f};

// Delay k (seconds) of a spread from minDelay over maxDelay - minDelay. Indices beyond the table wrap.
inline float spreadDelay(float minDelay, float maxDelay, uint8_t curveIndex, int32_t k) {
    const float d = kSpreadCurves[curveIndex & 3u];
    return minDelay + (maxDelay - minDelay) * (fastPow2(static_cast<float>(k) / d) - 1.0f);
}

// 10^z the way the reverbs compute it.
inline float tenToThe(float z) {
    return fastPow2(z * 3.321928f);
}

// Gain of a pass of `seconds` for a fall of 60 dB in decayTime seconds; 0 unless decayTime > 0. Never 1 or
// more, whatever the length: a stage in a loop must decay even when its line has no length.
inline float decayGain(float seconds, float decayTime) {
    if (!(decayTime > 0.0f)) return 0.0f;
    return cappedLineGain(tenToThe(-3.0f * seconds / decayTime));
}

} // namespace TESK::reverb
