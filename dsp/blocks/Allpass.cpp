/*
 * Builds the stage's delay ring at construction and, on a rate change, resizes the rings and
 * retunes dampers and modulator; a nested stage retunes its inner stage first.
 */
#include "dsp/blocks/Allpass.h"

namespace TESK {

Allpass::Allpass() {
    line.resize();
}

void Allpass::setSampleRate(float rate) {
    line.sampleRate = rate;
    line.resize();
    damperA.setSampleRate(rate);
    damperB.setSampleRate(rate);
    modulator.sampleRate = rate;
    modulator.line.sampleRate = rate;
    modulator.line.resize();
    modulator.update();
}

void NestedAllpass::setSampleRate(float rate) {
    inner.setSampleRate(rate);
    Allpass::setSampleRate(rate);
}

} // namespace TESK
