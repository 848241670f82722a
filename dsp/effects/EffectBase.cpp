/*
 * Default behaviour shared by every effect: identity processing, no arguments, never transparent
 * or silent, the widget redraw requests, the rate conversion and the two fades. The fades run
 * 16-sample chunks of a gain-ramped copy of the input through the virtual processBlock, so a
 * derived effect's own processing shapes them.
 */
#include "dsp/effects/EffectBase.h"

#include "core/geometry/Rect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace TESK {

namespace {

// The fades work through local arrays of this many samples.
constexpr int kFadeChunk = 16;

} // namespace

// A zero-sized rectangle with no parent, so the widget never takes space. Each construction draws
// one rand value as the seed.
EffectBase::EffectBase(const char* name)
    : ParameterDistributorContainer(Rect(0.0f, 0.0f, 0.0f, 0.0f), nullptr), displayName(name),
      randomSeed(std::rand()) {}

EffectBase::~EffectBase() = default;

void EffectBase::update(int32_t, uint64_t) {
    invalidate(-1);
}

void EffectBase::requestRedrawIfShown() {
    // An effect without a parent counts as shown when it is visible itself.
    if (isVisible() && (parent == nullptr || parent->isVisible())) invalidate(-1);
}

void EffectBase::activate() {
    if (active) return;
    active = true;
    requestRedrawIfShown();
}

void EffectBase::deactivate() {
    if (!active) return;
    active = false;
    requestRedrawIfShown();
}

void EffectBase::disableModulation() {}

void EffectBase::enableModulation() {}

void EffectBase::setSampleRate(float rate) {
    if (std::isnan(rate)) return;
    // 2147483647 is not representable as a float; the literal rounds to 2147483648, so this test
    // also catches every value whose cast to int would overflow. NaN was sent away first because
    // it fails every comparison.
    if (rate >= 2147483647.0f) {
        sampleRate = INT32_MAX;
    } else if (rate <= -2147483648.0f) {
        sampleRate = INT32_MIN;
    } else {
        sampleRate = static_cast<int32_t>(rate);
    }
}

void EffectBase::processSample(float* outL, float* outR, float inL, float inR) {
    *outL = inL;
    *outR = inR;
}

void EffectBase::processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) {
    for (unsigned i = 0; i < n; ++i) processSample(outL + i, outR + i, inL[i], inR[i]);
}

void EffectBase::processBlockFadeIn(const float* inL, const float* inR, float* outL, float* outR, int n) {
    // Clearing first makes the processed signal start from an empty state while its weight is
    // still near 0.
    reset();
    crossfade(inL, inR, outL, outR, n, true);
}

void EffectBase::processBlockFadeOut(const float* inL, const float* inR, float* outL, float* outR, int n) {
    crossfade(inL, inR, outL, outR, n, false);
}

void EffectBase::crossfade(const float* inL, const float* inR, float* outL, float* outR, int n, bool fadeIn) {
    // Also keeps the division below away from zero.
    if (n <= 0) return;
    // Example, a fade-in with n = 32: step 1/32, gains 0, 1/32, ... 31/32 over two chunks of 16.
    // The ramp never reaches 1, and a fade-out never reaches 0.
    const float step = (fadeIn ? 1.0f : -1.0f) / static_cast<float>(n);
    float gain = fadeIn ? 0.0f : 1.0f;
    float localL[kFadeChunk];
    float localR[kFadeChunk];
    float gains[kFadeChunk];
    for (int start = 0; start < n; start += kFadeChunk) {
        const int count = std::min(n - start, kFadeChunk);
        for (int k = 0; k < count; ++k) {
            gains[k] = gain;
            gain += step; // repeated addition: the next chunk starts where this one ends
            localL[k] = inL[start + k] * gains[k];
            localR[k] = inR[start + k] * gains[k];
        }
        processBlock(localL, localR, localL, localR, static_cast<unsigned>(count));
        // The processed part is weighted by the gain a second time; the dry part is read before the same
        // cell is written, so in-place calls work.
        for (int k = 0; k < count; ++k) {
            const float dryL = inL[start + k];
            const float dryR = inR[start + k];
            outL[start + k] = localL[k] * gains[k] + dryL * (1.0f - gains[k]);
            outR[start + k] = localR[k] * gains[k] + dryR * (1.0f - gains[k]);
        }
    }
}

void EffectBase::updateParameters() {}

void EffectBase::reset() {}

bool EffectBase::isTransparent() {
    return false;
}

bool EffectBase::isSilent() {
    return false;
}

int32_t EffectBase::processUntilTransparent(float* left, float* right, int32_t n) {
    for (int32_t j = 0; j < n; ++j) {
        processSample(&left[j], &right[j], left[j], right[j]);
        // Not asked after the last sample, so a block processed in full answers n. Example: n = 4
        // and transparent after the second sample answers 2.
        if (j + 1 < n && isTransparent()) return j + 1;
    }
    return n;
}

float* EffectBase::argumentField(int32_t) {
    return nullptr;
}

int32_t EffectBase::argumentCount() const {
    return 0;
}

} // namespace TESK
