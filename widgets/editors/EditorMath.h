#pragma once

#include <cstdint>

namespace TESK {

// Float to int32 truncated toward zero without undefined behaviour: NaN gives 0, values beyond the range
// give its ends. Sizes, positions and step counts of editors come from scripts, host calls and state
// chunks, so every such conversion goes through here. Any thread.
inline int32_t truncateToInt(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483520.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

} // namespace TESK
