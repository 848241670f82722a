#pragma once

#include "engine/script/FastMath.h"

namespace TESK {

// The instrument's log2 and 2^x: the same bit-level formulas and constants as the engine's fast ones, so
// they are those, under the names the instrument's pitch, decibel and curve arithmetic uses. Any thread.
inline float approxLog2(float x) {
    return fastLog2(x);
}
inline float approxPow2(float p) {
    return fastPow2(p);
}

// x^p as the instrument's curves use it: 0 for x <= 0 (and for a NaN x).
inline float approxPower(float x, float p) {
    return x > 0.0f ? approxPow2(approxLog2(x) * p) : 0.0f;
}

} // namespace TESK
