#pragma once

#include "dsp/effects/diffusion/RandomPhaseEffect1.h"

#include <cmath>

namespace TESK {

// Hands a core's sample rate to a member diffuser, which keeps whole samples per second and retunes its two
// allpass stages. A rate the diffuser cannot take (NaN, infinite, 0 or less) leaves it as it was.
inline void setDiffuserRate(RandomPhaseEffect1& diffuser, float rate) {
    if (std::isfinite(rate) && rate > 0.0f) diffuser.setSampleRate(std::trunc(rate));
}

} // namespace TESK
