#include "dsp/blocks/SoftClip.h"

#include <cmath>

namespace TESK {

float softClip(float x, float knee) {
    if (knee >= 1.0f) return x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
    if (std::fabs(x) <= knee) return x;
    const float c = 1.0f - knee;
    if (x > 0.0f) return std::tanh((x - knee) / c) * c + knee;
    return -(std::tanh((-x - knee) / c) * c + knee);
}

float softClipDouble(float x, float knee) {
    if (std::fabs(x) <= knee) return x;
    const double k = knee;
    const double c = 1.0 - k;
    if (x > 0.0f) return static_cast<float>(std::tanh((x - k) / c) * c + k);
    return static_cast<float>(-(std::tanh((-x - k) / c) * c + k));
}

} // namespace TESK
