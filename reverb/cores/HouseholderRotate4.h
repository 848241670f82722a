#pragma once

namespace TESK {

// Mixes four channel values by the Householder reflection I - J/2 (each loses half the sum of all four) and
// rotates them by one place: v becomes (w1, w2, w3, w0). The reflection is orthogonal, so the mix neither
// adds nor removes energy and a loop's decay is its gains' alone. Any thread; in place.
inline void householderRotate4(float* v) {
    const float s = 0.5f * (v[0] + v[1] + v[2] + v[3]);
    const float w0 = v[0] - s;
    v[0] = v[1] - s;
    v[1] = v[2] - s;
    v[2] = v[3] - s;
    v[3] = w0;
}

} // namespace TESK
