#pragma once

#include "dsp/blocks/ParameterWatch.h"
#include "dsp/effects/EffectBase.h"

#include <cstdint>

namespace TESK {

// The size-independent face of the cascaded network engine (FDNSuperReverbClass<N>): its parameters, the
// watch over the ones that rebuild it, and the operations an owner calls without knowing N. Same threads as
// the engine.
class FDNSuperReverbClassParent : public EffectBase {
public:
    FDNSuperReverbClassParent();
    ~FDNSuperReverbClassParent() override;

    // New delay times and extra stages from the parameters; nothing here.
    virtual void rebuildNetwork();
    // The rate on every stage, then rebuildNetwork and reset; nothing here.
    virtual void setSampleRateAndRebuild(float rate);
    // The number of four-line groups per stage.
    virtual int32_t groupCount() const;
    // The number of extra stages the network runs.
    virtual int32_t extraStagesInUse() const;

    float decayTime = 2.0f;        // seconds to fall by 60 dB, every line of every stage
    float baseDelay = 0.03f;       // seconds, the shortest drawn delay
    float delaySpread = 0.09f;     // seconds drawn delays reach beyond baseDelay
    float extraStageCount = 0.0f;  // stages in front of the feedback stage; fractions round up
    float seed = 0.0f;             // of the delay draws; read at the next rebuild
    ParameterWatch parameterWatch; // decayTime, baseDelay, delaySpread and extraStageCount
};

} // namespace TESK
