/*
 * Runs the six-line band network from a tapped input line. The left input is written once per
 * sample, read at six taps scaled by earlySize, optionally passed through one or two six-line
 * diffusion stages, and mixed with the Householder term of the line outputs into the loop.
 * reserveInputRings sizes the input, diffusion and all-pass rings for kMaxEarlySize whenever the
 * rate or room size is set. recalculate then fits the taps, delays and gains inside those rings,
 * so process and recalculate only resize within them.
 */
#include "reverb/cores/EfficientFDN6.h"

#include "engine/script/FastMath.h"
#include "reverb/cores/ReservedRing.h"

#include <algorithm>
#include <cmath>

namespace TESK {

namespace {

constexpr float kDefaultLengths[SixLineBandNetwork::kLines] = {1447.0f, 1571.0f, 1931.0f,
                                                               2179.0f, 2549.0f, 2887.0f};
// In-loop all-pass delays in seconds: 44, 55, 74, 94, 125 and 158 samples at 44.1 kHz.
constexpr float kAllpassDelays[SixLineBandNetwork::kLines] = {0.0009977324f, 0.0012471655f, 0.0016780045f,
                                                              0.0021315194f, 0.0028344672f, 0.0035827665f};
// Output taps in seconds behind the sample just written, lines 0 to 5.
constexpr float kOutputTaps[SixLineBandNetwork::kLines] = {0.00014159265f, 0.00014159265f, 0.009141592f,
                                                           0.008141593f,   0.012141593f,   0.0021415926f};
// Input-tap and diffusion scales of the line lengths.
constexpr float kTapScale = 0.9439f;
constexpr float kDiffusionScaleA = 1.0595f;
constexpr float kDiffusionScaleB = 0.8909f;

// A size above kMaxEarlySize is capped, so taps and diffusion lines never outgrow the rings
// reserved for that maximum.
float usableEarlySize(float size) {
    if (!(size > 0.0f)) return 0.0f; // NaN too
    return std::min(size, EfficientFDN6::kMaxEarlySize);
}

// A sample-count product held within what a ring can hold before it becomes an integer.
int32_t wholeSamples(double samples) {
    // Clamping in double before the cast keeps large or negative products within what the
    // conversion and the ring can take.
    return static_cast<int32_t>(
        std::clamp(samples, 0.0, static_cast<double>(EfficientDelayLine::kMaxDelaySamples)));
}

// Writes x into line and answers the sample its delay delivers.
inline float pass(EfficientDelayLine& line, float x) {
    // Write and read indices both advance by one, so the gap between them (the line's delay) stays
    // fixed.
    line.buffer[line.writeIndex++ & line.mask] = x;
    return line.buffer[line.readIndex++ & line.mask];
}

} // namespace

EfficientFDN6::EfficientFDN6() : SixLineBandNetwork(kDefaultLengths) {
    // Sizes every ring and runs recalculate for 44.1 kHz, so a new network is usable before any
    // rate call.
    EfficientFDN6::setSampleRate(true, 44100.0f);
}

EfficientFDN6::~EfficientFDN6() = default;

void EfficientFDN6::setDelaySpreadCurve(bool recalculateNow, float size) {
    // The base takes the new size without recalculating, because the rings must first be
    // re-reserved for the lengths lineLength now reports. Recalculation then runs at most once.
    SixLineBandNetwork::setDelaySpreadCurve(false, size);
    reserveInputRings();
    if (recalculateNow) recalculate();
}

void EfficientFDN6::setSampleRate(bool recalculateNow, float rate) {
    // A rate that is not above 0, NaN included, changes nothing at all.
    if (!(rate > 0.0f)) return;
    SixLineBandNetwork::setSampleRate(recalculateNow, rate);
    // The member lines take the rate as the base stored it, not the argument.
    inputLine.sampleRate = sampleRate;
    for (int32_t k = 0; k < kLines; ++k) {
        diffusionA[k].sampleRate = sampleRate;
        diffusionB[k].sampleRate = sampleRate;
        lineAllpass[k].setSampleRate(sampleRate);
        // The all-pass gain is reset to 0.5 on every rate change.
        lineAllpass[k].gain = 0.5f;
    }
    reserveInputRings();
    // Runs whatever recalculateNow says, so taps and diffusion lengths always match the rings just
    // sized for the new rate.
    recalculate();
}

void EfficientFDN6::reserveInputRings() {
    float longest = 0.0f;
    for (int32_t k = 0; k < kLines; ++k) longest = std::max(longest, lineLength(k));
    const double rate = sampleRate;
    const double span = static_cast<double>(kMaxEarlySize) * rate * longest;
    // The largest input tap is at most span times kTapScale plus 1 samples. The input line's delay
    // adds 0.0001 seconds on top, and one more sample is kept as margin.
    inputRing = reverb::ringSizeFor(span * kTapScale + 1.0 + 0.0001 * rate + 1.0);
    // Diffusion lengths are counted in samples at the rate and then stored as samples at 44.1 kHz.
    diffusionRing = reverb::ringSizeFor((span * kDiffusionScaleA + 1.0) * rate / 44100.0 + 1.0);
    // The last all-pass delay (158 samples at 44.1 kHz) is the longest, so one ring size fits all
    // six.
    allpassRing = reverb::ringSizeFor(static_cast<double>(kAllpassDelays[kLines - 1]) * rate + 1.0);
    reverb::resizeWithinRing(inputLine, inputRing);
    for (int32_t k = 0; k < kLines; ++k) {
        reverb::resizeWithinRing(diffusionA[k], diffusionRing);
        reverb::resizeWithinRing(diffusionB[k], diffusionRing);
        reverb::resizeWithinRing(lineAllpass[k].line, allpassRing);
    }
}

void EfficientFDN6::recalculate() {
    EfficientFDNBase::recalculate();
    float lowX[kLines], highX[kLines];
    // Every line gets the same low and high crossover.
    std::fill(std::begin(lowX), std::end(lowX), lowCrossover);
    std::fill(std::begin(highX), std::end(highX), highCrossover);
    recalculateBands(lowX, highX);

    allpassStageOn = lineAllpasses != 0.0f;
    for (int32_t k = 0; k < kLines; ++k) {
        // Switching the all-passes off sets their delay to 0 but keeps their ring size.
        lineAllpass[k].line.delayTime = allpassStageOn ? kAllpassDelays[k] : 0.0f;
        // The ring sizes stay 0 until reserveInputRings first runs; before then, resizing is left
        // to it.
        if (allpassRing > 0) reverb::resizeWithinRing(lineAllpass[k].line, allpassRing);
        outputTap[k] = samplesAt(kOutputTaps[k]);
    }

    const float size = usableEarlySize(earlySize);
    const double rate = sampleRate;
    float tMin = lineLength(0), hMin = tMin, oMin = tMin;
    for (int32_t k = 0; k < kLines; ++k) {
        tMin = std::min(tMin, kTapScale * lineLength(k));
        hMin = std::min(hMin, kDiffusionScaleA * lineLength(k));
        oMin = std::min(oMin, kDiffusionScaleB * lineLength(k));
    }
    int32_t largestTap = 0;
    for (int32_t k = 0; k < kLines; ++k) {
        const float length = lineLength(k);
        inputTaps[k] = wholeSamples(size * rate * (kTapScale * length - tMin)) + 1;
        largestTap = std::max(largestTap, inputTaps[k]);
        diffusionA[k].delayTime =
            static_cast<float>(wholeSamples(size * rate * (kDiffusionScaleA * length - hMin)) + 1) / 44100.0f;
        diffusionB[k].delayTime =
            static_cast<float>(wholeSamples(size * rate * (kDiffusionScaleB * length - oMin)) + 1) / 44100.0f;
        if (diffusionRing > 0) {
            reverb::resizeWithinRing(diffusionA[k], diffusionRing);
            reverb::resizeWithinRing(diffusionB[k], diffusionRing);
        }
        // The gain is 10^(-3 d / decayTime), a 60 dB fall over the diffusion-A delay d; it weights
        // both the input taps and the diffusion outputs. For example, d = 0.01 and decayTime 2
        // give about 0.966. A decay time that is not above 0 silences them.
        tapGain[k] =
            decayTime > 0.0f ? fastPow2(-3.0f * diffusionA[k].delayTime / decayTime * 3.321928f) : 0.0f;
    }
    // Taps are read relative to the newest sample, not from readIndex. The line's own delay sits
    // 0.0001 seconds beyond the largest tap.
    inputLine.delayTime = static_cast<float>(largestTap) / sampleRate + 0.0001f;
    if (inputRing > 0) reverb::resizeWithinRing(inputLine, inputRing);
}

void EfficientFDN6::silence() {
    SixLineBandNetwork::silence();
    // The input and diffusion lines are zeroed along with the base's lines.
    inputLine.clear();
    for (int32_t k = 0; k < kLines; ++k) {
        diffusionA[k].clear();
        diffusionB[k].clear();
    }
}

void EfficientFDN6::process(float* outL, float* outR, float inL, float) {
    // The six-line Householder term is minus one third of the sum of the previous line outputs,
    // added in a fixed order.
    float u = -(1.0f / 3.0f) *
              (((((lineOut[0] + lineOut[1]) + lineOut[2]) + lineOut[3]) + lineOut[4]) + lineOut[5]);
    if (!std::isfinite(u)) {
        // Something overflowed inside the loop: start again from silence rather than keep it.
        silence();
        u = 0.0f;
    }

    // Advancing readIndex together with writeIndex keeps the line's delay fixed; newest then
    // points at the sample just written.
    inputLine.buffer[inputLine.writeIndex++ & inputLine.mask] = inL;
    ++inputLine.readIndex;
    const uint32_t newest = inputLine.writeIndex - 1u;
    float y[kLines];
    for (int32_t k = 0; k < kLines; ++k)
        y[k] = tapGain[k] * inputLine.buffer[(newest - static_cast<uint32_t>(inputTaps[k])) & inputLine.mask];
    // The taps get a Householder term of their own, which later enters every line.
    float t = -(1.0f / 3.0f) * (((((y[0] + y[1]) + y[2]) + y[3]) + y[4]) + y[5]);

    if (earlySize > 0.0f) {
        // Each diffusion line takes a permuted tap plus the Householder term, then gets a fresh
        // Householder term from its outputs; the second stage repeats this with another
        // permutation.
        const float a[kLines] = {y[4] + t, y[3] + t, y[0] + t, y[5] + t, y[1] + t, y[2] + t};
        for (int32_t k = 0; k < kLines; ++k) y[k] = tapGain[k] * pass(diffusionA[k], a[k]);
        t = -(1.0f / 3.0f) * (((((y[0] + y[1]) + y[2]) + y[3]) + y[4]) + y[5]);
        if (secondDiffusion != 0.0f) {
            const float b[kLines] = {y[5] + t, y[4] + t, y[3] + t, y[0] + t, y[2] + t, y[1] + t};
            for (int32_t k = 0; k < kLines; ++k) y[k] = tapGain[k] * pass(diffusionB[k], b[k]);
            t = -(1.0f / 3.0f) * (((((y[0] + y[1]) + y[2]) + y[3]) + y[4]) + y[5]);
        }
    }

    const float* o = lineOut;
    float in[kLines] = {y[2] + o[2], y[5] + o[5], y[1] + o[1], y[4] + o[4], y[0] + o[0], y[3] + o[3]};
    const bool high = highDecayFactor != 1.0f;
    const bool low = lowDecayFactor != 1.0f;
    for (int32_t k = 0; k < kLines; ++k) {
        // A line's input is its permuted feedback and tap plus both Householder terms, then the
        // shelves and all-pass that are switched on.
        float x = (in[k] + u) + t;
        if (high) x = highShelf(k, x);
        if (low) x = lowShelf(k, x);
        if (allpassStageOn) x = allpassStep(k, x);
        lineOut[k] = loopStep(k, x);
    }
    // The band offsets advance once, after all six lines have stepped.
    stepBandOffsets(high, low);

    *outL =
        0.5773f * ((tapBehind(0, outputTap[0]) - tapBehind(2, outputTap[2])) + tapBehind(4, outputTap[4]));
    *outR =
        0.6666661f * ((tapBehind(1, outputTap[1]) - tapBehind(3, outputTap[3])) + tapBehind(5, outputTap[5]));
}

} // namespace TESK
