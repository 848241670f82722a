#include "reverb/effects/AllpassLoopReverb.h"

#include "dsp/blocks/FiniteOrZero.h"
#include "engine/script/FastMath.h"
#include "reverb/cores/ReverbGuards.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace TESK {

namespace {

constexpr int32_t kBlock = AllpassLoopReverb::kBlock;

// The gain that makes a signal fall 60 dB in decay seconds over d seconds, below 1 whatever d and decay.
float decayGain(double seconds, float decay) {
    const auto exponent = static_cast<float>(-3.0 * seconds / static_cast<double>(decay));
    return reverb::cappedLineGain(fastPow2(exponent * 3.321928f));
}

// The allpass step on a block of values, in place: what the owner of an Allpass runs inline.
void allpassBlock(Allpass& stage, float* x) {
    EfficientDelayLine& line = stage.line;
    float* ring = line.buffer.get();
    const uint32_t mask = line.mask;
    const float g = stage.gain;
    uint32_t r = line.readIndex;
    uint32_t w = line.writeIndex;
    for (int32_t j = 0; j < kBlock; ++j) {
        const float delayed = ring[r++ & mask];
        const float v = x[j] - g * delayed;
        ring[w++ & mask] = v;
        x[j] = delayed + g * v;
    }
    line.readIndex = r;
    line.writeIndex = w;
}

// The same with the stage's sine modulator between the stage and its line.
void modulatedAllpassBlock(Allpass& stage, float* x) {
    EfficientDelayLine& line = stage.line;
    float* ring = line.buffer.get();
    const uint32_t mask = line.mask;
    const float g = stage.gain;
    uint32_t r = line.readIndex;
    uint32_t w = line.writeIndex;
    for (int32_t j = 0; j < kBlock; ++j) {
        const float delayed = ring[r++ & mask];
        const float v = x[j] - g * delayed;
        ring[w++ & mask] = stage.modulator.processSample(v);
        x[j] = delayed + g * v;
    }
    line.readIndex = r;
    line.writeIndex = w;
}

void scaleBlock(float* x, float gain) {
    for (int32_t j = 0; j < kBlock; ++j) x[j] *= gain;
}

// to += from * gain
void addScaledBlock(float* to, const float* from, float gain) {
    for (int32_t j = 0; j < kBlock; ++j) to[j] += from[j] * gain;
}

// The one-pole low-pass of a filter element on value x (its left memory holds the state).
inline float lowPass(OnePoleFilter& filter, float x) {
    filter.stepDenormalOffset();
    return filter.process(x, filter.memories[1]);
}

// The bit crusher's grid value of x for levels v > 0. The grid position x * v + 131072 is truncated as an
// integer; a position outside the integers' range (a huge v or x) leaves x as it is, which is what a grid
// that fine amounts to.
inline float crushed(float x, float v) {
    const float position = x * v + 131072.0f;
    if (!(std::fabs(static_cast<double>(position)) < 2147483648.0)) return x;
    const auto step = static_cast<int64_t>(static_cast<int32_t>(position)) - 131072;
    return static_cast<float>(step) / v;
}

bool allFinite(const float* numbers, int32_t count) {
    for (int32_t k = 0; k < count; ++k)
        if (!std::isfinite(numbers[k])) return false;
    return true;
}

// Sets a filter element's cutoff, redesigning it at its rate only when the cutoff changes.
void setCutoff(OnePoleFilter& filter, float frequency) {
    if (filter.cutoff == frequency) return;
    filter.cutoff = frequency;
    filter.design();
}

} // namespace

AllpassLoopReverb::AllpassLoopReverb(const float* list, int32_t length) : EffectBase("Unnamed effect") {
    if (list != nullptr && length > 0) buildNetwork(list, length);
}

AllpassLoopReverb::~AllpassLoopReverb() = default;

