#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

// What the second- and fourth-order Linkwitz-Riley halves (LinkwitzRiley2, LinkwitzRiley4) share: when to
// redesign, the pre-warped bilinear terms, storing only a finite design, and the alternating anti-denormal
// offset. Header-only, no state; the owner's thread.
namespace TESK::linkwitzRiley {

// Equal, or both NaN: a NaN setting must not trigger a redesign on every sample.
inline bool sameSetting(float a, float b) {
    return a == b || (a != a && b != b);
}

// Whether mode, frequency or rate differ from the last design.
template <class Filter> bool needsRedesign(const Filter& filter) {
    return !sameSetting(filter.mode, filter.designedMode) ||
           !sameSetting(filter.frequency, filter.designedFrequency) ||
           !sameSetting(filter.sampleRate, filter.designedRate);
}

// The crossover in radians per second, wc = 2 pi f, and the bilinear transform's constant pre-warped to it,
// k = wc / tan(pi f / fs).
struct Prewarped {
    double wc;
    double k;
};
inline Prewarped prewarp(double frequency, double sampleRate) {
    constexpr double kPi = 3.141592653589793;
    const double wc = 2.0 * kPi * frequency;
    return {wc, wc / std::tan(kPi * frequency / sampleRate)};
}

// Stores feed-forward and feedback coefficients only when every one is finite; false (and the last design
// kept) otherwise.
template <std::size_t N, std::size_t M>
bool storeIfFinite(const double (&ff)[N], const double (&fb)[M], double (&feedForward)[N],
                   double (&feedBack)[M]) {
    for (double c : ff) {
        if (!std::isfinite(c)) return false;
    }
    for (double c : fb) {
        if (!std::isfinite(c)) return false;
    }
    for (std::size_t i = 0; i < N; ++i) feedForward[i] = ff[i];
    for (std::size_t i = 0; i < M; ++i) feedBack[i] = fb[i];
    return true;
}

// After each sample: the offset flips sign except on every 64th sample; the counter wraps at 2^31, a
// multiple of 64, so the pattern never breaks.
inline void stepDenormalOffset(int32_t& sampleCounter, double& denormalOffset) {
    const uint32_t count = static_cast<uint32_t>(sampleCounter);
    sampleCounter = static_cast<int32_t>((count + 1u) & 0x7FFFFFFFu);
    if ((count & 63u) != 0) denormalOffset = -denormalOffset;
}

} // namespace TESK::linkwitzRiley
