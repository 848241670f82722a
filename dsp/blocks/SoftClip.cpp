#include "dsp/blocks/SoftClip.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace TESK {

float softClip(float x, float knee) {
    if (knee >= 1.0f) return x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
    if (std::fabs(x) <= knee) return x;
    const float c = 1.0f - knee;
    if (x > 0.0f) return std::tanh((x - knee) / c) * c + knee;
    return -(std::tanh((-x - knee) / c) * c + knee);
}

namespace {

// Four values side by side, one SSE register. Every operation is the IEEE one of its lanes (no contraction).
using Floats = float __attribute__((vector_size(16)));
using Ints = int32_t __attribute__((vector_size(16)));
constexpr int kLanes = 4;

Floats splat(float v) {
    return Floats{} + v;
}

// tanh(y) for 0 <= y, as -expm1(-2y) / (2 + expm1(-2y)), which keeps its relative accuracy down to the
// smallest y; the argument comes as minusTwoY = -2y. expm1 by the usual reduction: -2y = n ln2 + r with
// |r| <= ln2 / 2 (ln2 split in two parts so that n ln2hi is exact), a degree-7 Taylor polynomial for expm1(r)
// (truncation below 2e-8 relative), and expm1(-2y) = 2^n expm1(r) + (2^n - 1), both terms exact but the
// sum. y must lie in 0 .. 9.5 (past 9.5 the float tanh is 1, so callers hold larger arguments there), which
// keeps 2^n a normal float. No branch and no call.
inline Floats tanhOfNonNegative(Floats minusTwoY) {
    constexpr float kLog2e = 1.44269504f;
    constexpr float kLn2Hi = 0.693145752f; // 0x3f317200: few enough bits that n * kLn2Hi is exact
    constexpr float kLn2Lo = 1.42860677e-6f;
    constexpr float kRoundingShift = 12582912.0f; // 1.5 * 2^23: adding it rounds to an integer
    const Floats x = minusTwoY;
    const Floats n = (x * kLog2e + kRoundingShift) - kRoundingShift;
    const Floats r = (x - n * kLn2Hi) - n * kLn2Lo;
    const Floats p =
        r + r * r *
                (0.5f +
                 r * (1.0f / 6.0f +
                      r * (1.0f / 24.0f + r * (1.0f / 120.0f + r * (1.0f / 720.0f + r * (1.0f / 5040.0f))))));
    const Floats scale = std::bit_cast<Floats>((__builtin_convertvector(n, Ints) + 127) << 23);
    const Floats expm1 = scale * p + (scale - 1.0f);
    return -expm1 / (2.0f + expm1);
}

// The curve on eight values; knee below 1. Values within the knee pass unchanged; the shoulder keeps the
// value's sign. The shoulder's argument is held within 0 .. 9.5 for every lane, so the lanes that do not use
// it cannot overflow the exponent.
inline Floats clipLanes(Floats v, float knee, float minusTwoOverC, float c) {
    const Ints signBit = Ints{} + static_cast<int32_t>(0x80000000u);
    const Ints bits = std::bit_cast<Ints>(v);
    const Floats magnitude = std::bit_cast<Floats>(bits & ~signBit);
    Floats x = (magnitude - knee) * minusTwoOverC; // -2 * (|v| - knee) / c
    x = std::bit_cast<Floats>(std::bit_cast<Ints>(x) & ~(x > 0.0f));
    x = x < -19.0f ? splat(-19.0f) : x;
    const Floats shoulder = tanhOfNonNegative(x) * c + knee;
    const Ints signedShoulder = std::bit_cast<Ints>(shoulder) | (bits & signBit);
    const Ints inside = magnitude <= knee;
    return std::bit_cast<Floats>((bits & inside) | (signedShoulder & ~inside));
}

} // namespace

void softClipBlock(float* values, int count, float knee) {
    if (knee >= 1.0f) {
        for (int k = 0; k < count; ++k) values[k] = std::clamp(values[k], -1.0f, 1.0f);
        return;
    }
    const float c = 1.0f - knee;
    const float minusTwoOverC = -2.0f / c;
    int start = 0;
    for (; start + kLanes <= count; start += kLanes) {
        Floats v;
        std::memcpy(&v, values + start, sizeof v);
        v = clipLanes(v, knee, minusTwoOverC, c);
        std::memcpy(values + start, &v, sizeof v);
    }
    if (start < count) {
        const size_t rest = sizeof(float) * static_cast<size_t>(count - start);
        Floats v{};
        std::memcpy(&v, values + start, rest);
        v = clipLanes(v, knee, minusTwoOverC, c);
        std::memcpy(values + start, &v, rest);
    }
}

float softClipDouble(float x, float knee) {
    if (std::fabs(x) <= knee) return x;
    const double k = knee;
    const double c = 1.0 - k;
    if (x > 0.0f) return static_cast<float>(std::tanh((x - k) / c) * c + k);
    return static_cast<float>(-(std::tanh((-x - k) / c) * c + k));
}

} // namespace TESK
