/*
 * Mixes a stereo noise source into the input, with the noise scaled by level, the input by dry,
 * and the stereo spread set by width. The output uses noiseL and noiseR from the previous sample,
 * and only afterwards are they advanced. In clicks mode a countdown produces unit impulses spaced
 * by density seconds. Every other mode steps each channel from its own previous value through
 * nextNoiseValue.
 */
#include "dsp/effects/dynamics/NoiseGenerator1.h"

#include "dsp/effects/dynamics/BoundedParameter.h"
#include "dsp/effects/dynamics/NoiseSteps.h"

#include <cmath>

namespace TESK {

namespace {

// The longest click countdown; the countdown then still has room to go one below zero.
constexpr float kLongestClickPeriod = 2147483520.0f;

} // namespace

NoiseGenerator1::NoiseGenerator1() : EffectBase("NoiseGenerator1") {}

NoiseGenerator1::NoiseGenerator1(float initialLevel, float initialDry, float initialWidth,
                                 float initialNoiseType, float initialDensity)
    : NoiseGenerator1() {
    level = initialLevel;
    dry = initialDry;
    width = initialWidth;
    noiseType = initialNoiseType;
    density = initialDensity;
}

// Converts density in seconds into whole samples, for example 44100 Hz × 0.5 s = 22050. A NaN
// density counts as 0.5 s, a result that is not positive gives 0, and an infinite density stops at
// the cap.
int32_t NoiseGenerator1::clickPeriod() const {
    const float seconds = std::isnan(density) ? 0.5f : density;
    const float samples = std::trunc(static_cast<float>(sampleRate) * seconds);
    if (!(samples > 0.0f)) return 0;
    if (samples >= kLongestClickPeriod) return static_cast<int32_t>(kLongestClickPeriod);
    return static_cast<int32_t>(samples);
}

void NoiseGenerator1::processSample(float* outL, float* outR, float inL, float inR) {
    // At w = 1 each channel keeps its own noise, w = 0 gives both sides the mean, and w = -1 swaps
    // them.
    const float w = boundedParameter(width, 1.0f, kLargestFactor);
    const float pL = 0.5f * ((1.0f - w) * noiseR + (1.0f + w) * noiseL);
    const float pR = 0.5f * ((1.0f - w) * noiseL + (1.0f + w) * noiseR);
    // A NaN level adds no noise, and a NaN dry passes the input unchanged.
    const float levelInUse = boundedParameter(level, 0.0f, kLargestFactor);
    const float dryInUse = boundedParameter(dry, 1.0f, kLargestFactor);
    *outL = levelInUse * pL + inL * dryInUse;
    *outR = levelInUse * pR + inR * dryInUse;

    if (noiseType == NoiseKind::kClicks) {
        const int32_t c = clickCountdown;
        clickCountdown = c - 1;
        // Reloading with period P yields P zeros and then a click, so clicks repeat every P + 1
        // samples; a P of 0 clicks on every sample.
        if (c > 0) {
            noiseL = noiseR = 0.0f;
        } else {
            noiseL = noiseR = 1.0f;
            clickCountdown = clickPeriod();
        }
        return;
    }
    const float densityInUse = std::isnan(density) ? 0.5f : density;
    noiseL = nextNoiseValue(noiseType, densityInUse, noiseL);
    noiseR = nextNoiseValue(noiseType, densityInUse, noiseR);
}

void NoiseGenerator1::reset() {
    // The click countdown is kept, so reset does not move the click phase.
    noiseL = noiseR = 0.0f;
}

bool NoiseGenerator1::isTransparent() {
    // Only an exact 0 counts; a NaN level also adds no noise, yet it is not transparent.
    return level == 0.0f;
}

float* NoiseGenerator1::argumentField(int32_t position) {
    switch (position) {
        case 0:
            return &level;
        case 1:
            return &dry;
        case 2:
            return &width;
        case 3:
            return &noiseType;
        case 4:
            return &density;
        default:
            return nullptr;
    }
}

int32_t NoiseGenerator1::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
