#pragma once

#include "dsp/blocks/Allpass.h"
#include "dsp/effects/EffectBase.h"

#include <initializer_list>

namespace TESK {

// What the six-stage random-phase diffusers (RandomPhaseEffect2, 3, 4, 5 and 8) share: their six allpass
// stages and the chores on them, written once so every diffuser does them the same way. Each diffuser sizes
// the rings for its own modulation headroom at construction and returns to it when modulation is enabled.
//
// Threads as EffectBase; setModulationAmount, enableModulation and the sample rate reallocate the rings when
// their power-of-two size changes (host thread, never per sample).
class RandomPhaseDiffuser : public EffectBase {
public:
    // Rings down to no headroom.
    void disableModulation() override;
    // Rings back to the diffuser's headroom.
    void enableModulation() override;
    // Modulation headroom (seconds) of the six rings; may allocate.
    void setModulationAmount(float seconds);

    Allpass allpasses[6]; // stage i; 0-2 left, 3-5 right

protected:
    // name as EffectBase; ringSeconds: the rings' modulation headroom, set at once.
    RandomPhaseDiffuser(const char* name, float ringSeconds);

    // The integer rate and the six stages retuned (a non-finite or negative rate leaves the stages).
    void setStagesSampleRate(float rate);
    // Silences the rings and the dampers' memories.
    void clearStages();
    // Writes the script arguments, in script order, into the argument fields (the constructors taking them).
    void takeArguments(std::initializer_list<float> arguments);

    // The band-split diffusers' splits (LinkwitzRiley2 or LinkwitzRiley4): the low-pass and the high-pass
    // half, designed for 10 Hz at 44.1 kHz with clear memories until the rate and the crossover retune them.
    template <class Split> static void prepareSplits(Split& low, Split& high) {
        low.mode = 0.0f;
        high.mode = 1.0f;
        for (Split* split : {&low, &high}) {
            split->frequency = 10.0f;
            split->sampleRate = 44100.0f;
            split->design();
            split->reset();
        }
    }

private:
    float ringSeconds;
};

} // namespace TESK
