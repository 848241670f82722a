#include "dsp/effects/spectral/PitchShifter1.h"

#include <algorithm>
#include <cmath>

namespace TESK {

namespace {

// Seconds; longer sweeps are held here. The own lines hold this much from the start (2 MB each at 44.1 kHz,
// 4 MB at 96 kHz), so no sweep ever resizes them while audio runs.
constexpr float kLongestSweep = 8.0f;
// Samples the own lines hold beyond the longest sweep: the cubic read's far points.
constexpr uint32_t kReadMargin = 4;
// The read never comes closer than this to the newest sample, so the cubic's fourth point exists.
constexpr double kNearestRead = 1.0000009536743164;

float zeroIfNaN(float value) {
    return std::isnan(value) ? 0.0f : value;
}

// Four-point Hermite read at `delay` seconds behind the newest sample of the line.
float readTap(const EfficientDelayLine& line, float delay) {
    const float* ring = line.buffer.get();
    if (ring == nullptr) return 0.0f;
    double samples = static_cast<double>(delay) * line.sampleRate;
    // NaN counts as the nearest read; the far limit keeps the position positive (a longer delay wraps).
    if (!(samples > kNearestRead)) samples = kNearestRead;
    samples = std::min(samples, static_cast<double>(line.size));
    const uint32_t mask = line.mask;
    const double position = static_cast<double>((line.writeIndex - 1u) & mask) - samples + line.size;
    const uint32_t j = static_cast<uint32_t>(position);
    const float f = static_cast<float>(position - j);
    const float a = ring[(j - 1u) & mask], b = ring[j & mask], c = ring[(j + 1u) & mask],
                d = ring[(j + 2u) & mask];
    return b + f * (0.5f * (c - a) +
                    f * (a - 2.5f * b + 2.0f * c - 0.5f * d + f * (1.5f * (b - c) + 0.5f * (d - a))));
}

void writeSample(EfficientDelayLine& line, float x) {
    if (line.buffer) line.buffer[line.writeIndex & line.mask] = x;
    ++line.writeIndex;
    ++line.readIndex;
}

} // namespace

PitchShifter1::PitchShifter1(EfficientDelayLine* left, EfficientDelayLine* right)
    : EffectBase("PitchShifter1"), lineL(left), lineR(right) {
    if (left == nullptr || right == nullptr) {
        ownLineL = std::make_unique<EfficientDelayLine>();
        ownLineR = std::make_unique<EfficientDelayLine>();
        for (EfficientDelayLine* line : {ownLineL.get(), ownLineR.get()}) {
            line->modulationHeadroom = kLongestSweep;
            line->margin = kReadMargin;
            line->resize();
        }
        lineL = ownLineL.get();
        lineR = ownLineR.get();
        ownsLines = true;
    }
    diffuser.depth = 10.0f;
    diffuser.baseDelay = 4.0f;
    diffuser.mix = 0.75f;
    diffuser.dampingFrequency = 4500.0f;
}

// The lines this effect made are freed with it (their rings included), the owner's stay.
PitchShifter1::~PitchShifter1() = default;

void PitchShifter1::setSampleRate(float rate) {
    EffectBase::setSampleRate(rate);
    if (ownsLines && rate > 0.0f && std::isfinite(rate)) {
        for (EfficientDelayLine* line : {lineL, lineR}) {
            line->sampleRate = rate;
            line->resize();
        }
    }
    diffuser.setSampleRate(rate);
}

void PitchShifter1::processSample(float* outL, float* outR, float inL, float inR) {
    *outL = inL;
    *outR = inR;
    if (ownsLines) {
        writeSample(*lineL, inL);
        writeSample(*lineR, inR);
    }
    diffuser.stereoSpread = diffuserSpread;
    diffuser.seed = diffuserSeed * 3451.0f;
    if (ratio == 1.0f || !(ratio > 0.0f) || !(grainTime > 0.0f)) return;

    const float sweep = std::min(grainTime * (ratio > 1.0f ? ratio - 1.0f : 1.0f - ratio), kLongestSweep);

    const float f1 = grainPhase - std::floor(grainPhase);
    const float shifted = grainPhase + 0.5f;
    const float f2 = shifted - std::floor(shifted);
    const float shape = std::clamp(zeroIfNaN(windowShape), -1.0e6f, 1.0e6f) + 1.0f;
    const float w1 = std::clamp((0.5f - std::fabs(2.0f * f1 - 1.0f)) * shape + 0.5f, 0.0f, 1.0f);
    const float w2 = std::clamp((0.5f - std::fabs(2.0f * f2 - 1.0f)) * shape + 0.5f, 0.0f, 1.0f);

    const float offsetL = zeroIfNaN(tapOffsetL), offsetR = zeroIfNaN(tapOffsetR);
    const float sL = readTap(*lineL, f1 * sweep + offsetL) * w1 + readTap(*lineL, f2 * sweep + offsetL) * w2;
    const float sR = readTap(*lineR, f1 * sweep + offsetR) * w1 + readTap(*lineR, f2 * sweep + offsetR) * w2;
    diffuser.processSample(outL, outR, sL, sR);

    const float step = 1.0f / (static_cast<float>(sampleRate) * grainTime);
    grainPhase = std::fmod(ratio > 1.0f ? grainPhase - step : grainPhase + step, 1.0f);
    if (std::isnan(grainPhase)) grainPhase = 0.0f;
}

void PitchShifter1::reset() {
    if (ownsLines) {
        lineL->clear();
        lineR->clear();
    }
    diffuser.reset();
}

float* PitchShifter1::argumentField(int32_t position) {
    switch (position) {
        case 0:
            return &ratio;
        case 1:
            return &grainTime;
        case 2:
            return &windowShape;
        default:
            return nullptr;
    }
}

int32_t PitchShifter1::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
