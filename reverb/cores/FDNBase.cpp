/*
 * Seeds the SimpleLineCore with lines of 100 * (i + 1) samples and forwards the spread, length and
 * gain settings to it.
 */
#include "reverb/cores/FDNBase.h"

#include <vector>

namespace TESK {

// lineCount is read back from the bank, so the lengths array matches the lines it built.
FDNBase::FDNBase(int32_t count) : SimpleLineCore(count), lineCount(bank.count()) {
    std::vector<float> lengths(static_cast<size_t>(lineCount));
    for (int32_t i = 0; i < lineCount; ++i)
        lengths[static_cast<size_t>(i)] = 100.0f * static_cast<float>(i + 1);
    start(lengths.data());
}

FDNBase::~FDNBase() = default;

void FDNBase::setDelaySpread(bool recalculateNow, float seconds) {
    delaySpread = seconds;
    spreadFrom(1, recalculateNow, seconds);
}

void FDNBase::setDelayLength(int32_t line, bool recalculateNow, float length) {
    setLineLength(line, recalculateNow, length);
}

void FDNBase::recalculate() {
    setPairsFrom(SimpleLineBank::networkGain);
}

} // namespace TESK
