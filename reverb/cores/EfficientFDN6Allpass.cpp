/*
 * Runs the six-line band network with all-passes and two-rate modulated delays on the line
 * outputs. Each step hands new modulation settings to all six modulators every 128 steps. It then
 * passes the previous line outputs through modulation and the all-passes, adds the Householder
 * term and the stereo input in a fixed permutation, and steps the band-decay loop. setSampleRate
 * sizes the modulator rings for the capped depths, and recalculate spreads the crossovers across
 * the lines.
 */
#include "reverb/cores/EfficientFDN6Allpass.h"

#include "reverb/cores/ReservedRing.h"
#include "reverb/cores/ReverbGuards.h"

#include <algorithm>
#include <cmath>

namespace TESK {

namespace {

constexpr float kDefaultLengths[SixLineBandNetwork::kLines] = {1447.0f, 1845.0f, 2354.0f,
                                                               3002.0f, 3828.0f, 4882.0f};
// Line-output all-pass delays in seconds: 441, 556, 745, 940, 1256 and 1584 samples at 44.1 kHz.
constexpr float kAllpassDelays[SixLineBandNetwork::kLines] = {0.01f,        0.0126077095f, 0.016893424f,
                                                              0.021315193f, 0.028480725f,  0.035918366f};
// Output taps in seconds behind the sample just written, lines 0 to 5.
constexpr float kOutputTaps[SixLineBandNetwork::kLines] = {0.00014159265f, 0.00014159265f, 0.0021415926f,
                                                           0.013141593f,   0.014141592f,   0.0071415924f};
// Steps between two hand-overs of the modulation settings.
constexpr int32_t kRefreshPeriod = 128;

} // namespace

EfficientFDN6Allpass::EfficientFDN6Allpass() : SixLineBandNetwork(kDefaultLengths) {
    // Sizes everything and recalculates for 44.1 kHz, so the network is usable before any rate
    // call.
    EfficientFDN6Allpass::setSampleRate(true, 44100.0f);
}

EfficientFDN6Allpass::~EfficientFDN6Allpass() = default;

void EfficientFDN6Allpass::setSampleRate(bool recalculateNow, float rate) {
    // A rate that is not above 0, NaN included, changes nothing.
    if (!(rate > 0.0f)) return;
    SixLineBandNetwork::setSampleRate(recalculateNow, rate);
    // A margin of half the ring keeps every delay up to the capped depths inside one ring size, so the
    // modulators' own re-sizes never reallocate.
    const double longest = 6.0 + 2.0 * static_cast<double>(kMaxModulationDepth) * sampleRate;
    const uint32_t ring = reverb::ringSizeFor(2.0 * longest + 16.0);
    for (int32_t k = 0; k < kLines; ++k) {
        Allpass& allpass = lineAllpass[k];
        allpass.setSampleRate(sampleRate);
        allpass.gain = 0.5f;
        // Each all-pass gets its fixed delay and is resized for the new rate.
        allpass.line.delayTime = kAllpassDelays[k];
        allpass.line.resize();
        Modulator2& modulator = modulators[k];
        modulator.line.margin = ring / 2 + 1;
        modulator.setSampleRate(sampleRate);
        outputTap[k] = samplesAt(kOutputTaps[k]);
    }
    // Runs whatever recalculateNow says.
    recalculate();
}

void EfficientFDN6Allpass::recalculate() {
    EfficientFDNBase::recalculate();
    float lowX[kLines], highX[kLines];
    for (int32_t k = 0; k < kLines; ++k) {
        lowX[k] = lowCrossover + 0.2f * static_cast<float>(k) * lowCrossoverSlope;
        highX[k] = highCrossover + 0.2f * static_cast<float>(k) * highCrossoverSlope;
    }
    recalculateBands(lowX, highX);
}

void EfficientFDN6Allpass::silence() {
    SixLineBandNetwork::silence();
    // The modulator lines are zeroed too, so no modulated history survives.
    for (Modulator2& modulator : modulators) modulator.line.clear();
}

void EfficientFDN6Allpass::refreshModulators() {
    // Depths pass keepFinite with the last good value, then clampedLength against
    // kMaxModulationDepth, the depth the rings were sized for.
    const float depth1 =
        reverb::clampedLength(reverb::keepFinite(modDepth1, goodDepth1), kMaxModulationDepth);
    const float depth2 =
        reverb::clampedLength(reverb::keepFinite(modDepth2, goodDepth2), kMaxModulationDepth);
    const float rate1 = reverb::keepFinite(modRate1, goodRate1);
    const float rate2 = reverb::keepFinite(modRate2, goodRate2);
    // All six modulators get identical settings and update together.
    for (Modulator2& modulator : modulators) {
        modulator.depth1 = depth1;
        modulator.depth2 = depth2;
        modulator.rate1 = rate1;
        modulator.rate2 = rate2;
        modulator.update();
    }
}

void EfficientFDN6Allpass::process(float* outL, float* outR, float inL, float inR) {
    // The counter starts at 0, so the first step refreshes; resetting it keeps refreshes at steps
    // 0, 128, 256 and so on.
    if (modulationCounter % kRefreshPeriod == 0) {
        refreshModulators();
        modulationCounter = 0;
    }
    ++modulationCounter;

    float* o = lineOut;
    // Modulation is skipped only when neither depth is above 0.
    if (modDepth1 > 0.0f || modDepth2 > 0.0f) {
        for (int32_t k = 0; k < kLines; ++k) o[k] = modulators[k].process(o[k]);
    }
    if (allpassesOn != 0.0f) {
        for (int32_t k = 0; k < kLines; ++k) o[k] = allpassStep(k, o[k]);
    }
    float u = -(1.0f / 3.0f) * (((((o[0] + o[1]) + o[2]) + o[3]) + o[4]) + o[5]);
    if (!std::isfinite(u)) {
        // Something overflowed inside the loop: start again from silence rather than keep it.
        silence();
        u = 0.0f;
    }
    const float in[kLines] = {o[2] + inL, o[5] + inR, o[1] - inL, o[4] - inR, o[0] + inL, o[3] + inR};
    const bool high = highCorrection[0] != 1.0f;
    const bool low = lowCorrection[0] != 1.0f;
    for (int32_t k = 0; k < kLines; ++k) {
        float x = in[k] + u;
        if (high) x = highShelf(k, x);
        if (low) x = lowShelf(k, x);
        o[k] = loopStep(k, x);
    }
    // The band offsets advance once, after all six lines have stepped.
    stepBandOffsets(high, low);

    *outL =
        0.5773f * ((tapBehind(0, outputTap[0]) - tapBehind(2, outputTap[2])) + tapBehind(4, outputTap[4]));
    *outR =
        0.5773f * ((tapBehind(1, outputTap[1]) - tapBehind(3, outputTap[3])) + tapBehind(5, outputTap[5]));
}

} // namespace TESK
