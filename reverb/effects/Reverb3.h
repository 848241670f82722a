#pragma once

#include "dsp/effects/EffectBase.h"
#include "reverb/cores/EfficientFDN6.h"
#include "reverb/cores/EfficientFDN6Allpass.h"
#include "reverb/effects/EarlyReflections.h"
#include "reverb/effects/ReverbOutputStage.h"

#include <cstdint>

namespace TESK {

// Stereo reverb of optional fixed early reflections, one of two six-line networks with three-band decay, a
// pre-delay at -16 dB, a first-order high-pass and low-pass, and a dry/wet mix.
//
// Script line "Reverb3" with 14 arguments, in this order: decayTime (seconds to fall 60 dB), lowCrossover
// (Hz), lowDecayFactor, highCrossover (Hz), highDecayFactor (the low and high bands decay that many times as
// long as the mid band), preDelay (seconds), highPassFrequency and lowPassFrequency (Hz), dry, wet,
// earlyReflections (on when not 0), networkChoice (exactly 0.01 selects the all-pass network fed with both
// channels; any other value the tapped-input network fed with the left channel, with its input diffusion
// scaled by the value while it is above 0), secondDiffusion (on when not 0) and lineAllpasses (in-loop
// all-passes of the tapped-input network on when not 0).
//
// Every 64 samples from the first the effect hands the pre-delay, the decay, band and network settings and
// the filter corners over; the network choice, dry and wet act at once. A change of network crossfades
// from the old network to the new one over kSwitchFade samples; the new one starts from silence, since what
// it held is the tail of sound long gone. Transparent exactly while wet is 0 and dry 1. Follows the host
// rate (up to SixLineBandNetwork::kMaxSampleRate for the networks).
//
// Expression values: a value that is not finite keeps the last good one; preDelay is used within
// [0, ReverbOutputStage::kMaxDelay] s and the network choice as an early size within
// [0, EfficientFDN6::kMaxEarlySize]; the networks keep every band's loop gain below 1 whatever the factors
// and crossovers. Input that is not finite enters as silence.
//
// Audio thread for processing; no allocation, lock or log (memory is sized by setSampleRate: about 1.5 MiB
// at 48 kHz). Per stereo sample: one network step (two during a crossfade), 192 tap reads with early
// reflections on, the output stage.
class Reverb3 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 14;
    // The networkChoice that selects the all-pass network.
    static constexpr float kAllpassChoice = 0.01f;
    // Samples over which a change of network crossfades.
    static constexpr int32_t kSwitchFade = 512;

    Reverb3();
    ~Reverb3() override;

    // Rate (whole samples per second) for the lines, filters and both networks; the networks are
    // recalculated and silenced and the current choice runs from the next sample without a crossfade.
    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // Early-reflection lines and tap positions for the current rate.
    void updateParameters() override;
    // Silences both networks (all-passes, diffusers and modulators too), the early lines, the pre-delay lines
    // and the filter memories. The current choice runs from the next sample without a crossfade.
    void reset() override;
    bool isTransparent() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    // True when the all-pass network is the one in use.
    bool usesAllpassNetwork() const { return useAllpass; }

    float decayTime = 1.8f;            // seconds; script argument 1
    float lowCrossover = 240.0f;       // Hz; argument 2
    float lowDecayFactor = 2.0f;       // argument 3
    float highCrossover = 3600.0f;     // Hz; argument 4
    float highDecayFactor = 0.7f;      // argument 5
    float preDelay = 0.016f;           // seconds; argument 6
    float dry = 1.0f;                  // argument 9
    float wet = 1.0f;                  // argument 10
    float highPassFrequency = 20.0f;   // Hz; argument 7
    float lowPassFrequency = 20000.0f; // Hz; argument 8
    float earlyReflections = 0.0f;     // argument 11
    float networkChoice = 0.0f;        // argument 12
    float secondDiffusion = 1.0f;      // argument 13
    float lineAllpasses = 0.0f;        // argument 14
    EfficientFDN6 sixLine;
    EfficientFDN6Allpass allpassNetwork;
    EarlyReflections early;
    ReverbOutputStage output;

private:
    void checkParameters();
    // One step of the chosen network.
    void runNetwork(bool allpass, float* outL, float* outR, float inL, float inR);

    bool useAllpass = false;
    int32_t fadeRemaining = 0; // samples of the crossfade still to run
    BandSettings goodBands;
    float goodChoice = 0.0f, goodSecondDiffusion = 1.0f, goodLineAllpasses = 0.0f;
};

} // namespace TESK
