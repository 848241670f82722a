#include "dsp/effects/dynamics/Ducker1.h"

#include "dsp/effects/dynamics/BoundedParameter.h"
#include "engine/script/FastMath.h"

#include <cmath>

namespace TESK {

namespace {

// log2(10): decibels / 20 to the exponent of 2.
constexpr float kLog2Of10 = 3.321928f;
// Gains stop at 2^64 (+385 dB): far beyond any use, and a gained full-scale signal stays finite. The fast
// power approximation itself would wrap from 2^128 on.
constexpr float kLargestGainExponent = 64.0f;

} // namespace

Ducker1::Ducker1() : EffectBase("Ducker1") {}

Ducker1::Ducker1(float initialDepth, float initialAttack, float initialRelease) : Ducker1() {
    depth = initialDepth;
    attack = initialAttack;
    release = initialRelease;
}

int32_t Ducker1::stepAt(float position) {
    const float q = std::isfinite(position) ? position : 0.0f;
    // floor maps a pre-roll (negative) position into its bar; q - 4 bar is exact in float and lies in
    // [0, 4), so the step stays within 0 .. 31.
    const float bar = std::floor(q * 0.25f);
    const double step = static_cast<double>((q - 4.0f * bar) * 8.0f) - 0.001;
    return static_cast<int32_t>(step) & 31;
}

float Ducker1::coefficientFor(float seconds) const {
    const float samples = static_cast<float>(sampleRate) * seconds;
    if (!(seconds > 0.0f) || !(samples > 0.0f)) return 0.0f;
    return static_cast<float>(std::exp(-1.0 / static_cast<double>(samples)));
}

float Ducker1::attackCoefficient() {
    if (attack != cachedAttack || sampleRate != cachedAttackRate) {
        cachedAttack = attack;
        cachedAttackRate = sampleRate;
        cachedAttackCoefficient = coefficientFor(attack);
    }
    return cachedAttackCoefficient;
}

float Ducker1::releaseCoefficient() {
    if (release != cachedRelease || sampleRate != cachedReleaseRate) {
        cachedRelease = release;
        cachedReleaseRate = sampleRate;
        cachedReleaseCoefficient = coefficientFor(release);
    }
    return cachedReleaseCoefficient;
}

void Ducker1::processSample(float* outL, float* outR, float inL, float inR) {
    const int32_t step = stepAt(songPosition);
    const double target = static_cast<double>((pattern >> (31 - step)) & 1u);
    const float c = target > envelope ? attackCoefficient() : releaseCoefficient();
    envelope = envelope * c + (1.0 - static_cast<double>(c)) * target;

    const double depthInUse = boundedParameter(depth, 20.0f, kLargestFactor);
    float exponent = static_cast<float>(depthInUse * -0.05 * envelope) * kLog2Of10;
    if (exponent > kLargestGainExponent) exponent = kLargestGainExponent;
    const float gain = fastPow2(exponent);
    *outL = gain * inL;
    *outR = gain * inR;
}

float* Ducker1::argumentField(int32_t position) {
    switch (position) {
        case 0:
            return &depth;
        case 1:
            return &attack;
        case 2:
            return &release;
        default:
            return nullptr;
    }
}

int32_t Ducker1::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
