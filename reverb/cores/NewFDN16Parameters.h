#pragma once

#include "reverb/cores/ReverbGuards.h"

#include <cstdint>

// The fifteen parameters of the sixteen-line network as fields of any object that names them as the
// network does (the network itself and the effects that hand their fields over to it). Any thread; no
// allocation.
namespace TESK::reverb {

inline constexpr int32_t kNetworkParameterCount = 15;

// Field k in the order the network watches them: decayTime, minDelay, maxDelay, size, seed, lowCrossover,
// lowDecayFactor, lowInputCompensation, highCrossover, highDecayFactor, highInputCompensation, modRate1,
// modSemitones1, modRate2, modSemitones2; null past them.
template <class Owner> float* networkParameter(Owner& owner, int32_t k) {
    float* const fields[kNetworkParameterCount] = {&owner.decayTime,
                                                   &owner.minDelay,
                                                   &owner.maxDelay,
                                                   &owner.size,
                                                   &owner.seed,
                                                   &owner.lowCrossover,
                                                   &owner.lowDecayFactor,
                                                   &owner.lowInputCompensation,
                                                   &owner.highCrossover,
                                                   &owner.highDecayFactor,
                                                   &owner.highInputCompensation,
                                                   &owner.modRate1,
                                                   &owner.modSemitones1,
                                                   &owner.modRate2,
                                                   &owner.modSemitones2};
    return k >= 0 && k < kNetworkParameterCount ? fields[k] : nullptr;
}

// Copies every parameter of `from` into `to`; a value that is not finite gives the last good one, kept in
// good (kNetworkParameterCount floats, filled by rememberNetworkParameters first).
template <class From, class To> void copyNetworkParameters(From& from, float* good, To& to) {
    for (int32_t k = 0; k < kNetworkParameterCount; ++k)
        *networkParameter(to, k) = keepFinite(*networkParameter(from, k), good[k]);
}

// The current values of `from` as the last good ones.
template <class From> void rememberNetworkParameters(From& from, float* good) {
    for (int32_t k = 0; k < kNetworkParameterCount; ++k) good[k] = *networkParameter(from, k);
}

} // namespace TESK::reverb