void AllpassLoopReverb::buildNetwork(const float* list, int32_t length) {
    std::fill(std::begin(elementCodes), std::end(elementCodes), 0);
    std::fill(std::begin(elementGain), std::end(elementGain), 0.0f);
    std::fill(std::begin(elementValue1), std::end(elementValue1), 0.0f);
    std::fill(std::begin(elementValue2), std::end(elementValue2), 0.0f);
    ignoredElements = 0;

    int32_t n = 0;
    int32_t k = 0;
    while (k < length) {
        // The code is the value rounded by adding 0.5 and truncating; checked as a double first, so a value
        // like 1e30 or NaN is skipped instead of converted.
        const double rounded = static_cast<double>(list[k] + 0.5f);
        if (!(rounded > -1.0 && rounded < static_cast<double>(kElementKinds))) {
            ++k;
            continue;
        }
        const auto code = static_cast<int32_t>(rounded);
        const int32_t taken = kNumbersTaken[code];
        if (length - k - 1 < taken) {
            // Its numbers are missing: only this value is skipped, the next ones are read as codes.
            ++k;
            continue;
        }
        const float* numbers = list + k + 1;
        k += 1 + taken;
        if (n == kMaxElements) {
            ++ignoredElements;
            continue;
        }
        if (!allFinite(numbers, taken)) continue;
        elementCodes[n] = code;
        applyElement(n, code, numbers);
        ++n;
    }
    elementCount = n;
    setSampleRate(networkRate);
    reset();
}

void AllpassLoopReverb::applyElement(int32_t n, int32_t kind, const float* numbers) {
    const auto clampedSeconds = [this](float seconds) {
        return reverb::clampedLength(delayScale * seconds, kMaxElementSeconds);
    };
    const auto coefficient = [](float g) {
        return std::clamp(g, -kMaxAllpassCoefficient, kMaxAllpassCoefficient);
    };
    switch (kind) {
        case kAllpass:
        case kInputAllpassL:
        case kInputAllpassR:
        case kModulatedAllpass: {
            Allpass& stage = allpasses[n];
            stage.line.delayTime = clampedSeconds(numbers[0]);
            stage.line.resize();
            stage.gain = coefficient(numbers[1]);
            if (kind == kModulatedAllpass) {
                stage.modulator.phase = numbers[2];
                stage.modulator.update();
                stage.modulator.depth = reverb::clampedLength(numbers[3], kMaxElementSeconds);
                stage.modulator.update();
                stage.modulator.rate = numbers[4];
                stage.modulator.update();
            }
            break;
        }
        case kDelayLine:
        case kInputDelayLineL:
        case kInputDelayLineR:
            lines[n].delayTime = clampedSeconds(numbers[0]);
            lines[n].resize();
            break;
        case kHighShelfFilter:
        case kLowShelfFilter:
            setCutoff(filters[n], numbers[0]);
            // A power ratio of the gain in dB used as an amplitude, and only cuts: -12 gives 0.063.
            filters[n].mixGain = fastPow2(std::min(numbers[1], 0.0f) * 0.3321928f);
            break;
        case kHighCutFilter:
        case kLowCutFilter:
            setCutoff(filters[n], numbers[0]);
            break;
        case kTapInLeft:
        case kTapInRight:
        case kTapOutLeft:
        case kTapOutRight:
        case kHarmonicEnhancer:
            elementValue1[n] = numbers[0];
            break;
        case kBitCrusher:
            elementValue1[n] = numbers[0];
            elementValue2[n] = numbers[1];
            break;
        default: // kLoopPoint takes nothing
            break;
    }
}

void AllpassLoopReverb::setSampleRate(float rate) {
    EffectBase::setSampleRate(rate);
    networkRate = rate;
    for (int32_t i = 0; i < kMaxElements; ++i) {
        allpasses[i].setSampleRate(rate);
        lines[i].sampleRate = rate;
        lines[i].resize();
        filters[i].setSampleRate(rate);
    }
    updateParameters();
}

