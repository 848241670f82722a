/*
 * Widens the base network's clear, rate change and recalculation to the four diffusers, the two
 * state arrays and the running sum.
 */
#include "reverb/cores/EfficientFDN8.h"

#include "reverb/cores/DiffuserRate.h"

#include <algorithm>
#include <iterator>

namespace TESK {

EfficientFDN8::EfficientFDN8() : EfficientFDNBase(kLines) {}

EfficientFDN8::~EfficientFDN8() = default;

void EfficientFDN8::clear() {
    EfficientFDNBase::clear();
    std::fill(std::begin(stateA), std::end(stateA), 0.0f);
    std::fill(std::begin(stateB), std::end(stateB), 0.0f);
    runningSum = 0.0f;
}

void EfficientFDN8::setSampleRate(bool recalculateNow, float rate) {
    // The diffusers take the rate before the base does; with the flag, the base's recalculate runs
    // this class's version, so their reset happens at the new rate.
    for (RandomPhaseEffect1& diffuser : diffusers) setDiffuserRate(diffuser, rate);
    EfficientFDNBase::setSampleRate(recalculateNow, rate);
}

void EfficientFDN8::recalculate() {
    EfficientFDNBase::recalculate();
    for (RandomPhaseEffect1& diffuser : diffusers) diffuser.reset();
}

} // namespace TESK
