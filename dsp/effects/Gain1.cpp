#include "dsp/effects/Gain1.h"

#include "engine/script/FastMath.h"

#include <cmath>

namespace TESK {

namespace {

// log2(10) / 20: decibels to the exponent of 2.
constexpr float kDbToExponent = 0.1660964f;
// Beyond this exponent the fast power approximation leaves the float range and returns garbage bits.
constexpr float kMaxExponent = 127.0f;

} // namespace

Gain1::Gain1() : EffectBase("Gain1") {}

Gain1::Gain1(float initialGainDb) : Gain1() {
    gainDb = initialGainDb;
    recomputeFactor();
}

void Gain1::recomputeFactor() {
    cachedGainDb = gainDb;
    if (std::isnan(gainDb)) return; // compares unequal to itself: tried again every sample until it passes
    float exponent = gainDb * kDbToExponent;
    if (exponent > kMaxExponent) exponent = kMaxExponent;
    gainFactor = fastPow2(exponent);
}

void Gain1::processSample(float* outL, float* outR, float inL, float inR) {
    followGain();
    *outL = gainFactor * inL;
    *outR = gainFactor * inR;
}

void Gain1::processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) {
    followGain();
    const float factor = gainFactor;
    for (unsigned i = 0; i < n; ++i) {
        outL[i] = factor * inL[i];
        outR[i] = factor * inR[i];
    }
}

void Gain1::processMonoBlock(const float* in, float* out, unsigned n) {
    followGain();
    const float factor = gainFactor;
    for (unsigned i = 0; i < n; ++i) out[i] = factor * in[i];
}

void Gain1::reset() {
    recomputeFactor();
}

bool Gain1::isTransparent() {
    return gainDb == 0.0f;
}

float* Gain1::argumentField(int32_t position) {
    return position == 0 ? &gainDb : nullptr;
}

int32_t Gain1::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
