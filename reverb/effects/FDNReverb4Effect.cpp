#include "reverb/effects/FDNReverb4Effect.h"

#include "dsp/blocks/FiniteOrZero.h"
#include "reverb/cores/ReservedRing.h"
#include "reverb/cores/ReverbGuards.h"

#include <algorithm>
#include <cmath>

namespace TESK {

namespace {

// The parameter check runs when the counter's low six bits are 0: once per 64 samples.
constexpr int32_t kCheckMask = 63;

// One Householder step of a four-line network on input x; answers the wet output before scaling, that is
// 0.25 times the sum of what the lines delivered at the previous step.
inline float networkStep(EfficientFDN4& net, float x) {
    float* y = net.lineOut;
    float mix = -0.5f * (((y[0] + y[1]) + y[2]) + y[3]);
    if (!std::isfinite(mix)) {
        // A value that is not finite came out of a line: start again from silence rather than keep it.
        net.clear();
        mix = 0.0f;
    }
    net.mixSum = mix;
    const float feed[EfficientFDN4::kLines] = {(y[2] + x) + mix, (y[3] - x) + mix, (y[1] + x) + mix,
                                               (y[0] - x) + mix};
    for (int32_t i = 0; i < EfficientFDN4::kLines; ++i) {
        EfficientDelayLine& line = net.lines[static_cast<size_t>(i)];
        line.buffer[line.writeIndex++ & line.mask] = feed[i] * net.lineGain[static_cast<size_t>(i)];
        y[i] = line.buffer[line.readIndex++ & line.mask];
    }
    return -0.5f * mix;
}

// The longest run of samples the block form processes at once: one parameter period.
constexpr int32_t kChunk = 64;

// A run of steps of one network worked out a stage at a time: what the lines deliver, then the mixing
// terms, then what goes back in. It is exactly the per-sample step as long as the run is no longer than
// any line's delay, because every sample the run reads was then written before it.
struct NetworkRun {
    float y[EfficientFDN4::kLines][kChunk + 1]; // y[i][j]: line i's output before step j
    float mix[kChunk];

    // The reads and the mixing terms of c steps; changes nothing. False when a value that is not finite
    // would come out of a line: the per-sample step then clears the network at that very sample.
    bool prepare(const EfficientFDN4& net, int32_t c) {
        for (int32_t i = 0; i < EfficientFDN4::kLines; ++i) {
            const EfficientDelayLine& line = net.lines[static_cast<size_t>(i)];
            const float* ring = line.buffer.get();
            const uint32_t r = line.readIndex;
            const uint32_t m = line.mask;
            y[i][0] = net.lineOut[i];
            for (int32_t j = 0; j < c; ++j) y[i][j + 1] = ring[(r + static_cast<uint32_t>(j)) & m];
        }
        bool finite = true;
        for (int32_t j = 0; j < c; ++j) {
            mix[j] = -0.5f * (((y[0][j] + y[1][j]) + y[2][j]) + y[3][j]);
            finite &= std::isfinite(mix[j]);
        }
        return finite;
    }

