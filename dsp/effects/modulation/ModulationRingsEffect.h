#pragma once

#include "dsp/blocks/EfficientDelayLine.h"
#include "dsp/effects/EffectBase.h"

#include <cstdint>

namespace TESK {

// What the swept-delay effects (Chorus2, Flanger1, Phaser1) do alike with the rings their LFO sweeps a read
// over: modulation headroom on and off, the rings following the sample rate, the indices brought back near
// the start of the ring, silencing. Each effect registers its rings once in its constructor; the base keeps
// pointers to them, so such an effect is never copied.
//
// Threads as EffectBase. The headroom and the sample rate reallocate the rings when their power-of-two size
// changes (host thread); the rest is audio-thread safe and allocates nothing.
class ModulationRingsEffect : public EffectBase {
public:
    static constexpr int kMaxRings = 16;

    ModulationRingsEffect(const ModulationRingsEffect&) = delete;
    ModulationRingsEffect& operator=(const ModulationRingsEffect&) = delete;

    // Headroom 0 on every ring (a ring of 2 samples) / back to the effect's headroom; both may allocate.
    void disableModulation() override;
    void enableModulation() override;
    // EffectBase's rate; a rate that is not NaN is also given to every ring, which may then reallocate.
    void setSampleRate(float rate) override;
    // Brings every ring's indices back near its start; the sound does not change.
    void updateParameters() override;

protected:
    // headroomSeconds: the history each ring holds while modulation is on.
    ModulationRingsEffect(const char* name, float headroomSeconds);

    // Registers a ring of the effect (constructor only; at most kMaxRings).
    void addRing(EfficientDelayLine& ring);
    // Modulation headroom (seconds) of every ring; may allocate.
    void setHeadroom(float seconds);
    // Silences every ring.
    void clearRings();
    // Brings the rings back (updateParameters) on every 64th sample, counted in updateCounter.
    void refreshRingsEvery64Samples();

private:
    float headroom;
    EfficientDelayLine* rings[kMaxRings] = {};
    int ringCount = 0;
};

} // namespace TESK
