#pragma once

#include "dsp/effects/EffectBase.h"
#include "reverb/cores/EfficientFDN4.h"

#include <cstdint>

namespace TESK {

// Stereo reverb of two independent four-line feedback delay networks (EfficientFDN4), one per channel, with
// the same pseudo-random line lengths: line i is size * (i + r_i) seconds, r_i drawn from a generator seeded
// with seed, plus the fixed offsets the constructor gives the cores. The wet signal is scaled by
// 2 / decayTime (at most 100, 1 for decays of 0 or less) so short decays do not fall silent.
//
// Script line "FDNReverb4Effect" with 5 arguments, in this order: decayTime (seconds to fall 60 dB), size
// (seconds, the unit of the line lengths), dry, wet, seed.
//
// Every 64 samples, from the first, the effect hands decayTime to the networks (gains recomputed) and, when
// seed changed, draws new line lengths. A new size alone changes nothing until the seed or the sample rate
// changes. dry and wet act at once. Transparent while wet is 0 and dry 1, as right after construction.
// Follows the host's sample rate: lengths and decay are seconds.
//
// Expression values: a value that is not finite keeps the last good one (decayTime, dry, wet, size) or
// changes nothing (seed). size is used within [0, kMaxSize] seconds; seeds wrap modulo 2^32; the cores keep
// every loop gain below 1 (an endless decay sustains, never grows) and a line of no length loops through one
// sample. Input that is not finite enters as silence; should a network ever deliver a value that is not
// finite, it is cleared and starts again from silence.
//
// Audio thread for processing: 8 line writes and reads and about 30 flops per stereo sample; no allocation,
// lock or log. The rings are sized once per sample rate to the longest line size can give (1 MiB for both
// networks at 44.1 kHz, 2 MiB at 96 kHz), so a new seed or size never reallocates; only setSampleRate with a
// higher rate allocates.
class FDNReverb4Effect : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 5;
    // Largest line unit in seconds: lines then reach 4 * kMaxSize plus their offset (0.47 s).
    static constexpr float kMaxSize = 0.1f;
    // Highest rate the rings are sized for; a host rate above it runs the networks at this rate.
    static constexpr float kMaxSampleRate = 768000.0f;

    FDNReverb4Effect();
    ~FDNReverb4Effect() override;

    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // Exactly processSample for each of the n samples, worked out in runs of up to 64 samples between the
    // parameter checks (a stage of the network at a time, in plain loops).
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) override;
    // New line lengths from seed and size (both networks), re-sized within their rings, and their gains.
    void updateParameters() override;
    // Both networks silent; the next sample starts from silence.
    void reset() override;
    bool isTransparent() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    float decayTime = 0.3f; // seconds; script argument 1
    float dry = 1.0f;       // script argument 3
    float wet = 0.0f;       // script argument 4
    float size = 0.005f;    // seconds; script argument 2
    float seed = 0.0f;      // script argument 5
    float lastSeed = 0.0f;  // seed at the last parameter check
    float outputScale = 1.0f;
    EfficientFDN4 left;
    EfficientFDN4 right;

private:
    void step(float* outL, float* outR, float inL, float inR);
    void checkParameters();
    // The last good values of the fields read where a NaN or infinity would do harm.
    float goodDecayTime = 0.3f;
    float goodDry = 1.0f;
    float goodWet = 0.0f;
    float goodSize = 0.005f;
};

} // namespace TESK
