#include "dsp/effects/spectral/StringPhasingEffect.h"

#include "engine/script/FastMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TESK {

namespace {

// Below this decay (seconds) the strings are silent.
constexpr float kShortestDecay = 0.001f;
// Longest string delay in seconds. Every ring holds it from the start, so a new layout only moves the read
// position: the eight rings take 2 MB at 44.1 kHz and stay within 8 MB at 192 kHz.
constexpr float kLongestDelay = 1.0f;
// A loop gain of 1 or more would ring for ever or grow.
constexpr float kMaxLoopGain = 0.9999f;
// What the bank is fed is held within this, so its loops cannot overflow.
constexpr float kSampleLimit = 1.0e20f;
// Terms of the echo-energy sum g^2 + g^4 + ... per string.
constexpr int kEnergyTerms = 19;

float finiteOr(float value, float fallback) {
    return std::isnan(value) ? fallback : value;
}

float boundedDelay(float seconds) {
    if (!(seconds > 0.0f)) return 0.0f; // negative and NaN
    return std::min(seconds, kLongestDelay);
}

float boundedSample(float x) {
    if (std::isnan(x)) return 0.0f;
    return std::clamp(x, -kSampleLimit, kSampleLimit);
}

// The jitter sequence's start: trunc(seed * 32431 + 54731) as a 32-bit state. Seeds whose product leaves the
// integer range (or NaN) start where seed 0 starts.
uint32_t seedState(float seed) {
    const float v = seed * 32431.0f + 54731.0f;
    if (!(std::fabs(v) < 9.0e18f)) return 54731u;
    return static_cast<uint32_t>(static_cast<int64_t>(v));
}

float unitDraw(uint32_t x) {
    return static_cast<float>((x >> 16) & 0x7fffu) / 32767.0f;
}

uint32_t nextState(uint32_t x) {
    return x * 214013u + 2531011u;
}

// Lays a string at `seconds` (within 0 .. kLongestDelay) in its ring, which already holds the longest delay:
// the read position moves, the ring and what it holds stay. modulationHeadroom keeps the string's delay.
void placeString(EfficientDelayLine& line, float seconds) {
    line.modulationHeadroom = seconds;
    const uint32_t longest = line.size > line.margin ? line.size - line.margin : 0u;
    line.delaySamples = std::min(static_cast<uint32_t>(seconds * line.sampleRate), longest);
    line.readIndex = line.writeIndex - line.delaySamples;
}

} // namespace

StringPhasingEffect::StringBank::StringBank() {
    for (EfficientDelayLine& line : lines) line.margin = kBlock;
}

void StringPhasingEffect::StringBank::clear() {
    std::fill(std::begin(input), std::end(input), 0.0f);
    std::fill(std::begin(output), std::end(output), 0.0f);
    for (EfficientDelayLine& line : lines) line.clear();
}

float StringPhasingEffect::StringBank::step(float value) {
    input[inputCount & (kBlock - 1)] = value;
    ++inputCount;
    if (blockPosition >= static_cast<uint32_t>(kBlock)) {
        for (int k = 0; k < kStrings; ++k) {
            EfficientDelayLine& line = lines[k];
            float* const ring = line.buffer.get();
            if (ring == nullptr) continue;
            const uint32_t mask = line.mask, w = line.writeIndex, r = line.readIndex;
            // Oldest input first; each string feeds back its output of the previous block.
            for (uint32_t j = 0; j < static_cast<uint32_t>(kBlock); ++j) {
                ring[(w + j) & mask] = input[(inputCount + j) & (kBlock - 1)] + output[kStrings * j + k];
            }
            for (uint32_t j = 0; j < static_cast<uint32_t>(kBlock); ++j) {
                output[kStrings * j + k] = ring[(r + j) & mask] * gains[k] + offset;
            }
            line.writeIndex = w + kBlock;
            line.readIndex = r + kBlock;
        }
        offset = -offset;
        blockPosition = 0;
    }
    const float* o = &output[kStrings * blockPosition];
    ++blockPosition;
    return (o[0] - o[1] + o[2] - o[3]) * outputScale;
}

StringPhasingEffect::StringPhasingEffect() : EffectBase("StringPhasingEffect") {
    decayWatch.add(&decay);
    decayWatch.add(&seed);
    decayWatch.add(&feedbackScale);
    cutoffWatch.add(&cutoff);
    StringPhasingEffect::setSampleRate(static_cast<float>(sampleRate));
}

void StringPhasingEffect::setSampleRate(float rate) {
    EffectBase::setSampleRate(rate);
    if (!(rate > 0.0f) || !std::isfinite(rate)) return; // no rate to lay strings out at; keep the last
    for (StringBank* bank : {&bankL, &bankR}) {
        for (EfficientDelayLine& line : bank->lines) {
            line.sampleRate = rate;
            line.modulationHeadroom = kLongestDelay;
            line.resize();
        }
    }
    split.setSampleRate(rate);
    updateParameters();
    bankL.clear();
    bankR.clear();
}

