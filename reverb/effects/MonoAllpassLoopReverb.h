#pragma once

#include "dsp/effects/EffectBase.h"
#include "reverb/effects/AllpassLoopReverb.h"

#include <cstdint>
#include <memory>

namespace TESK {

// Two element-described loop reverbs (AllpassLoopReverb) built from the same list, the left channel
// through one and the right through the other, so nothing of one channel reaches the other. Each network
// takes its channel on both input taps and gives its left output taps; right output taps contribute
// nothing.
//
// Script line "MonoAllpassLoopReverb" with at least 3 arguments: decayTime, dry, wet, then the element
// list, as for "AllpassLoopReverb". The three fields are handed to both networks before every sample.
//
// reset silences both networks, as AllpassLoopReverb's does.
//
// Threads, costs and allocation: those of two AllpassLoopReverbs.
class MonoAllpassLoopReverb : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = AllpassLoopReverb::kArgumentCount;

    // Both networks from the list (read during the call only).
    MonoAllpassLoopReverb(const float* list, int32_t length);
    MonoAllpassLoopReverb() : MonoAllpassLoopReverb(nullptr, 0) {}
    ~MonoAllpassLoopReverb() override;

    // Stores the rate and sets both networks to it.
    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    void reset() override;
    // processDualMonoBlock: the same samples as processSample for each of the n samples.
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) override;
    // Hands the fields to both networks, then runs the left channel through the left network and the right
    // through the right one. Inputs may be the outputs; a null output is not written.
    void processDualMonoBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n);
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    std::unique_ptr<AllpassLoopReverb> leftNetwork;
    std::unique_ptr<AllpassLoopReverb> rightNetwork;
    float delayScale = 1.0f;
    float dry = 0.0f;
    float wet = 1.0f;
    float decayTime = 1.0f; // seconds to fall 60 dB
};

} // namespace TESK
