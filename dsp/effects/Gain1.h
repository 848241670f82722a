#pragma once

#include "dsp/effects/EffectBase.h"

#include <cstdint>

namespace TESK {

// A gain in decibels: out = 10^(gainDb / 20) * in on both channels, the factor taken through the engine's
// fast power approximation and recomputed only when gainDb changes.
//
// Script line "Gain1" with 1 argument: gainDb. Gain1(gainDb) builds it with that value already in place.
// Transparent at exactly 0 dB. A NaN gainDb keeps the factor last in use; gains above about 764 dB are
// taken as that (the largest the approximation represents).
//
// Audio thread for processing; no allocation, no lock. Costs one comparison and two multiplications per
// sample.
class Gain1 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 1;

    Gain1();
    explicit Gain1(float gainDb);

    void processSample(float* outL, float* outR, float inL, float inR) override;
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) override;
    // Recomputes the factor from gainDb, changed or not.
    void reset() override;
    bool isTransparent() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    void processMonoBlock(const float* in, float* out, unsigned n);

    float gainDb = 0.0f;       // the script argument
    float gainFactor = 1.0f;   // linear gain in use
    float cachedGainDb = 0.0f; // the gainDb gainFactor was computed from

private:
    void followGain() {
        if (gainDb != cachedGainDb) recomputeFactor();
    }
    void recomputeFactor();
};

} // namespace TESK
