#pragma once

#include "dsp/blocks/GlobalRandom.h"

namespace TESK {

// The kinds of noise the noise effects share, each a step of one channel's noise value drawn from the
// process-wide generator. Selected by exact comparison of the kind field; any other value (NaN included) is
// white noise. Clicks (-3) are the generator's own, since they count time rather than draw.
namespace NoiseKind {
constexpr float kClicks = -3.0f;
constexpr float kSparseSigns = -2.0f;
constexpr float kSparseUniform = -1.0f;
constexpr float kRandomLeak = 1.0f;
constexpr float kBoundedWalk = 2.0f;
} // namespace NoiseKind

// The next value of a channel whose current value is n. Draws 1 (white, walk), 2 (leak) or 1 to 2 (sparse
// kinds) values. Sparse kinds are non-zero with probability density; the walk stays within [-1, 1] once
// inside it and moves at most 0.05 per sample. Audio thread; no state of its own.
inline float nextNoiseValue(float kind, float density, float n) {
    constexpr float kUnit = 3.0518509e-5f;         // 1 / 32767
    constexpr float kTwiceUnit = 6.1037019e-5f;    // 2 / 32767
    constexpr float kWalkUnit = 3.051851e-6f;      // 0.1 / 32767: a centred step of at most 0.05
    constexpr float kWalkBackUnit = 1.5259255e-6f; // 0.05 / 32767: back from the edge
    if (kind == NoiseKind::kSparseSigns) {
        if (static_cast<float>(drawRandom()) * kUnit < density)
            return static_cast<float>(drawRandom()) * kUnit < 0.5f ? -1.0f : 1.0f;
        return 0.0f;
    }
    if (kind == NoiseKind::kSparseUniform) {
        if (static_cast<float>(drawRandom()) * kUnit < density)
            return static_cast<float>(drawRandom()) * kTwiceUnit - 1.0f;
        return 0.0f;
    }
    if (kind == NoiseKind::kRandomLeak) {
        const float u = static_cast<float>(drawRandom()) * kUnit;
        const float v = static_cast<float>(drawRandom()) * kTwiceUnit - 1.0f;
        return n * u + v;
    }
    if (kind == NoiseKind::kBoundedWalk) {
        const float d = static_cast<float>(drawRandom());
        if (n < 0.95f && n > -0.95f) return n - 0.05f + d * kWalkUnit;
        if (n <= -0.95f) return n + d * kWalkBackUnit;
        if (n >= 0.95f) return n - d * kWalkBackUnit;
        return 0.0f; // a NaN value starts again from the middle
    }
    return static_cast<float>(drawRandom()) * kTwiceUnit - 1.0f;
}

} // namespace TESK
