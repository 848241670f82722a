#pragma once

#include <cstdint>

namespace TESK {

// The four-point cubic through ring[i - 1 .. i + 2] at fraction t = p - i, i the integer part of p (a
// position in samples before masking; the indices wrap with mask). Evaluated in double precision, as the
// modulated delays of the reverbs read. The caller keeps p at least one sample after the oldest slot and two
// before the newest it wants read. Any thread; no state.
inline float cubicRingRead(const float* ring, uint32_t mask, double p) {
    const auto i = static_cast<uint32_t>(p);
    const double t = p - static_cast<double>(i);
    const double ym1 = ring[(i - 1) & mask];
    const double y0 = ring[i & mask];
    const double y1 = ring[(i + 1) & mask];
    const double y2 = ring[(i + 2) & mask];
    const double c1 = 0.5 * (y1 - ym1);
    const double c2 = ym1 - 2.5 * y0 + 2.0 * y1 - 0.5 * y2;
    const double c3 = 1.5 * (y0 - y1) + 0.5 * (y2 - ym1);
    return static_cast<float>(y0 + t * (c1 + t * (c2 + t * c3)));
}

} // namespace TESK