void AllpassLoopReverb::updateParameters() {
    const float decay = reverb::keepFinite(decayTime, goodDecayTime);
    appliedDecayTime = decay;
    const bool silent = decay <= 0.001f;
    for (int32_t i = 0; i < kMaxElements; ++i) {
        float gain = 1.0f;
        if (silent) {
            gain = 0.0f;
        } else if (i < elementCount &&
                   (elementCodes[i] == kAllpass || elementCodes[i] == kModulatedAllpass)) {
            const EfficientDelayLine& line = allpasses[i].line;
            gain = decayGain(static_cast<double>(line.modulationHeadroom + line.delayTime), decay);
        } else if (i < elementCount && elementCodes[i] == kDelayLine) {
            gain = decayGain(static_cast<double>(lines[i].modulationHeadroom + lines[i].delayTime), decay);
        }
        elementGain[i] = gain;
    }

    // The most one lap can keep of what the loop points feed back: each loop point's feed passes the
    // elements after it, so the bound is the sum over loop points of the product of those elements' gains
    // (filters, taps and the crusher keep at most what they get, up to a bounded offset; the enhancer with
    // an amount outside 0..1 amplifies negative values by |1 - 2a|). A lap also takes at least one block,
    // so it should lose at least what 64 samples at the decay time lose on top of what its decaying
    // elements lose; when the bound says it does not, the loop point scales its feed so that it does.
    double bound = 0.0;
    double after = 1.0;    // the product of the bounds of the elements after the current one
    double decaying = 1.0; // the product of the decay gains among them
    double mostKept = 0.0; // the largest such product after a loop point
    for (int32_t i = elementCount - 1; i >= 0; --i) {
        switch (elementCodes[i]) {
            case kLoopPoint:
                bound += after;
                mostKept = std::max(mostKept, decaying);
                break;
            case kAllpass:
            case kDelayLine:
            case kModulatedAllpass:
                after *= static_cast<double>(elementGain[i]);
                decaying *= static_cast<double>(elementGain[i]);
                break;
            case kHarmonicEnhancer:
                after *= std::max(1.0, std::fabs(1.0 - 2.0 * static_cast<double>(elementValue1[i])));
                break;
            default:
                break;
        }
    }
    const double blockDecay =
        silent ? 0.0 : decayGain(static_cast<double>(kBlock) / static_cast<double>(networkRate), decay);
    loopGain = bound <= blockDecay ? 1.0f : static_cast<float>(blockDecay * mostKept / bound);
    if (!std::isfinite(loopGain)) loopGain = 0.0f;
}

void AllpassLoopReverb::checkDecay() {
    if (reverb::keepFinite(decayTime, goodDecayTime) != appliedDecayTime) updateParameters();
}

void AllpassLoopReverb::processSample(float* outL, float* outR, float inL, float inR) {
    checkDecay();
    const float d = reverb::keepFinite(dry, goodDry);
    const float w = reverb::keepFinite(wet, goodWet);
    const int32_t p = blockPosition;
    const float l = finiteOrZero(inL);
    const float r = finiteOrZero(inR);
    inputLeft[p] = l;
    inputRight[p] = r;
    int32_t q = p + 1;
    if (q == kBlock) {
        runBlock();
        q = 0;
    }
    blockPosition = q;
    if (outL != nullptr) *outL = l * d + outputLeft[q] * w;
    if (outR != nullptr) *outR = r * d + outputRight[q] * w;
}

void AllpassLoopReverb::processBlock(const float* inL, const float* inR, float* outL, float* outR,
                                     unsigned n) {
    // The fields stay as they are during the call, so one check stands for the one of every sample.
    checkDecay();
    const float d = reverb::keepFinite(dry, goodDry);
    const float w = reverb::keepFinite(wet, goodWet);
    for (unsigned j = 0; j < n; ++j) {
        const float l = finiteOrZero(inL[j]);
        const float r = finiteOrZero(inR[j]);
        const int32_t p = blockPosition;
        inputLeft[p] = l;
        inputRight[p] = r;
        int32_t q = p + 1;
        if (q == kBlock) {
            runBlock();
            q = 0;
        }
        blockPosition = q;
        if (outL != nullptr) outL[j] = l * d + outputLeft[q] * w;
        if (outR != nullptr) outR[j] = r * d + outputRight[q] * w;
    }
}

