#include "dsp/effects/dynamics/Compressor1.h"

#include "core/geometry/Rect.h"
#include "dsp/effects/dynamics/BoundedParameter.h"
#include "engine/script/FastMath.h"
#include "graphics/GraphicsAPI.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

namespace TESK {

namespace {

// Gains stop at 2^64 (+385 dB): far beyond any use, and a gained full-scale signal stays finite. The fast
// power approximation itself would wrap from 2^128 on.
constexpr float kLargestGainExponent = 64.0f;
// Levels the envelope may take; larger ones (infinite input) are held here so the envelope stays finite.
constexpr float kLargestLevel = 1.0e30f;

// The display: log2(1000) turns the -60 dB .. 0 dB span into an exponent of 2, and its reciprocal maps a
// log2 level back onto the height.
constexpr float kLog2Of1000 = 9.965784f;
constexpr float kInverseLog2Of1000 = 0.10034334f;
// At most this many curve points (one per pixel column), whatever the rectangle claims.
constexpr float kMostCurvePoints = 65536.0f;
constexpr const char* kFont = "SmallFont";

} // namespace

Compressor1::Compressor1() : EffectBase("Compressor 1") {}

Compressor1::Compressor1(float initialInputGain, float initialThreshold, float initialSlope,
                         float initialAttack, float initialRelease, float initialMix)
    : Compressor1() {
    inputGain = initialInputGain;
    threshold = initialThreshold;
    slope = initialSlope;
    attack = initialAttack;
    release = initialRelease;
    mix = initialMix;
}

float Compressor1::gainComputer(float e, float x) const {
    // A threshold of exactly 0 would divide by zero (0 / 0 at silence); the smallest positive float is the
    // limit the curve approaches there.
    const float t = threshold == 0.0f ? FLT_MIN : threshold;
    if (!(e >= t)) return x; // below the threshold, or a NaN threshold
    const float r = e / t;
    if (r <= 0.0f) return 0.0f; // negative threshold
    float exponent = fastLog2(r) * (boundedParameter(slope, 1.0f, kLargestFactor) - 1.0f);
    if (exponent > kLargestGainExponent) exponent = kLargestGainExponent;
    return fastPow2(exponent) * x;
}

float Compressor1::coefficientFor(float seconds) const {
    const double samples = static_cast<double>(seconds) * static_cast<double>(envelopeRate);
    if (!(seconds > 0.0f) || !(samples > 0.0)) return 0.0f;
    return static_cast<float>(std::exp(-1.0 / samples));
}

float Compressor1::attackCoefficient() {
    if (attack != cachedAttack || envelopeRate != cachedAttackRate) {
        cachedAttack = attack;
        cachedAttackRate = envelopeRate;
        cachedAttackCoefficient = coefficientFor(attack);
    }
    return cachedAttackCoefficient;
}

float Compressor1::releaseCoefficient() {
    if (release != cachedRelease || envelopeRate != cachedReleaseRate) {
        cachedRelease = release;
        cachedReleaseRate = envelopeRate;
        cachedReleaseCoefficient = coefficientFor(release);
    }
    return cachedReleaseCoefficient;
}

void Compressor1::processSample(float* outL, float* outR, float inL, float inR) {
    const float gain = boundedParameter(inputGain, 1.0f, kLargestFactor);
    const float a = inL * gain;
    const float b = inR * gain;
    float p = std::max(std::fabs(a), std::fabs(b));
    if (!(p <= kLargestLevel)) p = p > kLargestLevel ? kLargestLevel : 0.0f;

    const float c = p > envelope ? attackCoefficient() : releaseCoefficient();
    envelope = envelope * c + (1.0 - static_cast<double>(c)) * p;

    const float e = static_cast<float>(envelope);
    const float m = boundedParameter(mix, 1.0f, kLargestFactor);
    *outL = (1.0f - m) * a + gainComputer(e, a) * m;
    *outR = (1.0f - m) * b + gainComputer(e, b) * m;
}

void Compressor1::reset() {
    envelope = 0.0;
}

bool Compressor1::isTransparent() {
    return mix == 0.0f;
}

float* Compressor1::argumentField(int32_t position) {
    switch (position) {
        case 0:
            return &inputGain;
        case 1:
            return &threshold;
        case 2:
            return &slope;
        case 3:
            return &attack;
        case 4:
            return &release;
        case 5:
            return &mix;
        default:
            return nullptr;
    }
}

int32_t Compressor1::argumentCount() const {
    return kArgumentCount;
}

void Compressor1::draw(Widget* root, const Rect& clip) {
    GraphicsAPI* graphics = globalGraphics;
    if (graphics == nullptr) return;
    const Rect area = getAbsoluteRect();
    const float left = area.left, top = area.top, right = area.right, bottom = area.bottom;
    const float width = right - left;
    const float height = bottom - top;
    if (!(width > 0.0f) || !(height > 0.0f) || !std::isfinite(width) || !std::isfinite(height)) return;

    graphics->fillRect(root, clip, 0, left, top, width, height, 0.0f, 0.0f, 0.0f, 100.0f);

    // One point per pixel column: level from -60 dB at the left edge to 0 dB at the right edge, output level
    // from -60 dB at the bottom to 0 dB at the top. A one-pixel display shows the -60 dB point.
    const int32_t count = static_cast<int32_t>(std::min(std::trunc(width), kMostCurvePoints));
    std::vector<float> xs(static_cast<size_t>(count));
    std::vector<float> ys(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const float x = std::trunc(left + static_cast<float>(i));
        const float u = width > 1.0f ? 1.0f - (x - left) / (width - 1.0f) : 1.0f;
        const float level = fastPow2(-kLog2Of1000 * u);
        const float y = gainComputer(level, level);
        xs[static_cast<size_t>(i)] = x;
        ys[static_cast<size_t>(i)] = (-fastLog2(y) * kInverseLog2Of1000 - 1.0f) * height + bottom;
    }

    for (int32_t k = 0; k >= -60; k -= 10) {
        const float t = static_cast<float>(-k) / 60.0f;
        const float gridY = top + height * t;
        const float gridX = left + width * t;
        graphics->drawLine(root, clip, 1, false, left, gridY, right, gridY, 255.0f, 255.0f, 255.0f, 50.0f);
        graphics->drawLine(root, clip, 1, false, gridX, top, gridX, bottom, 255.0f, 255.0f, 255.0f, 50.0f);
        if (k == -60) continue;
        char label[16];
        const int length = std::snprintf(label, sizeof label, "%d", k);
        graphics->drawText(kFont, label, length, root, clip, left, gridY, 255.0f, 255.0f, 255.0f, 255.0f,
                           0.0f, 1.0f, 0, 0.0f);
        graphics->drawText(kFont, label, length, root, clip, right - width * t, bottom - 10.0f, 255.0f,
                           255.0f, 255.0f, 255.0f, 0.0f, 1.0f, 2, 0.0f);
    }

    // The curve stays inside the display even where the caller's clip reaches beyond it.
    Rect curveClip(clip);
    curveClip.left = std::max(curveClip.left, left);
    curveClip.top = std::max(curveClip.top, top);
    curveClip.right = std::min(curveClip.right, right);
    curveClip.bottom = std::min(curveClip.bottom, bottom);
    if (curveClip.right < curveClip.left) curveClip.right = curveClip.left;
    if (curveClip.bottom < curveClip.top) curveClip.bottom = curveClip.top;
    graphics->drawPolyline(xs.data(), ys.data(), count, root, curveClip, 0.0f, 255.0f, 0.0f, 255.0f, 3, true);

    char text[64];
    const int length =
        std::snprintf(text, sizeof text, "Env: %2.3f", static_cast<double>(static_cast<float>(envelope)));
    graphics->drawText(kFont, text, length, root, clip, left + 15.0f, top + 5.0f, 255.0f, 0.0f, 0.0f, 255.0f,
                       0.0f, 1.0f, 0, 0.0f);
}

} // namespace TESK
