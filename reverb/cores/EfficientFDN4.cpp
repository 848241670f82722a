/*
 * Builds the four-line network from four fixed lengths. It keeps its own spread value, and after
 * any spread or curve change it recomputes every line offset and length.
 */
#include "reverb/cores/EfficientFDN4.h"

#include <algorithm>
#include <iterator>

namespace TESK {

EfficientFDN4::EfficientFDN4() : EfficientFDNBase(kLines) {
    const float lengths[kLines] = {1447.0f, 1654.0f, 2028.0f, 2549.0f};
    for (int32_t i = 0; i < kLines; ++i) setDelayLength(i, true, lengths[i]);
}

void EfficientFDN4::clear() {
    EfficientFDNBase::clear();
    std::fill(std::begin(lineOut), std::end(lineOut), 0.0f);
    mixSum = 0.0f;
}

void EfficientFDN4::setDelaySpread(bool recalculateNow, float seconds) {
    spread = seconds;
    applyOffsets(recalculateNow);
}

void EfficientFDN4::setDelaySpreadCurve(bool recalculateNow, float curve) {
    delaySpreadCurve = curve;
    applyOffsets(recalculateNow);
}

void EfficientFDN4::applyOffsets(bool recalculateNow) {
    for (int32_t i = 0; i < kLines; ++i) {
        const auto k = static_cast<size_t>(i);
        // Even lines get +spread and odd lines get -spread, plus curve times the line's own delay.
        // For example, spread 0.01 and curve 0 give +0.01, -0.01, +0.01 and -0.01 seconds.
        const float sign = (i & 1) == 0 ? 1.0f : -1.0f;
        lineOffset[k] = sign * spread + delaySpreadCurve * lineDelay[k];
        applyLineLength(i, recalculateNow);
    }
    // Each line is applied without recalculation; one recalculate then covers all four.
    if (recalculateNow) recalculate();
}

} // namespace TESK
