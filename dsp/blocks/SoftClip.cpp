#include "dsp/blocks/SoftClip.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace TESK {

float softClip(float x, float knee) {
    if (knee >= 1.0f) return x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
    if (std::fabs(x) <= knee) return x;
    const float c = 1.0f - knee;
    if (x > 0.0f) return std::tanh((x - knee) / c) * c + knee;
    return -(std::tanh((-x - knee) / c) * c + knee);
}

namespace {

// tanh(y) for 0 <= y, as -expm1(-2y) / (2 + expm1(-2y)), which keeps its relative accuracy down to the
// smallest y. expm1 by the usual reduction: -2y = n ln2 + r with |r| <= ln2 / 2 (ln2 split in two parts so
// that n ln2hi is exact), a degree-7 Taylor polynomial for expm1(r) (truncation below 2e-8 relative), and
// expm1(-2y) = 2^n expm1(r) + (2^n - 1), both terms exact but the sum. y must lie in 0 .. 9.5 (past 9.5 the
// float tanh is 1, so callers hold larger arguments there), which keeps 2^n a normal float. Written without
// branches or calls, so a loop over it vectorises.
inline float tanhOfNonNegative(float y) {
    constexpr float kLog2e = 1.44269504f;
    constexpr float kLn2Hi = 0.693145752f; // 0x3f317200: few enough bits that n * kLn2Hi is exact
    constexpr float kLn2Lo = 1.42860677e-6f;
    constexpr float kRoundingShift = 12582912.0f; // 1.5 * 2^23: adding it rounds to an integer
    const float x = -2.0f * y;
    const float n = (x * kLog2e + kRoundingShift) - kRoundingShift;
    const float r = (x - n * kLn2Hi) - n * kLn2Lo;
    const float p =
        r + r * r *
                (0.5f +
                 r * (1.0f / 6.0f +
                      r * (1.0f / 24.0f + r * (1.0f / 120.0f + r * (1.0f / 720.0f + r * (1.0f / 5040.0f))))));
    const float scale = std::bit_cast<float>(static_cast<uint32_t>(static_cast<int32_t>(n) + 127) << 23);
    const float expm1 = scale * p + (scale - 1.0f);
    return -expm1 / (2.0f + expm1);
}

// The shoulder over n values of at most kChunk. Every step is a plain loop of its own: a select next to the
// divisions would become a branch (they may trap, so the compiler does not run them unconditionally) and stop
// the vectorising. (With n a compile-time 16 the compiler unrolls the loops into scalar code instead.)
constexpr int kChunk = 16;

void clipChunk(float* x, int n, float knee) {
    const float c = 1.0f - knee;
    float shoulder[kChunk];
    for (int k = 0; k < n; ++k) shoulder[k] = (std::fabs(x[k]) - knee) / c;
    for (int k = 0; k < n; ++k) shoulder[k] = std::clamp(shoulder[k], 0.0f, 9.5f);
    for (int k = 0; k < n; ++k) shoulder[k] = tanhOfNonNegative(shoulder[k]) * c + knee;
    for (int k = 0; k < n; ++k) x[k] = std::fabs(x[k]) <= knee ? x[k] : std::copysign(shoulder[k], x[k]);
}

} // namespace

void softClipBlock(float* values, int count, float knee) {
    if (knee >= 1.0f) {
        for (int k = 0; k < count; ++k) values[k] = std::clamp(values[k], -1.0f, 1.0f);
        return;
    }
    for (int start = 0; start < count; start += kChunk)
        clipChunk(values + start, std::min(kChunk, count - start), knee);
}

float softClipDouble(float x, float knee) {
    if (std::fabs(x) <= knee) return x;
    const double k = knee;
    const double c = 1.0 - k;
    if (x > 0.0f) return static_cast<float>(std::tanh((x - k) / c) * c + k);
    return static_cast<float>(-(std::tanh((-x - k) / c) * c + k));
}

} // namespace TESK
