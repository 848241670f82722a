#pragma once

#include "dsp/blocks/BiquadFilter.h"
#include "dsp/effects/EffectBase.h"
#include "reverb/cores/NewFDN16.h"
#include "reverb/cores/NewFDN16Parameters.h"

#include <cstdint>

namespace TESK {

// Stereo reverb of four sixteen-line networks (NewFDN16), each fed one input in mono: networks 0 and 2 the
// left, 1 and 3 the right. The left output is network 0 plus network 1 through a second-order high shelf,
// the right output network 3 plus network 2 through the same shelf (its own channel), plus the dry input.
// Network k gets seed + 10000 k, so seed 0 gives network 0 the first length table and the others random
// lengths.
//
// Script line "FDNReverbEffectMultiChannel16" with 8 arguments, in this order: dry, decayTime, minDelay,
// maxDelay, tappedInput, seed, crossShelfFrequency (Hz), crossShelfGain (dB).
//
// Every 1024 samples from the first the parameters go to the networks (each rebuilds when its own values
// changed) and the shelf is redesigned when its settings or the rate changed. The networks and the shelf
// follow the host rate. A field that is not finite keeps its last good value. Never transparent.
//
// Audio thread for processing; no allocation, lock or log. Memory: four networks, about 6.5 MiB at 48 kHz,
// all sized by setSampleRate.
class FDNReverbEffectMultiChannel16 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 8;
    static constexpr int32_t kNetworks = 4;

    FDNReverbEffectMultiChannel16();
    ~FDNReverbEffectMultiChannel16() override;

    // The host rate, passed on to every network; the shelf follows at the next hand-over.
    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // Exactly processSample for each of the n samples.
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) override;
    void reset() override;
    bool isTransparent() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    NewFDN16 networks[kNetworks];
    int32_t sampleCounter = 0;
    BiquadFilter crossShelf;
    float decayTime = 2.0f;
    float minDelay = 0.03f;
    float maxDelay = 0.11f;
    float dry = 1.0f;
    float tappedInput = 0.0f;
    float size = 1.0f;
    float seed = 0.0f;
    float lowCrossover = 200.0f;
    float lowDecayFactor = 1.0f;
    float lowInputCompensation = 0.0f;
    float highCrossover = 7000.0f;
    float highDecayFactor = 1.0f;
    float highInputCompensation = 0.0f;
    float modRate1 = 0.3f;
    float modSemitones1 = 0.0f;
    float modRate2 = 3.0f;
    float modSemitones2 = 0.0f;
    float crossShelfGain = 0.0f;        // dB
    float crossShelfFrequency = 800.0f; // Hz

private:
    void step(float* outL, float* outR, float inL, float inR);
    void handOver();
    float good[reverb::kNetworkParameterCount] = {};
    float goodDry = 1.0f;
    float goodShelfGain = 0.0f;
    float goodShelfFrequency = 800.0f;
};

} // namespace TESK
