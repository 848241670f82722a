#pragma once

#include "engine/script/FastMath.h"

#include <cmath>
#include <cstdint>

namespace TESK {

// How an expression target moves towards its binding's new value. A binding's smoothing coefficient c,
// as "SetParameterSmoothingTime" gives it: c > 0 exponential (the remaining distance's factor per sample
// at 44100 Hz), c < 0 linear (-c units per second), 0 none. The engine converts c once for the rate the
// binding runs at (samples or frames per second) and then takes steps of one or more of those periods.
// Any thread; no state, no allocation.

// c raised to 44100 / rate through the fast approximations; 0 when c is not above 0 (NaN included). A rate
// that is not above 0 counts as 44100.
inline float frameSmoothingCoefficient(float rate, float c) {
    if (!(c > 0.0f)) return 0.0f;
    const float r = rate > 0.0f ? rate : 44100.0f;
    return fastPow2(fastLog2(c) * (44100.0f / r));
}

// The coefficient per period of the rate: linear slopes per period, exponential factors per period.
inline float convertSmoothingCoefficient(float c, float rate) {
    if (c < 0.0f) return c / (rate > 0.0f ? rate : 44100.0f);
    if (c > 0.0f) return frameSmoothingCoefficient(rate, c);
    return 0.0f;
}

// One step of `steps` periods from x towards v with the converted coefficient c, as the audio side takes
// it. Exponential steps that no longer move x in single precision land on v.
inline float smoothingStep(float x, float v, float c, float steps) {
    if (c < 0.0f) {
        if (x >= v) return std::fmax(v, x + c * steps);
        return std::fmin(v, x - c * steps);
    }
    if (x == v) return x;
    const float g = steps == 1.0f ? c : ::powf(c, steps);
    const float m = (1.0f - g) * v + g * x;
    return g > 0.0f && m == x ? v : m;
}

// One frame step of the GUI side from x towards v with the per-frame coefficient g (c / f for linear,
// frameSmoothingCoefficient (f, c) for exponential). Besides the no-progress rule, an exponential step
// that lands where a further step could not move it goes the rest of the way.
inline float frameStep(float x, float v, float g) {
    if (g < 0.0f) {
        if (v <= x) return std::fmax(v, x + g);
        return std::fmin(v, x - g);
    }
    const float m = v * (1.0f - g) + x * g;
    float y = g > 0.0f && m == x ? v : m;
    if (y != v && g != 1.0f && (1.0f - g) * v + g * y == y) y = v;
    return y;
}

} // namespace TESK