    // The writes of the c prepared steps on input x; wet[j] gets the step's unscaled output.
    void commit(EfficientFDN4& net, const float* x, float* wet, int32_t c) {
        // Line i is fed from line source[i], with the input added (+1) or taken away (-1).
        static constexpr int32_t source[EfficientFDN4::kLines] = {2, 3, 1, 0};
        for (int32_t i = 0; i < EfficientFDN4::kLines; ++i) {
            EfficientDelayLine& line = net.lines[static_cast<size_t>(i)];
            float* ring = line.buffer.get();
            const uint32_t w = line.writeIndex;
            const uint32_t m = line.mask;
            const float g = net.lineGain[static_cast<size_t>(i)];
            const float* from = y[source[i]];
            if ((i & 1) == 0) {
                for (int32_t j = 0; j < c; ++j)
                    ring[(w + static_cast<uint32_t>(j)) & m] = ((from[j] + x[j]) + mix[j]) * g;
            } else {
                for (int32_t j = 0; j < c; ++j)
                    ring[(w + static_cast<uint32_t>(j)) & m] = ((from[j] - x[j]) + mix[j]) * g;
            }
            line.writeIndex = w + static_cast<uint32_t>(c);
            line.readIndex += static_cast<uint32_t>(c);
            net.lineOut[i] = y[i][c];
        }
        net.mixSum = mix[c - 1];
        for (int32_t j = 0; j < c; ++j) wet[j] = -0.5f * mix[j];
    }
};

// The shortest delay of a network's lines in samples.
int32_t shortestDelay(const EfficientFDN4& net) {
    uint32_t shortest = net.lines[0].delaySamples;
    for (const EfficientDelayLine& line : net.lines) shortest = std::min(shortest, line.delaySamples);
    return static_cast<int32_t>(std::min<uint32_t>(shortest, kChunk));
}

} // namespace

FDNReverb4Effect::FDNReverb4Effect() : EffectBase("FDNReverb4Effect") {
    for (EfficientFDN4* net : {&left, &right}) {
        net->setDelaySpreadCurve(true, 1.0f);
        net->setDecayCurve(true, 1.0f);
    }
    outputScale = 1.0f;
    setSampleRate(static_cast<float>(sampleRate));
}

FDNReverb4Effect::~FDNReverb4Effect() = default;

void FDNReverb4Effect::setSampleRate(float rate) {
    EffectBase::setSampleRate(rate);
    if (!(rate > 0.0f)) return; // NaN, 0 or a negative rate keeps the networks as they are
    const float used = std::min(rate, kMaxSampleRate);
    for (EfficientFDN4* net : {&left, &right}) {
        float longest = 0.0f;
        for (int32_t i = 0; i < EfficientFDN4::kLines; ++i)
            longest = std::max(longest, net->lineOffset[static_cast<size_t>(i)]);
        longest += 4.0f * kMaxSize;
        net->sampleRate = used;
        for (EfficientDelayLine& line : net->lines) line.sampleRate = used;
        net->reserveRings(reverb::ringSizeFor(static_cast<double>(longest) * used));
        net->setSampleRate(true, used);
        net->recalculate();
        net->clear();
    }
    updateParameters();
}

void FDNReverb4Effect::updateParameters() {
    // The generator's state: the integer part of seed * 32431 + 54731, computed in float and wrapped into
    // 32 bits; an infinite seed keeps the lengths.
    const float start = seed * 32431.0f + 54731.0f;
    uint32_t x = 0;
    if (!reverb::wrapToState(static_cast<double>(start), x)) return;
    randomSeed = static_cast<int32_t>(x);
    const double unit = reverb::clampedLength(reverb::keepFinite(size, goodSize), kMaxSize);
    for (int32_t i = 0; i < EfficientFDN4::kLines; ++i) {
        const double r = static_cast<double>((x >> 16) & 0x7fffu) / 32767.0;
        x = x * 214013u + 2531011u;
        const auto seconds = static_cast<float>(unit * (static_cast<double>(i) + r));
        for (EfficientFDN4* net : {&left, &right}) {
            net->lineDelay[static_cast<size_t>(i)] = seconds;
            net->applyLineLength(i, true);
        }
    }
    // Gains belong to lengths: left for the next decay change, a new seed or size would ring on for a
    // multiple of the decay time (or die early).
    left.recalculate();
    right.recalculate();
}

void FDNReverb4Effect::checkParameters() {
    if (seed != lastSeed && !std::isnan(seed)) {
        lastSeed = seed;
        updateParameters();
    }
    const float decay = reverb::keepFinite(decayTime, goodDecayTime);
    if (decay != left.decayTime || decay != right.decayTime) {
        for (EfficientFDN4* net : {&left, &right}) {
            net->setDecayTime(false, decay);
            net->recalculate();
        }
    }
    outputScale = decay > 0.0f ? std::min(2.0f / decay, 100.0f) : 1.0f;
}

void FDNReverb4Effect::step(float* outL, float* outR, float inL, float inR) {
    if ((updateCounter & kCheckMask) != 0) {
        ++updateCounter;
    } else {
        checkParameters();
        updateCounter = 1;
    }
    const float dryGain = reverb::keepFinite(dry, goodDry);
    const float wetGain = outputScale * reverb::keepFinite(wet, goodWet);
    const float xL = finiteOrZero(inL);
    const float xR = finiteOrZero(inR);
    const float wetL = networkStep(left, xL);
    const float wetR = networkStep(right, xR);
    *outL = finiteOrZero(xL * dryGain + wetL * wetGain);
    *outR = finiteOrZero(xR * dryGain + wetR * wetGain);
}

void FDNReverb4Effect::processSample(float* outL, float* outR, float inL, float inR) {
    step(outL, outR, inL, inR);
}

void FDNReverb4Effect::processBlock(const float* inL, const float* inR, float* outL, float* outR,
                                    unsigned n) {
    NetworkRun runL, runR;
    float xL[kChunk], xR[kChunk], wetL[kChunk], wetR[kChunk];
    unsigned i = 0;
    while (i < n) {
        // The sample that hands the parameters over, and lines too short to run ahead, go one at a time.
        const int32_t untilCheck = kChunk - (updateCounter & kCheckMask);
        const auto c = static_cast<int32_t>(std::min<unsigned>(
            n - i, static_cast<unsigned>(std::min({untilCheck, shortestDelay(left), shortestDelay(right)}))));
        if ((updateCounter & kCheckMask) == 0 || c < 1 || !runL.prepare(left, c) || !runR.prepare(right, c)) {
            step(&outL[i], &outR[i], inL[i], inR[i]);
            ++i;
            continue;
        }
        for (int32_t j = 0; j < c; ++j) {
            xL[j] = finiteOrZero(inL[i + static_cast<unsigned>(j)]);
            xR[j] = finiteOrZero(inR[i + static_cast<unsigned>(j)]);
        }
        runL.commit(left, xL, wetL, c);
        runR.commit(right, xR, wetR, c);
        const float dryGain = reverb::keepFinite(dry, goodDry);
        const float wetGain = outputScale * reverb::keepFinite(wet, goodWet);
        for (int32_t j = 0; j < c; ++j) {
            outL[i + static_cast<unsigned>(j)] = finiteOrZero(xL[j] * dryGain + wetL[j] * wetGain);
            outR[i + static_cast<unsigned>(j)] = finiteOrZero(xR[j] * dryGain + wetR[j] * wetGain);
        }
        updateCounter += c;
        i += static_cast<unsigned>(c);
    }
}

void FDNReverb4Effect::reset() {
    left.clear();
    right.clear();
}

bool FDNReverb4Effect::isTransparent() {
    return wet == 0.0f && dry == 1.0f;
}

float* FDNReverb4Effect::argumentField(int32_t position) {
    switch (position) {
        case 0:
            return &decayTime;
        case 1:
            return &size;
        case 2:
            return &dry;
        case 3:
            return &wet;
        case 4:
            return &seed;
        default:
            return nullptr;
    }
}

int32_t FDNReverb4Effect::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
