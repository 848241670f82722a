#pragma once

#include "dsp/effects/EffectBase.h"
#include "reverb/cores/NewFDN16.h"
#include "reverb/cores/NewFDN16Parameters.h"

#include <cstdint>

namespace TESK {

// Stereo reverb on one sixteen-line network (NewFDN16) plus the dry input.
//
// Script line "FDNReverbEffect16" with 6 arguments, in this order: dry, decayTime (seconds to fall 60 dB),
// minDelay and maxDelay (seconds, the range of random line lengths), tappedInput (0 direct input, other
// values through the tapped input lines), seed (0 and 1 the fixed length tables, others random lengths).
// The shelf and modulation fields are not bound by the line and keep their defaults (off).
//
// Every 1024 samples from the first the fields are handed to the network, which rebuilds when one of them
// changed; dry and tappedInput act at once. The network follows the host rate. A field that is not finite
// keeps its last good value. Never transparent.
//
// Audio thread for processing; no allocation, lock or log (the network's memory is sized by setSampleRate,
// about 1.6 MiB at 48 kHz). The network works in blocks of 64 samples, so the reverb starts 64 samples
// after its input.
class FDNReverbEffect16 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 6;

    FDNReverbEffect16();
    ~FDNReverbEffect16() override;

    // The host rate, passed on to the network (re-sizes its memory when the rate changes).
    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // Exactly processSample for each of the n samples.
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) override;
    void reset() override;
    bool isTransparent() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    NewFDN16 engine;
    int32_t sampleCounter = 0;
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

private:
    void step(float* outL, float* outR, float inL, float inR);
    // The last good value of each of those fields, and of dry.
    float good[reverb::kNetworkParameterCount] = {};
    float goodDry = 1.0f;
};

} // namespace TESK
