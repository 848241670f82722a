/*
 * Runs the stereo chorus. For each sample, each channel's sine LFO sets a delay in seconds. The
 * input is pushed into that channel's ring, and a whole-sample tap is read back relative to the
 * write index saved before the push. The taps are mixed with the dry input, and then both phases
 * advance. The base class handles headroom, sample rate and clearing for the two registered rings,
 * so both rings are added before setHeadroom and setSampleRate reach them.
 */
#include "dsp/effects/modulation/Chorus2.h"

#include "dsp/effects/modulation/ModulatedRead.h"
#include "dsp/effects/modulation/TableSine.h"

#include <cmath>

namespace TESK {

namespace {

// 1.1 and 0.9 times 2 pi (as 6.2832): the left LFO runs 10 % fast, the right one 10 % slow.
constexpr double kLeftRadiansPerCycle = 6.91152;
constexpr double kRightRadiansPerCycle = 5.654879808425903;

} // namespace

Chorus2::Chorus2() : ModulationRingsEffect("Chorus 2", kModulationHeadroom) {
    addRing(lineL);
    addRing(lineR);
    setHeadroom(kModulationHeadroom);
    setSampleRate(static_cast<float>(sampleRate));
}

Chorus2::Chorus2(float initialRate, float initialDepth, float initialDry, float initialWet) : Chorus2() {
    rate = initialRate;
    depth = initialDepth;
    dry = initialDry;
    wet = initialWet;
}

void Chorus2::processSample(float* outL, float* outR, float inL, float inR) {
    // The negated test also catches NaN. Returning before the pushes and phase updates leaves both
    // lines and both LFOs untouched.
    if (!(depth > 0.0f)) {
        *outL = inL;
        *outR = inR;
        return;
    }

    const float sweepL = std::sin(static_cast<float>(phaseL));
    // The index is saved before pushSample writes at it and steps it, so an index of wL - n reads
    // n samples behind the sample just written; n = 0 reads that sample itself.
    const uint32_t wL = lineL.writeIndex;
    pushSample(lineL, finiteOrZero(inL));
    // Example at 44.1 kHz: sweepL 0 and depth 0.01 give 0.00707 + 0.018 = 0.02507 s, which is
    // 1105.587 samples and is truncated to 1105.
    const float secondsL = (sweepL * 0.702f + 0.707f) * depth + 0.018f;
    const float tapL = lineL.buffer[(wL - wholeDelaySamples(secondsL * lineL.sampleRate)) & lineL.mask];

    const float sweepR = std::sin(static_cast<float>(phaseR));
    const uint32_t wR = lineR.writeIndex;
    pushSample(lineR, finiteOrZero(inR));
    const float secondsR = (sweepR * 0.495f + 0.5f) * depth + 0.022f;
    const float tapR = lineR.buffer[(wR - wholeDelaySamples(secondsR * lineR.sampleRate)) & lineR.mask];

    *outL = finiteOrZero(inL * dry + wet * tapL);
    *outR = finiteOrZero(inR * dry + wet * tapR);

    // The phases advance only after both taps are read, so this sample used the previous phase.
    phaseL = advancePhase(phaseL, phaseIncrement(rate, kLeftRadiansPerCycle, sampleRate));
    phaseR = advancePhase(phaseR, phaseIncrement(rate, kRightRadiansPerCycle, sampleRate));
}

void Chorus2::reset() {
    // Only the rings are cleared; phaseL and phaseR are not reset.
    clearRings();
}

bool Chorus2::isTransparent() {
    return wet == 0.0f && dry == 1.0f;
}

float* Chorus2::argumentField(int32_t position) {
    switch (position) {
        case 0:
            return &rate;
        case 1:
            return &depth;
        case 2:
            return &dry;
        case 3:
            return &wet;
        default:
            return nullptr;
    }
}

int32_t Chorus2::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
