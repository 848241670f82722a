#pragma once

#include <cmath>

namespace TESK {

// x when it is finite, else 0: what an effect writes into a delay line or filter memory, or keeps as
// feedback, so that one NaN or infinity (from the input or a runaway loop) never stays there for good.
// Any thread; no state.
inline float finiteOrZero(float x) {
    return std::isfinite(x) ? x : 0.0f;
}

} // namespace TESK
