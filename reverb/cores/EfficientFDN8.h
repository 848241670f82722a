#pragma once

#include "dsp/effects/diffusion/RandomPhaseEffect1.h"
#include "reverb/cores/EfficientFDNBase.h"

#include <cstdint>

namespace TESK {

// An eight-line EfficientFDNBase with four random-phase diffusers, two state arrays of eight floats and a
// running sum. No network step exists for it and nothing in the engine creates it: its clear also zeroes the
// arrays and the sum, its sample rate also reaches the diffusers (integer rate, their allpass stages), and
// its recalculation also resets the diffusers. One owner thread; rate changes may allocate.
class EfficientFDN8 : public EfficientFDNBase {
public:
    static constexpr int32_t kLines = 8;

    EfficientFDN8();
    ~EfficientFDN8() override;

    void clear() override;
    void setSampleRate(bool recalculate, float rate) override;
    void recalculate() override;

    RandomPhaseEffect1 diffusers[4];
    float stateA[kLines] = {};
    float stateB[kLines] = {};
    float runningSum = 0.0f;
};

} // namespace TESK
