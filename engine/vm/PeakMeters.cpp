#include "engine/vm/PeakMeters.h"

#include <limits>
#include <xmmintrin.h>

namespace TESK {

namespace {

struct Lanes {
    __m128 factor;
    __m128 sign;
    __m128 floor;
};

// One sample of all four meters: x holds one sample per meter. A fallen level equal to the level (a factor
// of 1, or an infinite level) becomes 0; with every factor below 1 only an infinite level can do that, so
// the caller may leave the test out (Stalls false) as long as no level turns infinite.
template <bool Stalls> inline __m128 meterStep(__m128 level, __m128 x, const Lanes& lanes) {
    const __m128 magnitude = _mm_andnot_ps(lanes.sign, x);
    const __m128 rise = _mm_cmpge_ps(magnitude, level); // false for NaN
    __m128 falling = _mm_mul_ps(level, lanes.factor);
    if constexpr (Stalls) falling = _mm_andnot_ps(_mm_cmpeq_ps(falling, level), falling);
    // A rising magnitude is at least the level, so at least the fallen level: the larger of the two picks.
    level = _mm_max_ps(_mm_and_ps(rise, magnitude), falling);
    return _mm_and_ps(level, _mm_cmpge_ps(level, lanes.floor));
}

template <bool Stalls>
__m128 runMeters(__m128 level, const float* inL, const float* inR, const float* outL, const float* outR,
                 int32_t n, const Lanes& lanes) {
    int32_t j = 0;
    // Four frames at a time, turned from four channel rows into four frame columns.
    for (; j + 4 <= n; j += 4) {
        __m128 a = _mm_loadu_ps(inL + j);
        __m128 b = _mm_loadu_ps(inR + j);
        __m128 c = _mm_loadu_ps(outL + j);
        __m128 d = _mm_loadu_ps(outR + j);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        level = meterStep<Stalls>(level, a, lanes);
        level = meterStep<Stalls>(level, b, lanes);
        level = meterStep<Stalls>(level, c, lanes);
        level = meterStep<Stalls>(level, d, lanes);
    }
    for (; j < n; ++j) level = meterStep<Stalls>(level, _mm_setr_ps(inL[j], inR[j], outL[j], outR[j]), lanes);
    return level;
}

} // namespace

void PeakMeters::run(const float* inL, const float* inR, const float* outL, const float* outR, int32_t n,
                     float inputFactor, float outputFactor) {
    Lanes lanes;
    lanes.factor = _mm_setr_ps(inputFactor, inputFactor, outputFactor, outputFactor);
    lanes.sign = _mm_set1_ps(-0.0f);
    lanes.floor = _mm_set1_ps(1.0e-15f);
    const __m128 start = _mm_load_ps(levels);
    if (inputFactor < 1.0f && outputFactor < 1.0f) {
        // Without the stall test an infinite level stays infinite to the end of the block; then the block
        // runs again with it.
        const __m128 level = runMeters<false>(start, inL, inR, outL, outR, n, lanes);
        const __m128 infinite = _mm_cmpeq_ps(level, _mm_set1_ps(std::numeric_limits<float>::infinity()));
        if (_mm_movemask_ps(infinite) == 0) {
            _mm_store_ps(levels, level);
            return;
        }
    }
    _mm_store_ps(levels, runMeters<true>(start, inL, inR, outL, outR, n, lanes));
}

} // namespace TESK
