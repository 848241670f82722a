#include "reverb/cores/CombReverb4.h"

namespace TESK {

CombReverb4::CombReverb4() : bank(kLines) {
    const float lengths[kLines] = {801, 1171, 1317, 1801};
    for (int32_t i = 0; i < kLines; ++i) bank.setLength(i, lengths[i], true);
    CombReverb4::setDecayTime(true, 1.0f);
    CombReverb4::setDamping(true, 0.0f);
    CombReverb4::setToneDamping(true, 0.0f);
    CombReverb4::setSampleRate(true, 44100.0f);
    recalculate();
}

CombReverb4::~CombReverb4() = default;

void CombReverb4::setDecayTime(bool recalculateNow, float seconds) {
    decayTime = seconds;
    if (recalculateNow) recalculate();
}

void CombReverb4::clear() {
    bank.clear();
}

void CombReverb4::setDelaySpread(bool recalculateNow, float seconds) {
    for (int32_t j = 1; j < kLines; ++j) bank.setOffset(j, (j & 1) == 0 ? seconds : -seconds, recalculateNow);
    if (recalculateNow) recalculate();
}

void CombReverb4::setSampleRate(bool recalculateNow, float rate) {
    sampleRate = rate;
    bank.setSampleRate(rate, recalculateNow);
    if (recalculateNow) recalculate();
}

void CombReverb4::setDamping(bool recalculateNow, float amount) {
    damping = amount;
    if (recalculateNow) recalculate();
}

void CombReverb4::setToneDamping(bool recalculateNow, float amount) {
    toneDamping = amount;
    if (recalculateNow) recalculate();
}

void CombReverb4::setDelayLength(int32_t line, bool recalculateNow, float length) {
    if (line < 0 || line >= kLines) return;
    bank.setLength(line, length, recalculateNow);
}

void CombReverb4::recalculate() {
    for (int32_t i = 0; i < kLines; ++i) {
        const SimpleDelayLine& line = bank.lines[static_cast<size_t>(i)];
        const float gain = SimpleLineBank::combGain(line.length, line.sampleRate, decayTime);
        bank.setPairs(i, gain, damping, toneDamping, sampleRate);
        normalisers[i] = normalise && gain > 0.0f ? 1.0f / gain : 1.0f;
    }
}

} // namespace TESK
