/*
 * Gives the size-independent base a watch over the four parameters that rebuild the network, plus
 * empty defaults for the operations that FDNSuperReverbClass<N> overrides: no rebuild, no rate
 * change, and zero groups and extra stages.
 */
#include "reverb/effects/FDNSuperReverbClassParent.h"

namespace TESK {

FDNSuperReverbClassParent::FDNSuperReverbClassParent() : EffectBase("Unnamed effect") {
    addWatchedParameter(parameterWatch, &decayTime);
    addWatchedParameter(parameterWatch, &baseDelay);
    addWatchedParameter(parameterWatch, &delaySpread);
    addWatchedParameter(parameterWatch, &extraStageCount);
}

FDNSuperReverbClassParent::~FDNSuperReverbClassParent() = default;

void FDNSuperReverbClassParent::rebuildNetwork() {}

void FDNSuperReverbClassParent::setSampleRateAndRebuild(float) {}

int32_t FDNSuperReverbClassParent::groupCount() const {
    return 0;
}

int32_t FDNSuperReverbClassParent::extraStagesInUse() const {
    return 0;
}

} // namespace TESK
