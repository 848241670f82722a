#include "dsp/effects/dynamics/Exciter2.h"

#include "dsp/effects/dynamics/BoundedParameter.h"

namespace TESK {

namespace {

// The previous input of one channel, emphasised when it was a turning point; the current one joins the
// history in the older slot.
float emphasise(float* history, uint32_t slot, float current, float gain) {
    const float e = history[slot];     // two samples ago
    const float f = history[slot ^ 1]; // one sample ago
    const float g = current;
    history[slot] = g;
    if ((f > e && f > g) || (f < e && f < g)) return ((2.0f * f - e - g) * gain + (e + g)) * 0.5f;
    return f;
}

} // namespace

Exciter2::Exciter2() : EffectBase("Exciter2") {}

Exciter2::Exciter2(float initialAmount) : Exciter2() {
    amount = initialAmount;
}

void Exciter2::processSample(float* outL, float* outR, float inL, float inR) {
    const float gain = boundedParameter(amount, 0.0f, kLargestFactor) + 1.0f;
    const uint32_t slot = sampleIndex & 1u;
    *outL = emphasise(historyL, slot, inL, gain);
    *outR = emphasise(historyR, slot, inR, gain);
    ++sampleIndex;
}

void Exciter2::reset() {
    historyL[0] = historyL[1] = 0.0f;
    historyR[0] = historyR[1] = 0.0f;
}

float* Exciter2::argumentField(int32_t position) {
    return position == 0 ? &amount : nullptr;
}

int32_t Exciter2::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
