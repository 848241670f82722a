#pragma once

#include "dsp/effects/diffusion/RandomPhaseEffect1.h"
#include "reverb/cores/EfficientFDNBase.h"

#include <cstdint>

namespace TESK {

// A sixteen-line EfficientFDNBase with one random-phase diffuser, two state arrays of sixteen floats and a
// running sum (zeroed by its clear), and a third array of sixteen floats. No network step exists for it and
// nothing in the engine creates it: its sample rate also reaches the diffuser (integer rate, its allpass
// stages), and its recalculation also resets the diffuser. One owner thread; rate changes may allocate.
class EfficientFDN16 : public EfficientFDNBase {
public:
    static constexpr int32_t kLines = 16;

    EfficientFDN16();
    ~EfficientFDN16() override;

    void clear() override;
    void setSampleRate(bool recalculate, float rate) override;
    void recalculate() override;

    RandomPhaseEffect1 diffuser;
    float stateA[kLines] = {};
    float stateB[kLines] = {};
    float runningSum = 0.0f;
    float thirdState[kLines] = {};
};

} // namespace TESK