void StringPhasingEffect::updateParameters() {
    const float spread = finiteOr(stereoSpread, 1.0f);
    const float space = finiteOr(spacing, 0.005f);
    const float base = finiteOr(baseDelay, 0.0f);
    const float decaySeconds = finiteOr(decay, 0.3f);
    const float scale = finiteOr(feedbackScale, 1.0f);
    // A string's loop is its delay plus one block; shorter delays get the gain of a one-block loop.
    const float oneBlock = static_cast<float>(kBlock) / std::max(bankL.lines[0].sampleRate, 1.0f);

    uint32_t x = seedState(seed);
    float energy = 0.0f;
    for (int i = 0; i < kStrings; ++i) {
        const float u = unitDraw(x);
        const uint32_t x1 = nextState(x);
        x = nextState(x1);
        const float right = i == 0 ? u : u + (unitDraw(x1) - u) * spread;

        EfficientDelayLine& left = bankL.lines[i];
        placeString(left, boundedDelay((u + static_cast<float>(i)) * space + base));
        placeString(bankR.lines[i], boundedDelay((right + static_cast<float>(i)) * space + base));

        float gain = 0.0f;
        if (decaySeconds >= kShortestDecay) {
            const float loop = std::max(left.delayTime + left.modulationHeadroom, oneBlock);
            gain = fastPow2(static_cast<float>(loop * -3.0f / decaySeconds) * 3.321928f) * scale;
            gain = std::isnan(gain) ? 0.0f : std::clamp(gain, -kMaxLoopGain, kMaxLoopGain);
        }
        bankL.gains[i] = gain;
        bankR.gains[i] = gain;
        if (gain > 0.0f) {
            for (int j = 1; j <= kEnergyTerms; ++j) {
                energy += fastPow2(static_cast<float>(2 * j) * fastLog2(gain));
            }
        }
    }
    randomSeed = static_cast<int32_t>(x);
    // Silent strings (no energy) contribute nothing rather than 0 x infinity.
    const float outputScale = energy > 0.0f ? 1.0f / fastPow2(0.5f * fastLog2(energy)) : 0.0f;
    bankL.outputScale = outputScale;
    bankR.outputScale = outputScale;
    retuneSplit();
}

void StringPhasingEffect::retuneSplit() {
    if (cutoff == split.cutoff) return;
    split.cutoff = cutoff;
    split.design();
}

void StringPhasingEffect::refresh() {
    if (watchParametersChanged(decayWatch)) updateParameters();
    if (watchParametersChanged(cutoffWatch)) retuneSplit();
}

void StringPhasingEffect::processFrame(float& outL, float& outR, float inL, float inR) {
    float lowL = split.process(inL, split.memories[1]);
    float lowR = split.process(inR, split.memories[2]);
    if (!std::isfinite(lowL)) lowL = split.memories[1] = 0.0f;
    if (!std::isfinite(lowR)) lowR = split.memories[2] = 0.0f;
    split.stepDenormalOffset();
    outL = inL - lowL + bankL.step(boundedSample(lowL));
    outR = inR - lowR + bankR.step(boundedSample(lowR));
}

void StringPhasingEffect::processSample(float* outL, float* outR, float inL, float inR) {
    // The counter is set back every sample, so the refresh runs before every sample.
    if (updateCounter <= 64) {
        firstRun = false;
        refresh();
        updateCounter = 0;
    }
    updateCounter += 1;
    processFrame(*outL, *outR, inL, inR);
}

void StringPhasingEffect::processBlock(const float* inL, const float* inR, float* outL, float* outR,
                                       unsigned n) {
    if (updateCounter <= 64) {
        firstRun = false;
        refresh();
        updateCounter = 0;
    }
    const int64_t counted = static_cast<int64_t>(updateCounter) + n;
    updateCounter = static_cast<int32_t>(std::min<int64_t>(counted, std::numeric_limits<int32_t>::max()));
    for (unsigned i = 0; i < n; ++i) processFrame(outL[i], outR[i], inL[i], inR[i]);
}

void StringPhasingEffect::reset() {
    if (!firstRun) {
        bankL.clear();
        bankR.clear();
    }
    firstRun = true;
    updateCounter = 0;
}

float* StringPhasingEffect::argumentField(int32_t position) {
    switch (position) {
        case 0:
            return &decay;
        case 1:
            return &baseDelay;
        case 2:
            return &spacing;
        case 3:
            return &stereoSpread;
        case 4:
            return &cutoff;
        case 5:
            return &seed;
        default:
            return nullptr;
    }
}

int32_t StringPhasingEffect::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
