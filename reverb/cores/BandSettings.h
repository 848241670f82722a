#pragma once

#include "reverb/cores/ReverbGuards.h"

namespace TESK {

// The decay time and the four band settings a six-line reverb hands to its network. As the last good
// values of the script arguments, `sanitised` replaces each argument that is not finite by its last good
// value and remembers the others. Any thread; no allocation.
struct BandSettings {
    float decay = 1.8f;      // seconds to fall by 60 dB
    float lowFactor = 2.0f;  // decay multiplier below the low crossover
    float highFactor = 0.7f; // decay multiplier above the high crossover
    float lowX = 240.0f;     // Hz
    float highX = 3600.0f;   // Hz

    BandSettings sanitised(float decayTime, float lowCrossover, float lowDecayFactor, float highCrossover,
                           float highDecayFactor) {
        reverb::keepFinite(decayTime, decay);
        reverb::keepFinite(lowCrossover, lowX);
        reverb::keepFinite(lowDecayFactor, lowFactor);
        reverb::keepFinite(highCrossover, highX);
        reverb::keepFinite(highDecayFactor, highFactor);
        return *this;
    }
};

} // namespace TESK
