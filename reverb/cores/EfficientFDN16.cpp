/*
 * Extends EfficientFDNBase so that clear also zeroes the two state arrays and the running sum.
 * Rate changes and recalculation also reach the diffuser.
 */
#include "reverb/cores/EfficientFDN16.h"

#include "reverb/cores/DiffuserRate.h"

#include <algorithm>
#include <iterator>

namespace TESK {

EfficientFDN16::EfficientFDN16() : EfficientFDNBase(kLines) {}

EfficientFDN16::~EfficientFDN16() = default;

void EfficientFDN16::clear() {
    EfficientFDNBase::clear();
    std::fill(std::begin(stateA), std::end(stateA), 0.0f);
    std::fill(std::begin(stateB), std::end(stateB), 0.0f);
    runningSum = 0.0f;
}

void EfficientFDN16::setSampleRate(bool recalculateNow, float rate) {
    // The diffuser is handed the rate before the base takes it; a rate setDiffuserRate rejects
    // still reaches the base.
    setDiffuserRate(diffuser, rate);
    EfficientFDNBase::setSampleRate(recalculateNow, rate);
}

void EfficientFDN16::recalculate() {
    EfficientFDNBase::recalculate();
    // The diffuser is reset after every base recalculation.
    diffuser.reset();
}

} // namespace TESK
