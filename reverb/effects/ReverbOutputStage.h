#pragma once

#include "dsp/blocks/BiquadFilter.h"
#include "dsp/blocks/EfficientDelayLine.h"

#include <cstdint>

namespace TESK {

// The wet end of the six-line reverbs: a stereo delay at a fixed gain of -16 dB, then a first-order
// high-pass and a first-order low-pass (BiquadFilter types 14 and 13, Q 1, gain 0) whose coefficients glide
// towards new settings, and the dry/wet mix.
//
// Values that are not finite keep the last good one (delay, corners, dry and wet). The delay is used within
// [0, kMaxDelay] seconds and its rings are sized for that maximum when the rate is set, so a moving delay
// never reallocates.
//
// One owner thread. setSampleRate allocates (on a new rate); everything else allocates nothing. Per stereo
// sample: 2 line writes and reads and 2 stereo biquad steps with gliding coefficients.
class ReverbOutputStage {
public:
    static constexpr float kMaxDelay = 1.0f;           // seconds
    static constexpr float kDelayedGain = 0.15848932f; // -16 dB

    ReverbOutputStage();

    // Rings for kMaxDelay at rate (whole samples per second), the current delay within them, and both
    // filters designed at rate for the given corners when a setting differs.
    void setSampleRate(int32_t rate, float highPassFrequency, float lowPassFrequency);
    // The delay in seconds; the lines change only when it differs from the last one given.
    void setDelay(float seconds);
    // New corners: a filter whose settings differ takes them and retargets at its next step, redesigning at
    // its own rate.
    void setCorners(float highPassFrequency, float lowPassFrequency);
    // Delay (times kDelayedGain), high-pass, low-pass on the pair, in place.
    void process(float& left, float& right);
    // process on the wet pair, then out = input * dry + wet * wet for each channel (never a value that is
    // not finite).
    void mix(float* outL, float* outR, float inL, float inR, float wetL, float wetR, float dry, float wet);
    // Empties the delay lines and the filter memories (settings and coefficients stay).
    void clear();
    // Samples of delay at the current setting.
    uint32_t delaySamples() const { return delayLeft.delaySamples; }

    EfficientDelayLine delayLeft;
    EfficientDelayLine delayRight;
    BiquadFilter highPass;
    BiquadFilter lowPass;
    float appliedDelay = -1.0f; // seconds last given to the lines

private:
    // Type, gain, frequency and Q of one filter; true when one of them changed.
    static bool settle(BiquadFilter& filter, int32_t type, float frequency);

    uint32_t ring = 0;
    float goodDelay = 0.0f;
    float goodHighPass = 20.0f, goodLowPass = 20000.0f, goodDry = 1.0f, goodWet = 1.0f;
};

} // namespace TESK
