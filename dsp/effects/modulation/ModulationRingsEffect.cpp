/*
 * Keeps up to kMaxRings pointers to the effect's delay lines. Headroom, sample rate, index resync
 * and clearing are applied to each line in registration order. updateCounter sets the pace of the
 * resync.
 */
#include "dsp/effects/modulation/ModulationRingsEffect.h"

#include "dsp/effects/modulation/ModulatedRead.h"

#include <cmath>

namespace TESK {

ModulationRingsEffect::ModulationRingsEffect(const char* name, float headroomSeconds)
    : EffectBase(name), headroom(headroomSeconds) {}

void ModulationRingsEffect::addRing(EfficientDelayLine& ring) {
    // Registrations past kMaxRings are dropped.
    if (ringCount < kMaxRings) rings[ringCount++] = &ring;
}

void ModulationRingsEffect::setHeadroom(float seconds) {
    for (int i = 0; i < ringCount; ++i) {
        rings[i]->modulationHeadroom = seconds;
        rings[i]->resize();
    }
}

void ModulationRingsEffect::disableModulation() {
    setHeadroom(0.0f);
}

void ModulationRingsEffect::enableModulation() {
    // Restores the headroom given to the constructor.
    setHeadroom(headroom);
}

void ModulationRingsEffect::setSampleRate(float rate) {
    EffectBase::setSampleRate(rate);
    // With a NaN rate, the rings keep their previous rate and size.
    if (std::isnan(rate)) return;
    for (int i = 0; i < ringCount; ++i) {
        rings[i]->sampleRate = rate;
        rings[i]->resize();
    }
}

void ModulationRingsEffect::updateParameters() {
    for (int i = 0; i < ringCount; ++i) resyncLine(*rings[i]);
}

void ModulationRingsEffect::clearRings() {
    for (int i = 0; i < ringCount; ++i) rings[i]->clear();
}

void ModulationRingsEffect::refreshRingsEvery64Samples() {
    // Counting restarts at 1, so resyncs fall 64 calls apart.
    if ((updateCounter & 63) == 0) {
        updateParameters();
        updateCounter = 1;
    } else {
        ++updateCounter;
    }
}

} // namespace TESK
