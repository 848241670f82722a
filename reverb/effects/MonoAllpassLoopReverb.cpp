/*
 * Keeps two AllpassLoopReverb instances built from one element list in step. The rate and reset go
 * to both. Every processing call copies the shared fields into both networks, then runs the left
 * input through one and the right input through the other. processSample is a one-sample
 * processDualMonoBlock, so both entry points behave identically.
 */
#include "reverb/effects/MonoAllpassLoopReverb.h"

namespace TESK {

MonoAllpassLoopReverb::MonoAllpassLoopReverb(const float* list, int32_t length)
    : EffectBase("Unnamed effect"), leftNetwork(std::make_unique<AllpassLoopReverb>(list, length)),
      rightNetwork(std::make_unique<AllpassLoopReverb>(list, length)) {}

MonoAllpassLoopReverb::~MonoAllpassLoopReverb() = default;

void MonoAllpassLoopReverb::setSampleRate(float rate) {
    EffectBase::setSampleRate(rate);
    leftNetwork->setSampleRate(rate);
    rightNetwork->setSampleRate(rate);
}

void MonoAllpassLoopReverb::processSample(float* outL, float* outR, float inL, float inR) {
    // Addresses of the by-value arguments serve as one-sample blocks.
    processDualMonoBlock(&inL, &inR, outL, outR, 1);
}

void MonoAllpassLoopReverb::reset() {
    leftNetwork->reset();
    rightNetwork->reset();
}

void MonoAllpassLoopReverb::processBlock(const float* inL, const float* inR, float* outL, float* outR,
                                         unsigned n) {
    processDualMonoBlock(inL, inR, outL, outR, n);
}

void MonoAllpassLoopReverb::processDualMonoBlock(const float* inL, const float* inR, float* outL, float* outR,
                                                 unsigned n) {
    for (AllpassLoopReverb* network : {leftNetwork.get(), rightNetwork.get()}) {
        // The fields are copied before every call, so a change reaches both networks on the next
        // sample.
        network->delayScale = delayScale;
        network->dry = dry;
        network->wet = wet;
        network->decayTime = decayTime;
    }
    leftNetwork->processBlock(inL, inL, outL, nullptr, n);
    rightNetwork->processBlock(inR, inR, outR, nullptr, n);
}

float* MonoAllpassLoopReverb::argumentField(int32_t position) {
    // The shared mapping lines this effect's arguments up with those of AllpassLoopReverb.
    return AllpassLoopReverb::loopArgumentField(*this, position);
}

int32_t MonoAllpassLoopReverb::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
