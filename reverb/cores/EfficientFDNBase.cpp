/*
 * Turns per-line lengths, spread offsets and decay settings into the delay-line sizes and feedback
 * gains of an N-line network. Setters store a value and, when their flag is set, re-size the
 * affected lines or recompute the gains; without it the caller re-sizes and calls recalculate
 * later. Gains read lineDelay + lineOffset, so offsets must be in place before recalculate.
 */
#include "reverb/cores/EfficientFDNBase.h"

#include "engine/script/FastMath.h"
#include "reverb/cores/ReservedRing.h"
#include "reverb/cores/ReverbGuards.h"

#include <algorithm>
#include <cmath>

namespace TESK {

namespace {

// Lengths arrive in samples at 44.1 kHz; the cap matches the longest line a ring can hold.
constexpr float kMaxLengthSamples = static_cast<float>(EfficientDelayLine::kMaxDelaySamples);

} // namespace

// At least one line, even for a count below 1; four filter memories per line.
EfficientFDNBase::EfficientFDNBase(int32_t count)
    : lines(static_cast<size_t>(std::max(count, 1))), lineCount(std::max(count, 1)),
      lineGain(static_cast<size_t>(lineCount), 1.0f), lineDelay(static_cast<size_t>(lineCount), 0.0f),
      lineOffset(static_cast<size_t>(lineCount), 0.0f),
      filterMemory(4 * static_cast<size_t>(lineCount), 0.0f) {
    for (EfficientDelayLine& line : lines) line.resize();
    for (int32_t i = 0; i < lineCount; ++i) EfficientFDNBase::setDelayLength(i, true, 100.0f * (i + 1));
    EfficientFDNBase::setDecayTime(true, 1.0f);
    EfficientFDNBase::setDampingWithTilt(true, 0.0f, 0.0f);
    EfficientFDNBase::setToneDampingWithTilt(true, 0.0f, 0.0f);
    EfficientFDNBase::setSampleRate(true, 44100.0f);
    EfficientFDNBase::recalculate();
}

EfficientFDNBase::~EfficientFDNBase() = default;

void EfficientFDNBase::setDecayTime(bool recalculateNow, float seconds) {
    decayTime = seconds;
    if (recalculateNow) recalculate();
}

void EfficientFDNBase::clear() {
    std::fill(filterMemory.begin(), filterMemory.end(), 0.0f);
    for (EfficientDelayLine& line : lines) line.clear();
}

void EfficientFDNBase::setDelaySpread(bool recalculateNow, float seconds) {
    delaySpread = seconds;
    applySpread(recalculateNow);
}

void EfficientFDNBase::setDelaySpreadCurve(bool recalculateNow, float curve) {
    delaySpreadCurve = curve;
    applySpread(recalculateNow);
}

void EfficientFDNBase::applySpread(bool recalculateNow) {
    for (int32_t i = 2; i < lineCount; ++i) {
        const auto k = static_cast<size_t>(i);
        const float sign = (i & 1) == 0 ? 1.0f : -1.0f;
        lineOffset[k] = sign * delaySpread + delaySpreadCurve * (lineDelay[k] * lineDelay[k]);
        applyLineLength(i, recalculateNow);
    }
    if (recalculateNow) recalculate();
}

void EfficientFDNBase::setSampleRate(bool recalculateNow, float rate) {
    sampleRate = rate;
    for (int32_t i = 0; i < lineCount; ++i) {
        lines[static_cast<size_t>(i)].sampleRate = rate;
        if (recalculateNow) resizeLine(i);
    }
    if (recalculateNow) recalculate();
}

void EfficientFDNBase::setDelayLength(int32_t line, bool recalculateNow, float length) {
    if (line < 0 || line >= lineCount) return;
    // Lengths are held within [0, 2^24] samples before truncation: 1447.9 becomes 1447, about
    // 0.03281 s.
    const float whole = std::trunc(reverb::clampedLength(length, kMaxLengthSamples));
    // 2.2675737e-5 is 1/44100 in single precision, as every length at 44.1 kHz is scaled.
    lineDelay[static_cast<size_t>(line)] = whole * 2.2675737e-5f;
    applyLineLength(line, recalculateNow);
}

void EfficientFDNBase::setDecayCurve(bool recalculateNow, float curve) {
    // Rejects 0, negatives and NaN, so decayCurve stays above 0 and its log in recalculate stays
    // finite.
    if (!(curve > 0.0f)) return;
    decayCurve = curve;
    if (recalculateNow) recalculate();
}

void EfficientFDNBase::setDampingWithTilt(bool recalculateNow, float amount, float tilt) {
    damping = amount;
    dampingTilt = tilt;
    if (recalculateNow) recalculate();
}

void EfficientFDNBase::setToneDampingWithTilt(bool recalculateNow, float amount, float tilt) {
    toneDamping = amount;
    toneDampingTilt = tilt;
    if (recalculateNow) recalculate();
}

void EfficientFDNBase::recalculate() {
    const float logCurve = fastLog2(decayCurve);
    // A line re-sized to no delay still loops through one sample, so no line counts as shorter.
    const double shortest = sampleRate > 0.0f ? 1.0 / static_cast<double>(sampleRate) : 0.0;
    for (int32_t i = 0; i < lineCount; ++i) {
        const auto k = static_cast<size_t>(i);
        if (decayTime == 0.0f) {
            lineGain[k] = 0.0f;
            continue;
        }
        const float f = static_cast<float>(i) / static_cast<float>(lineCount);
        const float t = decayTime * fastPow2(f * logCurve);
        // Below 1 ms, and NaN (which fails every comparison), give gain 0.
        if (!(t >= 0.001f)) {
            lineGain[k] = 0.0f;
            continue;
        }
        double length = static_cast<double>(lineLength(i));
        // Negative lengths (odd lines under a wide spread) or NaN lengths count as one sample; a
        // rate of 0 or less makes the floor 0.
        if (!(length >= shortest)) length = shortest;
        const auto exponent = static_cast<float>(-3.0 * length / static_cast<double>(t));
        // 10^(-3 length / t) is computed as 2^(x log2 10): 0.1 s at t = 1 s gives about 0.501,
        // which is -6 dB a pass and -60 dB after ten passes; the cap keeps it below 1.
        lineGain[k] = reverb::cappedLineGain(fastPow2(exponent * 3.321928f));
    }
}

void EfficientFDNBase::reserveRings(uint32_t ringSize) {
    reservedRing = ringSize;
    for (int32_t i = 0; i < lineCount; ++i) resizeLine(i);
}

void EfficientFDNBase::applyLineLength(int32_t i, bool resize) {
    lines[static_cast<size_t>(i)].delayTime = lineLength(i);
    if (resize) resizeLine(i);
}

float EfficientFDNBase::lineLength(int32_t i) const {
    return lineDelay[static_cast<size_t>(i)] + lineOffset[static_cast<size_t>(i)];
}

void EfficientFDNBase::resizeLine(int32_t i) {
    EfficientDelayLine& line = lines[static_cast<size_t>(i)];
    if (reservedRing > 0)
        reverb::resizeWithinRing(line, reservedRing);
    else
        line.resize();
}

} // namespace TESK
