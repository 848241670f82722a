#pragma once

#include <bit>
#include <cstdint>

namespace TESK {

// Single-precision approximations of log2 and 2^p that work on float bit patterns and call no library
// function. Decibel, gain, MIDI key and frequency conversions all over the engine go through these, so
// their exact results are part of what a script sounds like: the build forbids contraction into fused
// multiply-adds, which would change the last bits. Any thread; no state.

// log2(x) for x > 0. Applied to whatever bits it is given: 0 gives about -127, a negative x a meaningless
// large number.
inline float fastLog2(float x) {
    const uint32_t i = std::bit_cast<uint32_t>(x);
    const float m = std::bit_cast<float>((i & 0x007FFFFFu) | 0x3F000000u);
    const float scaled = static_cast<float>(i) * 1.1920928955078125e-7f;
    return ((scaled - 124.22551727294922f) + (-1.4980303049087524f * m)) +
           (-1.7258800268173218f / (m + 0.35208871960639954f));
}

// 2^p; exponents below -126 give the value at -126.
inline float fastPow2(float p) {
    const float offset = p < 0.0f ? 1.0f : 0.0f;
    const float c = p < -126.0f ? -126.0f : p;
    if (!(c < 1.0e6f))
        return c != c ? c : std::bit_cast<float>(0x7F800000u); // NaN stays NaN, huge is infinite
    const float z = c - static_cast<float>(static_cast<int32_t>(c)) + offset;
    const float n = ((-1.4901291131973267f * z) + (c + 121.27405548095703f)) +
                    27.728023529052734f / (4.842525482177734f - z);
    // Truncated through 64 bits, so exponents past the float range keep the low 32 bits instead of being
    // undefined behaviour.
    const int64_t bits = static_cast<int64_t>(n * 8388608.0f);
    return std::bit_cast<float>(static_cast<uint32_t>(bits));
}

// Gain for a level in decibels.
inline float fastDbToGain(float dB) {
    return fastPow2(dB * 0.1660964f);
}

// Square root through the two approximations, as the DSP code uses it.
inline float fastSqrt(float s) {
    return fastPow2(0.5f * fastLog2(s));
}

} // namespace TESK
