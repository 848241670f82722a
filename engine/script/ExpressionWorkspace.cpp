#include "engine/script/ExpressionWorkspace.h"

namespace TESK {

float ExpressionWorkspace::mapParameterCurve(float a) const {
    int32_t n = curvePointCount;
    if (n > kMaxCurvePoints) n = kMaxCurvePoints;
    if (n <= 0) return a;
    // Point k (1 to n, in text order) is stored at n - k.
    const auto x = [&](int32_t k) { return curveX[n - k]; };
    const auto y = [&](int32_t k) { return curveY[n - k]; };

    if (!(a > x(1))) return y(1);
    if (a >= x(n)) return y(n);
    for (int32_t k = n - 1; k >= 1; --k) {
        if (a == x(k)) return y(k);
        if (a > x(k) && x(k) != x(k + 1)) return (y(k + 1) - y(k)) * ((a - x(k)) / (x(k + 1) - x(k))) + y(k);
    }
    return y(1);
}

} // namespace TESK
