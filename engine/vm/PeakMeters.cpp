#include "engine/vm/PeakMeters.h"

#include <xmmintrin.h>

namespace TESK {

namespace {

struct Lanes {
    __m128 factor;
    __m128 sign;
    __m128 floor;
};

// One sample of all four meters: x holds one sample per meter.
inline __m128 meterStep(__m128 level, __m128 x, const Lanes& lanes) {
    const __m128 magnitude = _mm_andnot_ps(lanes.sign, x);
    const __m128 rise = _mm_cmpge_ps(magnitude, level); // false for NaN
    const __m128 fallen = _mm_mul_ps(level, lanes.factor);
    const __m128 falling = _mm_andnot_ps(_mm_cmpeq_ps(fallen, level), fallen);
    level = _mm_or_ps(_mm_and_ps(rise, magnitude), _mm_andnot_ps(rise, falling));
    return _mm_and_ps(level, _mm_cmpge_ps(level, lanes.floor));
}

} // namespace

void PeakMeters::run(const float* inL, const float* inR, const float* outL, const float* outR, int32_t n,
                     float inputFactor, float outputFactor) {
    Lanes lanes;
    lanes.factor = _mm_setr_ps(inputFactor, inputFactor, outputFactor, outputFactor);
    lanes.sign = _mm_set1_ps(-0.0f);
    lanes.floor = _mm_set1_ps(1.0e-15f);
    __m128 level = _mm_load_ps(levels);
    int32_t j = 0;
    // Four frames at a time, turned from four channel rows into four frame columns.
    for (; j + 4 <= n; j += 4) {
        __m128 a = _mm_loadu_ps(inL + j);
        __m128 b = _mm_loadu_ps(inR + j);
        __m128 c = _mm_loadu_ps(outL + j);
        __m128 d = _mm_loadu_ps(outR + j);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        level = meterStep(level, a, lanes);
        level = meterStep(level, b, lanes);
        level = meterStep(level, c, lanes);
        level = meterStep(level, d, lanes);
    }
    for (; j < n; ++j) level = meterStep(level, _mm_setr_ps(inL[j], inR[j], outL[j], outR[j]), lanes);
    _mm_store_ps(levels, level);
}

} // namespace TESK
