#include "reverb/cores/FDNBase.h"

namespace TESK {

FDNBase::FDNBase(int32_t count) : lineCount(count < 1 ? 1 : count), bank(lineCount) {
    for (int32_t i = 0; i < lineCount; ++i)
        FDNBase::setDelayLength(i, true, 100.0f * static_cast<float>(i + 1));
    FDNBase::setDecayTime(true, 1.0f);
    FDNBase::setDamping(true, 0.0f);
    FDNBase::setToneDamping(true, 0.0f);
    FDNBase::setSampleRate(true, 44100.0f);
    recalculate();
}

FDNBase::~FDNBase() = default;

void FDNBase::setDecayTime(bool recalculateNow, float seconds) {
    decayTime = seconds;
    if (recalculateNow) recalculate();
}

void FDNBase::clear() {
    bank.clear();
}

void FDNBase::setDelaySpread(bool recalculateNow, float seconds) {
    delaySpread = seconds;
    for (int32_t j = 1; j < lineCount; ++j)
        bank.setOffset(j, (j & 1) == 0 ? seconds : -seconds, recalculateNow);
    if (recalculateNow) recalculate();
}

void FDNBase::setSampleRate(bool recalculateNow, float rate) {
    sampleRate = rate;
    bank.setSampleRate(rate, recalculateNow);
    if (recalculateNow) recalculate();
}

void FDNBase::setDamping(bool recalculateNow, float amount) {
    damping = amount;
    if (recalculateNow) recalculate();
}

void FDNBase::setToneDamping(bool recalculateNow, float amount) {
    toneDamping = amount;
    if (recalculateNow) recalculate();
}

void FDNBase::setDelayLength(int32_t line, bool recalculateNow, float length) {
    if (line < 0 || line >= lineCount) return;
    bank.setLength(line, length, recalculateNow);
}

void FDNBase::recalculate() {
    for (int32_t i = 0; i < lineCount; ++i) {
        const SimpleDelayLine& line = bank.lines[static_cast<size_t>(i)];
        bank.setPairs(i, SimpleLineBank::networkGain(line.length, line.sampleRate, decayTime), damping,
                      toneDamping, sampleRate);
    }
}

} // namespace TESK
