#include "dsp/blocks/OnePoleFilter.h"

#include <algorithm>
#include <cmath>

namespace TESK {

void OnePoleFilter::setSampleRate(float rate) {
    if (rate == sampleRate) return;
    sampleRate = rate;
    design();
}

void OnePoleFilter::design() {
    constexpr double kTwoPi = 6.283185307179586;
    // The argument order makes a NaN rate or cutoff fall back to a limit rather than reach the exp(); the
    // upper limit keeps an infinite rate from making inf / inf.
    const float r = std::min(std::max(16.0f, sampleRate), 1.0e9f);
    const float fc = std::max(20.0f, std::min(static_cast<float>(0.475 * r), cutoff));
    const double k = std::exp(-kTwoPi * fc / r);
    a0 = 1.0f - static_cast<float>(k);
    b1 = -static_cast<float>(k);
    if (static_cast<double>(cutoff) > static_cast<double>(sampleRate) * static_cast<double>(0.475f)) {
        a0 = 1.0f;
        b1 = 0.0f;
    }
}

} // namespace TESK
