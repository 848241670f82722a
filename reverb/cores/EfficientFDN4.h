#pragma once

#include "reverb/cores/EfficientFDNBase.h"

namespace TESK {

// The four-line network of the four-line reverb: an EfficientFDNBase with lines of 1447, 1654, 2028 and 2549
// samples at 44.1 kHz, whose spread moves all four lines (+, -, +, - spread) and whose spread curve adds a
// term linear in each line's delay. The owner runs the Householder step itself and keeps what each line
// delivered in lineOut and the mixing term in mixSum, which clear zeroes with the lines.
//
// Holds no filters or diffusers: no step of the reverb passes the signal through any.
class EfficientFDN4 : public EfficientFDNBase {
public:
    static constexpr int32_t kLines = 4;

    EfficientFDN4();

    // The base clear, then lineOut and mixSum.
    void clear() override;
    // Stores seconds in `spread` and recomputes the offsets of all four lines.
    void setDelaySpread(bool recalculate, float seconds) override;
    // Stores the curve and recomputes the offsets of all four lines.
    void setDelaySpreadCurve(bool recalculate, float curve) override;

    float spread = 0.01f; // seconds, used instead of delaySpread
    float lineOut[kLines] = {};
    float mixSum = 0.0f;

private:
    void applyOffsets(bool recalculate);
};

} // namespace TESK
