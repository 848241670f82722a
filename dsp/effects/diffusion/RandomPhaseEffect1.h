#pragma once

#include "dsp/blocks/Allpass.h"
#include "dsp/blocks/HermiteLFO.h"
#include "dsp/blocks/OnePoleFilter.h"
#include "dsp/effects/EffectBase.h"

#include <cstdint>

namespace TESK {

// The one-stage random-phase diffuser: each channel runs through a short delay whose length wanders
// between random targets (one HermiteLFO per channel, stepped every 65 samples, shaped and ramped), read
// with 4-point Hermite interpolation, then mixed with equal-power dry and wet gains. stereoSpread blends
// each channel's modulation with the mean of both (0: identical delays, 1: independent).
//   delay = ((m * 0.499 + 0.5) * depth + baseDelay) ms, at least 1.00000095 samples
//
// Script line "RandomPhaseEffect1" with 5 arguments: lfoRate (Hz), depth (ms), baseDelay (ms),
// stereoSpread, mix. RandomPhaseEffect1(lfoRate, depth, baseDelay, stereoSpread, mix) builds it with those
// values. The reverb cores also hold it as a plain member (construction, setSampleRate, reset).
//
// processSample is the engine's path. The block forms are a separate interface that nothing in the engine
// calls: processBlock runs the delays as modulated allpasses (with a damping low-pass below
// dampingFrequency when that lies in (0, 22000)), processModulatedDelayBlock is the block form of
// processSample, processMonoBlock one channel through the left allpass.
//
// The rings hold the modulation amount (0.02 s: 1024 samples at 44.1 kHz); longer delays are held at the
// longest the ring holds. Non-finite input counts as silence; mix is clamped into [0, 1] for the gains
// (the square roots come from the fast approximations, so mix 0 passes the input times 1.0000184); a
// negative or NaN lfoRate holds the LFOs. The LFOs draw from globalRandomState (two draws at
// construction). Never transparent, even at mix 0.
//
// Audio thread for processing: per sample two ring writes and two 4-point reads; LFO steps and the
// parameter refresh once per 64 or 65 samples; no allocation, no lock. setSampleRate and
// setModulationAmount reallocate the rings when their power-of-two size changes.
class RandomPhaseEffect1 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 5;
    static constexpr float kModulationAmount = 0.02f; // seconds of ring at construction

    RandomPhaseEffect1();
    RandomPhaseEffect1(float lfoRate, float depth, float baseDelay, float stereoSpread, float mix);

    // Ring of 0 s (two samples) / back to 0.02 s; both may allocate.
    void disableModulation() override;
    void enableModulation() override;
    // The effect's integer rate, and the rings and dampers retuned to rate (a non-finite or negative rate
    // leaves them as they are).
    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) override;
    // Rebases the ring indices, copies allpassGain (held within [-1, 1]) into both allpasses and retunes the
    // damping low-pass when its cutoff or the rate changed.
    void updateParameters() override;
    // Silences both rings and every damper memory; the next sample skips the parameter refresh. The LFOs
    // and their ramps run on.
    void reset() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    // Modulation headroom (seconds) of both rings; may allocate.
    void setModulationAmount(float seconds);
    // The block form of processSample: the same delays and gains, the parameters refreshed once.
    void processModulatedDelayBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n);
    // in through the left modulated allpass, its LFO taken raw (no shaping, no ramp); out = y * mix +
    // (1 - mix) * in with mix unclamped (a non-finite mix counts as 0).
    void processMonoBlock(const float* in, float* out, unsigned n);

    float lfoRate = 0.2f;          // Hz; script argument 1
    float depth = 0.01f;           // ms; script argument 2
    float baseDelay = 0.0f;        // ms; script argument 3
    float stereoSpread = 1.0f;     // script argument 4
    float mix = 1.0f;              // wet share; script argument 5
    float allpassGain = 0.5f;      // allpass coefficient of the block forms
    float dampingFrequency = 0.0f; // Hz; processBlock's damping cutoff, 0 or >= 22000: none
    Allpass allpassL;              // only the delay line, the gain and the damper memories take part
    Allpass allpassR;
    HermiteLFO lfoL; // constructed first: its draw comes first
    HermiteLFO lfoR;
    OnePoleFilter damping; // processBlock's low-pass; memories[1] left, [2] right

private:
    struct Gains {
        float dry;
        float wet;
    };
    Gains gainsFor(float mixValue);
    // Both channels' modulation values after one ramp step each (ramps left, then right).
    void rampBoth(float& valueL, float& valueR);
    float rampIncrement() const;
    float delaySamples(const Allpass& stage, float value) const;
    // processSample's delay: writes x, then reads the delay behind it.
    float delayedSample(Allpass& stage, float x, float value);
    void processBlockPlain(const float* inL, const float* inR, float* outL, float* outR, unsigned n, Gains g);
    void processBlockDamped(const float* inL, const float* inR, float* outL, float* outR, unsigned n,
                            Gains g);

    float cachedMix = 1.0f;
    Gains cachedGains;
};

} // namespace TESK