void AllpassLoopReverb::runBlock() {
    std::fill(std::begin(outputLeft), std::end(outputLeft), 0.0f);
    std::fill(std::begin(outputRight), std::end(outputRight), 0.0f);
    std::fill(std::begin(work), std::end(work), 0.0f);
    for (int32_t i = 0; i < elementCount; ++i) runElement(i);

    // x - x is 0 for every finite x and NaN otherwise, so one sum tells whether anything ran away.
    float check = 0.0f;
    for (int32_t j = 0; j < kBlock; ++j) {
        work[j] += antiDenormal;
        check += (work[j] - work[j]) + (outputLeft[j] - outputLeft[j]) + (outputRight[j] - outputRight[j]);
    }
    antiDenormal = -antiDenormal;
    if (check != 0.0f) {
        reset();
        return;
    }
    std::memcpy(loopBlock, work, sizeof(work));
}

void AllpassLoopReverb::runElement(int32_t i) {
    const int32_t kind = elementCodes[i];
    const float value = elementValue1[i];
    switch (kind) {
        case kAllpass:
            allpassBlock(allpasses[i], work);
            scaleBlock(work, elementGain[i]);
            break;
        case kDelayLine:
            exchangeRingBlock(lines[i], work, kBlock);
            scaleBlock(work, elementGain[i]);
            break;
        case kModulatedAllpass:
            modulatedAllpassBlock(allpasses[i], work);
            scaleBlock(work, elementGain[i]);
            break;
        case kLoopPoint:
            addScaledBlock(work, loopBlock, loopGain);
            break;
        case kTapInLeft:
            addScaledBlock(work, inputLeft, value);
            break;
        case kTapInRight:
            addScaledBlock(work, inputRight, value);
            break;
        case kTapOutLeft:
            addScaledBlock(outputLeft, work, value);
            break;
        case kTapOutRight:
            addScaledBlock(outputRight, work, value);
            break;
        case kInputAllpassL:
            allpassBlock(allpasses[i], inputLeft);
            break;
        case kInputAllpassR:
            allpassBlock(allpasses[i], inputRight);
            break;
        case kInputDelayLineL:
            exchangeRingBlock(lines[i], inputLeft, kBlock);
            break;
        case kInputDelayLineR:
            exchangeRingBlock(lines[i], inputRight, kBlock);
            break;
        case kHighShelfFilter: {
            OnePoleFilter& filter = filters[i];
            const float m = filter.mixGain - 1.0f;
            for (float& x : work) x = x + m * (x - lowPass(filter, x));
            break;
        }
        case kLowShelfFilter: {
            OnePoleFilter& filter = filters[i];
            const float m = filter.mixGain - 1.0f;
            for (float& x : work) x = x + m * lowPass(filter, x);
            break;
        }
        case kHighCutFilter:
            for (float& x : work) x = lowPass(filters[i], x);
            break;
        case kLowCutFilter:
            for (float& x : work) x = x - lowPass(filters[i], x);
            break;
        case kHarmonicEnhancer:
            for (float& x : work) x = std::fabs(x) * value + x * (1.0f - value);
            break;
        case kBitCrusher: {
            if (!(value > 0.0f)) break;
            const float mix = elementValue2[i];
            for (float& x : work) x = crushed(x, value) * mix + x * (1.0f - mix);
            break;
        }
        default:
            break;
    }
}

void AllpassLoopReverb::reset() {
    for (int32_t i = 0; i < kMaxElements; ++i) {
        Allpass& stage = allpasses[i];
        stage.line.clear();
        std::fill(std::begin(stage.damperA.memories), std::end(stage.damperA.memories), 0.0f);
        std::fill(std::begin(stage.damperB.memories), std::end(stage.damperB.memories), 0.0f);
        // The modulator's ring and the filter memories feed the loop too; left alone, the old tail would
        // come back through them.
        stage.modulator.line.clear();
        std::fill(std::begin(filters[i].memories), std::end(filters[i].memories), 0.0f);
        lines[i].clear();
    }
    for (float* block : {work, inputLeft, inputRight, outputLeft, outputRight, loopBlock})
        std::fill(block, block + kBlock, 0.0f);
}

float* AllpassLoopReverb::argumentField(int32_t position) {
    return AllpassLoopReverb::loopArgumentField(*this, position);
}

int32_t AllpassLoopReverb::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
