#include "reverb/cores/CombReverb8.h"

namespace TESK {

CombReverb8::CombReverb8() : bank(kLines) {
    const float lengths[kLines] = {1005, 1091, 1171, 1311, 1422, 1491, 1557, 1617};
    for (int32_t i = 0; i < kLines; ++i) bank.setLength(i, lengths[i], true);
    const int32_t extraLengths[2] = {556, 441};
    for (int32_t k = 0; k < 2; ++k) {
        extraLines[k].samples44k = extraLengths[k];
        extraLines[k].setLength();
    }
    CombReverb8::setDecayTime(true, 1.0f);
    CombReverb8::setDamping(true, 0.0f);
    CombReverb8::setToneDamping(true, 0.0f);
    CombReverb8::setSampleRate(true, 44100.0f);
    recalculate();
}

CombReverb8::~CombReverb8() = default;

void CombReverb8::setDecayTime(bool recalculateNow, float seconds) {
    decayTime = seconds;
    if (recalculateNow) recalculate();
}

void CombReverb8::clear() {
    bank.clear();
    for (SimpleDelayLine& line : extraLines) line.clear();
}

void CombReverb8::setDelaySpread(bool recalculateNow, float seconds) {
    for (int32_t j = 0; j < kLines; ++j) bank.setOffset(j, (j & 1) == 0 ? seconds : -seconds, recalculateNow);
    if (recalculateNow) recalculate();
}

void CombReverb8::setSampleRate(bool recalculateNow, float rate) {
    sampleRate = rate;
    bank.setSampleRate(rate, recalculateNow);
    for (SimpleDelayLine& line : extraLines) {
        line.sampleRate = rate;
        if (recalculateNow) line.setLength();
    }
    if (recalculateNow) recalculate();
}

void CombReverb8::setDamping(bool recalculateNow, float amount) {
    damping = amount;
    if (recalculateNow) recalculate();
}

void CombReverb8::setToneDamping(bool recalculateNow, float amount) {
    toneDamping = amount;
    if (recalculateNow) recalculate();
}

void CombReverb8::setDelayLength(int32_t line, bool recalculateNow, float length) {
    if (line < 0 || line >= kLines) return;
    bank.setLength(line, length, recalculateNow);
}

void CombReverb8::recalculate() {
    for (int32_t i = 0; i < kLines; ++i) {
        const SimpleDelayLine& line = bank.lines[static_cast<size_t>(i)];
        bank.setPairs(i, SimpleLineBank::combGain(line.length, line.sampleRate, decayTime), damping,
                      toneDamping, sampleRate);
    }
}

} // namespace TESK
