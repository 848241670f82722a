/*
 * Keeps every member at one sample rate and clears their histories together; the two setters store
 * a value and, with the flag, run recalculate.
 */
#include "reverb/cores/LexiconReverb.h"

#include "reverb/cores/DiffuserRate.h"

namespace TESK {

LexiconReverb::LexiconReverb() {
    // The qualified call sets the starting rate on every member.
    LexiconReverb::setSampleRate(true, 44100.0f);
}

LexiconReverb::~LexiconReverb() = default;

void LexiconReverb::setDecayTime(bool recalculateNow, float seconds) {
    decayTime = seconds;
    if (recalculateNow) recalculate();
}

void LexiconReverb::setSecondValue(bool recalculateNow, float value) {
    secondValue = value;
    if (recalculateNow) recalculate();
}

void LexiconReverb::recalculate() {
    // decayTime and secondValue are not read: every recalculation gives 0.3.
    recalculatedValue = 0.3f;
}

void LexiconReverb::setSampleRate(bool, float rate) {
    sampleRate = rate;
    for (EfficientDelayLine& line : lines) {
        line.sampleRate = rate;
        line.resize();
    }
    for (RandomPhaseEffect1& diffuser : diffusers) setDiffuserRate(diffuser, rate);
    for (Allpass& stage : allpasses) stage.setSampleRate(rate);
    for (OnePoleFilter& filter : filters) filter.setSampleRate(rate);
}

void LexiconReverb::clear() {
    for (EfficientDelayLine& line : lines) line.clear();
    // Each stage's own line and both dampers' memories are zeroed along with the four lines.
    for (Allpass& stage : allpasses) {
        stage.line.clear();
        for (float& m : stage.damperA.memories) m = 0.0f;
        for (float& m : stage.damperB.memories) m = 0.0f;
    }
    for (RandomPhaseEffect1& diffuser : diffusers) diffuser.reset();
}

} // namespace TESK
