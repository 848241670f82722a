/*
 * Applies per-line settings to a bank of exact-length delay lines and turns decay, damping and
 * tone damping into each line's coefficient pairs. Setters store a value on the line and re-size
 * its ring only when asked, and resizeAll re-sizes every line at once. The static gain rules give
 * a feedback gain from a line's length, rate and the decay time, which setPairs folds into the
 * damping pair.
 */
#include "reverb/cores/SimpleLineBank.h"

#include "engine/script/FastMath.h"
#include "reverb/cores/ReverbGuards.h"

#include <algorithm>
#include <cmath>

namespace TESK {

namespace {

// x^y for x > 0 through the fast approximations, as every reverb power is taken.
float fastPower(float x, float y) {
    return fastPow2(y * fastLog2(x));
}

} // namespace

// A count of 0 or less still makes one line; each starts one sample long at 44.1 kHz with no
// offset and is sized here.
SimpleLineBank::SimpleLineBank(int32_t count)
    : lines(static_cast<size_t>(std::max(count, 1))), firstPairs(lines.size()), secondPairs(lines.size()),
      filterMemory(4 * lines.size(), 0.0f) {
    for (SimpleDelayLine& line : lines) {
        line.samples44k = 1;
        line.offsetSeconds = 0.0f;
        line.sampleRate = 44100.0f;
        line.setLength();
    }
}

void SimpleLineBank::setLength(int32_t i, float samples44k, bool resize) {
    SimpleDelayLine& line = lines[static_cast<size_t>(i)];
    // Example: 2.7 gives 2; 0.5, 0, negatives and NaN all give 1.
    const float whole =
        std::trunc(reverb::clampedLength(samples44k, static_cast<float>(SimpleDelayLine::kMaxLength)));
    line.samples44k = whole >= 1.0f ? static_cast<int32_t>(whole) : 1;
    if (resize) line.setLength();
}

void SimpleLineBank::setOffset(int32_t i, float seconds, bool resize) {
    SimpleDelayLine& line = lines[static_cast<size_t>(i)];
    line.offsetSeconds = seconds;
    if (resize) line.setLength();
}

void SimpleLineBank::setSampleRate(float rate, bool resize) {
    for (SimpleDelayLine& line : lines) line.sampleRate = rate;
    if (resize) resizeAll();
}

void SimpleLineBank::resizeAll() {
    for (SimpleDelayLine& line : lines) line.setLength();
}

void SimpleLineBank::clear() {
    std::fill(filterMemory.begin(), filterMemory.end(), 0.0f);
    for (SimpleDelayLine& line : lines) line.clear();
}

float SimpleLineBank::networkGain(int32_t samples, float rate, float decayTime) {
    if (decayTime == 0.0f) return 0.0f;
    // This is 10^(-3 t / decay) with t the line's time in seconds, the quotient taken in double:
    // 4410 samples at 44100 Hz with decay 1 give 10^-0.3, about 0.5.
    const auto exponent =
        static_cast<float>(-3.0 * (static_cast<double>(samples) / static_cast<double>(rate)) / decayTime);
    return reverb::cappedLineGain(fastPow2(exponent * 3.321928f));
}

float SimpleLineBank::combGain(int32_t samples, float rate, float decayTime) {
    if (decayTime == 0.0f) return 0.0f;
    // -9.965848 is -3 log2(10).
    return reverb::cappedLineGain(fastPow2(-9.965848f * static_cast<float>(samples) / (decayTime * rate)));
}

void SimpleLineBank::setPairs(int32_t i, float gain, float damping, float toneDamping, float rate) {
    // Raising a pole to 44100 / rate keeps its time constant in seconds: at 88.2 kHz the ratio is
    // 0.5, so p1 becomes the square root of its 44.1 kHz value.
    const float ratio = 44100.0f / rate;
    const float d = 1.0f - damping;
    const float dampPart = d > 0.0f ? 1.0f - fastPower(d, 1.5f) : 1.0f;
    const float p1 = dampPart > 0.0f ? fastPower(dampPart, ratio) : 0.0f;
    firstPairs[static_cast<size_t>(i)] = {static_cast<float>((1.0 - static_cast<double>(p1)) * gain), p1};
    const float tonePart = toneDamping > 0.0f ? 1.0f - fastPower(toneDamping, 3.0f) : 1.0f;
    const float p2 = tonePart > 0.0f ? fastPower(tonePart, ratio) : 0.0f;
    secondPairs[static_cast<size_t>(i)] = {1.0f - p2, p2};
}

} // namespace TESK
