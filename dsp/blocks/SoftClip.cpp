#include "dsp/blocks/SoftClip.h"

#include <algorithm>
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

// Values side by side in one vector register: four (SSE, every x86-64) or eight (AVX2). Every operation is
// the IEEE one of its lanes, with no contraction, so both widths give the same values bit for bit.
using Floats4 = float __attribute__((vector_size(16)));
using Ints4 = int32_t __attribute__((vector_size(16)));
using Floats8 = float __attribute__((vector_size(32)));
using Ints8 = int32_t __attribute__((vector_size(32)));

template <class Floats> struct LanesOf;
template <> struct LanesOf<Floats4> { using Ints = Ints4; };
template <> struct LanesOf<Floats8> { using Ints = Ints8; };

// factor * tanh(y) for 0 <= y, as -expm1(-2y) / (2 + expm1(-2y)), which keeps its relative accuracy down to
// the smallest y; the argument comes as minusTwoY = -2y. expm1 by the usual reduction: -2y = n ln2 + r with
// |r| <= ln2 / 2 (ln2 split in two parts so that n ln2hi is exact), a degree-7 Taylor polynomial for expm1(r)
// (truncation below 2e-8 relative), and expm1(-2y) = 2^n expm1(r) + (2^n - 1), both terms exact but the
// sum. y must lie in 0 .. 9.5 (past 9.5 the float tanh is 1, so callers hold larger arguments there), which
// keeps 2^n a normal float. No branch and no call. (The helpers take and give vectors by reference, and cast
// with the builtin: a wide vector passed by value from code built without AVX would change the calling
// convention.)
template <class Floats>
[[gnu::always_inline]] inline void tanhOfNonNegative(const Floats& minusTwoY, float factor,
                                                     Floats& scaledTanh) {
    using Ints = typename LanesOf<Floats>::Ints;
    constexpr float kLog2e = 1.44269504f;
    constexpr float kLn2Hi = 0.693145752f; // 0x3f317200: few enough bits that n * kLn2Hi is exact
    constexpr float kLn2Lo = 1.42860677e-6f;
    constexpr float kRoundingShift = 12582912.0f; // 1.5 * 2^23: adding it rounds to an integer
    const Floats x = minusTwoY;
    const Floats n = (x * kLog2e + kRoundingShift) - kRoundingShift;
    const Floats r = (x - n * kLn2Hi) - n * kLn2Lo;
    // The polynomial in Estrin's form: three short products side by side instead of one long chain of five,
    // which is what the audio path waits for.
    const Floats r2 = r * r;
    const Floats low = 0.5f + r * (1.0f / 6.0f);
    const Floats middle = 1.0f / 24.0f + r * (1.0f / 120.0f);
    const Floats high = 1.0f / 720.0f + r * (1.0f / 5040.0f);
    const Floats p = r + r2 * ((low + r2 * middle) + (r2 * r2) * high);
    const Floats scale = __builtin_bit_cast(Floats, (__builtin_convertvector(n, Ints) + 127) << 23);
    // -expm1 and 2 + expm1 each straight from scale * p, and the factor applied before the division, so that
    // only the division stands between them and the result.
    const Floats scaledP = scale * p;
    const Floats numerator = ((1.0f - scale) - scaledP) * factor;
    const Floats denominator = scaledP + (1.0f + scale);
    scaledTanh = numerator / denominator;
}

// The curve on one vector of values; knee below 1. Values within the knee pass unchanged; the shoulder keeps
// the value's sign. The shoulder's argument is held within 0 .. 9.5 for every lane, so the lanes that do not
// use it cannot overflow the exponent.
template <class Floats>
[[gnu::always_inline]] inline void clipLanes(Floats& v, float knee, float minusTwoOverC, float c) {
    using Ints = typename LanesOf<Floats>::Ints;
    const Ints signBit = Ints{} + static_cast<int32_t>(0x80000000u);
    const Ints bits = __builtin_bit_cast(Ints, v);
    const Floats magnitude = __builtin_bit_cast(Floats, bits & ~signBit);
    const Floats scaled = (magnitude - knee) * minusTwoOverC; // -2 * (|v| - knee) / c
    // Held within -19 .. 0, both comparisons side by side.
    const Ints above = scaled > 0.0f;
    const Ints below = scaled < -19.0f;
    const Ints lowest = __builtin_bit_cast(Ints, Floats{} - 19.0f);
    const Floats x =
        __builtin_bit_cast(Floats, (__builtin_bit_cast(Ints, scaled) & ~(above | below)) | (lowest & below));
    Floats scaledTanh;
    tanhOfNonNegative(x, c, scaledTanh);
    const Ints signedShoulder = __builtin_bit_cast(Ints, scaledTanh + knee) | (bits & signBit);
    const Ints inside = magnitude <= knee;
    v = __builtin_bit_cast(Floats, (bits & inside) | (signedShoulder & ~inside));
}

template <class Floats> [[gnu::always_inline]] inline void clipBlock(float* values, int count, float knee) {
    constexpr int kLanes = sizeof(Floats) / sizeof(float);
    const float c = 1.0f - knee;
    const float minusTwoOverC = -2.0f / c;
    int start = 0;
    for (; start + kLanes <= count; start += kLanes) {
        Floats v;
        std::memcpy(&v, values + start, sizeof v);
        clipLanes(v, knee, minusTwoOverC, c);
        std::memcpy(values + start, &v, sizeof v);
    }
    if (start < count) {
        const size_t rest = sizeof(float) * static_cast<size_t>(count - start);
        Floats v{};
        std::memcpy(&v, values + start, rest);
        clipLanes(v, knee, minusTwoOverC, c);
        std::memcpy(values + start, &v, rest);
    }
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] void clipBlockEightLanes(float* values, int count, float knee) {
    clipBlock<Floats8>(values, count, knee);
}

// Read once when the module loads, so the audio thread only tests a flag.
const bool kEightLanes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

} // namespace

void softClipBlock(float* values, int count, float knee) {
    if (knee >= 1.0f) {
        for (int k = 0; k < count; ++k) values[k] = std::clamp(values[k], -1.0f, 1.0f);
        return;
    }
#if defined(__x86_64__)
    if (kEightLanes) {
        clipBlockEightLanes(values, count, knee);
        return;
    }
#endif
    clipBlock<Floats4>(values, count, knee);
}

void softClipBlockFourLanes(float* values, int count, float knee) {
    if (knee >= 1.0f) {
        softClipBlock(values, count, knee);
        return;
    }
    clipBlock<Floats4>(values, count, knee);
}

float softClipDouble(float x, float knee) {
    if (std::fabs(x) <= knee) return x;
    const double k = knee;
    const double c = 1.0 - k;
    if (x > 0.0f) return static_cast<float>(std::tanh((x - k) / c) * c + k);
    return static_cast<float>(-(std::tanh((-x - k) / c) * c + k));
}

} // namespace TESK
