/*
 * Implements the chores shared by the six-stage diffusers. Headroom goes to all six rings through
 * setModulationAmount, and enabling or disabling modulation switches it between the saved
 * ringSeconds and 0. The rate goes to EffectBase before the stages, and clearStages silences the
 * rings and dampers.
 */
#include "dsp/effects/diffusion/RandomPhaseDiffuser.h"

#include "dsp/effects/diffusion/RandomPhaseStages.h"

namespace TESK {

RandomPhaseDiffuser::RandomPhaseDiffuser(const char* name, float seconds)
    : EffectBase(name), ringSeconds(seconds) {
    setModulationAmount(ringSeconds);
}

void RandomPhaseDiffuser::disableModulation() {
    setModulationAmount(0.0f);
}

void RandomPhaseDiffuser::enableModulation() {
    setModulationAmount(ringSeconds);
}

void RandomPhaseDiffuser::setModulationAmount(float seconds) {
    diffusion::setStagesHeadroom(allpasses, seconds);
}

void RandomPhaseDiffuser::setStagesSampleRate(float rate) {
    EffectBase::setSampleRate(rate);
    diffusion::setStagesSampleRate(allpasses, rate);
}

void RandomPhaseDiffuser::takeArguments(std::initializer_list<float> arguments) {
    int32_t position = 0;
    for (float value : arguments) {
        // The position advances for every value, so a null field drops only that one value.
        if (float* field = argumentField(position++)) *field = value;
    }
}

void RandomPhaseDiffuser::clearStages() {
    for (Allpass& stage : allpasses) {
        stage.line.clear();
        diffusion::clearDamperMemories(stage);
    }
}

} // namespace TESK
