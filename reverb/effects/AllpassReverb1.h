#pragma once

#include "dsp/effects/EffectBase.h"
#include "reverb/cores/EfficientFDN6Allpass.h"
#include "reverb/effects/ReverbOutputStage.h"

#include <cstdint>

namespace TESK {

// Stereo reverb around one EfficientFDN6Allpass (six lines with three-band decay, all-passes on the line
// outputs, optionally modulated lines): the stereo input feeds the network, whose output is delayed by
// postDelay at -16 dB, high-passed and low-passed (first order) and mixed with the dry input.
//
// Script line "AllpassReverb1" with 14 arguments, in this order: decayTime (seconds to fall 60 dB),
// lowCrossover (Hz), lowDecayFactor, highCrossover (Hz), highDecayFactor (the low and high bands decay that
// many times as long as the mid band), postDelay (seconds), highPassFrequency and lowPassFrequency (Hz), dry,
// wet, then the network's modRate1 (Hz), modDepth1 (seconds), modRate2 (Hz), modDepth2 (seconds).
//
// Every 64 samples from the first the effect hands the post-delay, the decay and the band settings to the
// network and the filters; the network hands the modulation settings to its modulators on its own schedule
// (every 128 samples). dry and wet act at once. Transparent exactly while wet is 0 and dry 1. Follows the
// host rate (up to SixLineBandNetwork::kMaxSampleRate for the network).
//
// Expression values: a value that is not finite keeps the last good one; postDelay is used within
// [0, ReverbOutputStage::kMaxDelay] s and the modulation depths within [0, kMaxModulationDepth] s; the
// network keeps every band's loop gain below 1 whatever the factors and crossovers. Input that is not finite
// enters as silence.
//
// Audio thread for processing; no allocation, lock or log (memory is sized by setSampleRate: about 0.7 MiB
// at 48 kHz). Per stereo sample: one network step (see EfficientFDN6Allpass) and the output stage.
class AllpassReverb1 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 14;

    AllpassReverb1();
    ~AllpassReverb1() override;

    // Rate (whole samples per second) for the lines, filters and network; the network is recalculated and
    // cleared.
    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // Nothing: the parameters are handed over every 64 samples by processSample.
    void updateParameters() override;
    // Silences the network (its all-passes and modulators too), the post-delay lines and the filter memories.
    void reset() override;
    bool isTransparent() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    float decayTime = 1.8f;            // seconds; script argument 1
    float lowCrossover = 240;          // Hz; argument 2
    float lowDecayFactor = 2;          // argument 3
    float highCrossover = 3600;        // Hz; argument 4
    float highDecayFactor = 0.7f;      // argument 5
    float postDelay = 0.016f;          // seconds; argument 6
    float dry = 1.0f;                  // argument 9
    float wet = 1.0f;                  // argument 10
    float highPassFrequency = 20.0f;   // Hz; argument 7
    float lowPassFrequency = 20000.0f; // Hz; argument 8
    ReverbOutputStage output;
    EfficientFDN6Allpass network;

private:
    void checkParameters();

    BandSettings goodBands;
};

} // namespace TESK
