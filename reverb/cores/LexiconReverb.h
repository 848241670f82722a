#pragma once

#include "dsp/blocks/Allpass.h"
#include "dsp/blocks/EfficientDelayLine.h"
#include "dsp/blocks/OnePoleFilter.h"
#include "dsp/effects/diffusion/RandomPhaseEffect1.h"
#include "reverb/cores/ReverbBase.h"

#include <cstdint>

namespace TESK {

// A reverb core made of members only: two random-phase diffusers, four delay lines, two allpass stages and
// three one-pole filters, which its operations keep at one sample rate and clear together. No per-sample
// step exists and nothing in the engine creates it; recalculate stores a single constant (0.3 in
// recalculatedValue) whose use no step defines.
//
// Starts at 44100 Hz with every other value 0 (lines of no delay). Spread, damping and tone damping keep the
// empty defaults. One owner thread; setSampleRate re-sizes lines and may allocate.
class LexiconReverb : public ReverbBase {
public:
    LexiconReverb();
    ~LexiconReverb() override;

    // Stores; with recalculate, recalculate().
    void setDecayTime(bool recalculate, float seconds) override;
    // The four lines and both allpass stages' lines, the stages' damper memories, and both diffusers reset.
    void clear() override;
    // Stores the rate and hands it to every member (no recalculation; the flag is not looked at): the lines
    // (re-sized), the diffusers (integer rate, their stages), the allpass stages and the filters.
    void setSampleRate(bool recalculate, float rate) override;
    // Stores; with recalculate, recalculate().
    virtual void setSecondValue(bool recalculate, float value);
    virtual void recalculate();

    RandomPhaseEffect1 diffusers[2];
    EfficientDelayLine lines[4];
    float sampleRate = 44100.0f;
    float secondValue = 0.0f;
    float decayTime = 0.0f;
    OnePoleFilter filters[3];
    Allpass allpasses[2];
    float recalculatedValue = 0.0f;
};

} // namespace TESK
