#pragma once

#include "dsp/effects/EffectBase.h"
#include "reverb/effects/FDNSuperReverbClassParent.h"

#include <cstdint>
#include <memory>

namespace TESK {

// Stereo reverb on a cascaded network of N four-line groups per stage (FDNSuperReverbClass<N>, N from 1 to
// 16 chosen at construction; any other size gives 4), plus the dry input.
//
// Script line "ReverbEffect7" with 7 arguments: the size N, a plain integer read once (not an expression);
// then, bound in this order: dry; decayTime (seconds to fall 60 dB); baseDelay (seconds); delaySpread
// (seconds); extraStageCount (fractions round up, at most FDNSuperReverbClass::kMaxExtraStages); seed.
//
// Every 1024 samples from the first the fields are handed to the engine, which draws a new network when
// decayTime, baseDelay, delaySpread or extraStageCount changed; a new seed alone waits for such a change.
// dry acts at once. The engine follows the host rate. A value that is not finite keeps the last good one,
// except extraStageCount, where NaN builds no extra stage. Input that is not finite enters as silence.
// Never transparent.
//
// Audio thread for processing: (extra stages + 1) * N sets of four line accesses per stereo sample. A
// rebuild allocates only when the extra-stage count exceeds any it had before (N * 256 KiB per new stage at
// 44.1 kHz, at most 8 stages); nothing else allocates, locks or logs.
class ReverbEffect7 : public EffectBase {
public:
    // Arguments of the script line; the first is the size, the others are bound fields.
    static constexpr int32_t kArgumentCount = 7;
    static constexpr int32_t kDefaultSize = 4;

    explicit ReverbEffect7(int32_t size = kDefaultSize);
    ~ReverbEffect7() override;

    // The host rate, passed on to the engine when it changed (which re-sizes, rebuilds and clears it).
    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // Exactly processSample for each of the n samples.
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) override;
    void reset() override;
    bool isTransparent() override;
    // The bound fields: dry, decayTime, baseDelay, delaySpread, extraStageCount, seed.
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    std::unique_ptr<FDNSuperReverbClassParent> engine;
    int32_t sampleCounter = 0;
    float decayTime = 2.0f;
    float baseDelay = 0.03f;
    float delaySpread = 0.11f;
    float extraStageCount = 0.0f;
    float dry = 1.0f;
    float seed = 0.0f;

private:
    void handOver();

    // Last good values of decayTime, baseDelay, delaySpread and seed, and of dry.
    float good[4] = {};
    float goodDry = 1.0f;
};

} // namespace TESK
