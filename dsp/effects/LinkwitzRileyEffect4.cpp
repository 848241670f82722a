#include "dsp/effects/LinkwitzRileyEffect4.h"

#include <cmath>

namespace TESK {

LinkwitzRileyEffect4::LinkwitzRileyEffect4() : EffectBase("LinkwitzRileyEffect4") {
    // The effect's recursion runs without the offset: an offset of zero keeps the value at zero whichever
    // sign the filter gives it.
    crossover.denormalOffset = 0.0;
    updateParameters();
    reset();
}

LinkwitzRileyEffect4::LinkwitzRileyEffect4(float initialMode, float initialFrequency)
    : LinkwitzRileyEffect4() {
    mode = initialMode;
    frequency = initialFrequency;
    updateParameters();
}

void LinkwitzRileyEffect4::setSampleRate(float rate) {
    EffectBase::setSampleRate(rate);
    updateParameters();
}

void LinkwitzRileyEffect4::updateParameters() {
    const float rate = static_cast<float>(sampleRate);
    // The filter's own clamp, done here first so the comparison below sees the value the design would use.
    // Below 40 Hz the range is empty and the filter keeps its last design.
    if (rate > 40.0f) {
        if (std::isnan(frequency)) frequency = crossover.designedFrequency;
        if (frequency < 10.0f) frequency = 10.0f;
        if (frequency > 0.5f * rate - 10.0f) frequency = 0.5f * rate - 10.0f;
    }
    crossover.mode = mode;
    crossover.frequency = frequency;
    crossover.sampleRate = rate;
    // Equal, or both NaN (a NaN mode must not redesign every sample).
    const auto same = [](float a, float b) { return a == b || (a != a && b != b); };
    if (!same(mode, crossover.designedMode) || !same(frequency, crossover.designedFrequency) ||
        !same(rate, crossover.designedRate)) {
        crossover.design();
        frequency = crossover.frequency;
    }
}

void LinkwitzRileyEffect4::processSample(float* outL, float* outR, float inL, float inR) {
    updateParameters();
    float left, right;
    crossover.processSample(&left, &right, inL, inR);
    if (!std::isfinite(left) || !std::isfinite(right)) {
        crossover.reset();
        left = right = 0.0f;
    }
    *outL = left;
    *outR = right;
}

void LinkwitzRileyEffect4::reset() {
    crossover.reset();
}

bool LinkwitzRileyEffect4::isTransparent() {
    return false;
}

float* LinkwitzRileyEffect4::argumentField(int32_t position) {
    return position == 0 ? &mode : position == 1 ? &frequency : nullptr;
}

int32_t LinkwitzRileyEffect4::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
