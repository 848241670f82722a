#include "dsp/blocks/HermiteLFO.h"

#include "dsp/blocks/GlobalRandom.h"

#include <cmath>

namespace TESK {

HermiteLFO::HermiteLFO() {
    target = drawTarget();
    value = target;
}

float HermiteLFO::drawTarget() const {
    float u;
    if (averageOfThree) {
        const uint32_t a = drawRandom();
        const uint32_t b = drawRandom();
        const uint32_t c = drawRandom();
        // 1.01728365e-5 is 1 / (3 * 32767) in single precision.
        u = static_cast<float>(a + b + c) * 1.01728365e-5f + 0.25f;
    } else {
        u = static_cast<float>(drawRandom()) / 32767.0f;
    }
    return minimum + u * (maximum - minimum);
}

void HermiteLFO::advance(float increment) {
    // Expressions feed the increment: a negative one would run the phase below 0 for ever and the cubic with
    // it, NaN would stick; both hold the oscillator instead. The cap keeps phase - floor(phase) finite.
    if (!(increment > 0.0f)) increment = 0.0f;
    if (increment > 1.0e6f) increment = 1.0e6f;
    phase += increment;
    if (phase >= 2.0f) {
        start = drawTarget();
        target = drawTarget();
        phase -= std::floor(phase);
    } else if (phase >= 1.0f) {
        start = target;
        target = drawTarget();
        phase -= 1.0f;
    } else {
        return;
    }
    slopeTwice = 2.0f * (target - start);
    slopeThrice = 3.0f * (target - start);
}

float HermiteLFO::next(float increment) {
    advance(increment);
    value = (slopeThrice - slopeTwice * phase) * (phase * phase) + start;
    return value;
}

float HermiteLFO::nextLinear(float increment) {
    value = (target - start) * phase + start;
    const float result = value;
    advance(increment);
    return result;
}

void HermiteLFO::restart() {
    rampStep = 0.0f;
    rampCountdown = 0;
    target = drawTarget();
    value = target;
    phase = 1.0f;
}

float HermiteLFO::advanceRamp(float segmentIncrement, int32_t blockLength) {
    if (blockLength < 1) blockLength = 1;
    const int32_t c = rampCountdown;
    rampCountdown = c - 1;
    if (c <= 0) {
        // The glide starts where the ramp is, not at the oscillator's raw new value: starting there would
        // make the owners' delays jump at every point, which sounds as a buzz at rate / (blockLength + 1).
        const float current = value;
        const float v = next(segmentIncrement);
        float shaped = ((-1.0495f * v + 1.5713f) * v + 0.5044f) * v - 0.0141f;
        shaped = shaped < 0.0f ? 0.0f : (shaped > 1.0f ? 1.0f : shaped);
        value = current;
        rampStep = (shaped - current) / static_cast<float>(blockLength);
        rampCountdown = blockLength;
    }
    value += rampStep;
    return value;
}

} // namespace TESK
