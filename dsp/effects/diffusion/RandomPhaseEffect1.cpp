/*
 * Runs an LFO-modulated fractional delay per channel, mixed with the dry input by equal-power
 * gains. processSample is a plain interpolated delay without feedback that refreshes parameters
 * every 64 calls, and processModulatedDelayBlock is its block form. processBlock instead runs an
 * allpass per channel, either plainly or, for a cutoff between 0 and 22000 Hz, on the low band
 * only. processMonoBlock runs the left allpass with a linear mix. The stereo paths advance lfoL
 * and lfoR once per sample, and all paths share the two rings.
 */
#include "dsp/effects/diffusion/RandomPhaseEffect1.h"

#include "dsp/effects/diffusion/DiffusionSupport.h"
#include "dsp/effects/diffusion/RandomPhaseStages.h"
#include "engine/script/FastMath.h"

#include <cmath>

namespace TESK {

using diffusion::finiteOrZero;

namespace {

// Samples between LFO points of the ramp.
constexpr int32_t kRampLength = 64;
// The shortest delay of the cubic reads: their newest point is the reference sample itself.
constexpr float kShortestDelay = 1.0000009536743164f;

} // namespace

RandomPhaseEffect1::RandomPhaseEffect1() : EffectBase("RandomPhaseEffect1") {
    // The counter starts at -1 and reaches 0 after the first call, so updateParameters first runs
    // on the second processSample call and then every 64 calls.
    setModulationAmount(kModulationAmount);
    updateCounter = -1;
    // Retunes both stages to the rate EffectBase already holds.
    setSampleRate(static_cast<float>(sampleRate));
    cachedGains = gainsFor(mix);
}

RandomPhaseEffect1::RandomPhaseEffect1(float rate, float depthMs, float baseDelayMs, float spread,
                                       float wetShare)
    : RandomPhaseEffect1() {
    lfoRate = rate;
    depth = depthMs;
    baseDelay = baseDelayMs;
    stereoSpread = spread;
    // The new mix reaches cachedGains in processSample, which compares it with cachedMix.
    mix = wetShare;
}

void RandomPhaseEffect1::disableModulation() {
    setModulationAmount(0.0f);
}

void RandomPhaseEffect1::enableModulation() {
    setModulationAmount(kModulationAmount);
}

void RandomPhaseEffect1::setSampleRate(float rate) {
    EffectBase::setSampleRate(rate);
    // EffectBase takes every rate; the stages take only finite, non-negative ones.
    if (!std::isfinite(rate) || rate < 0.0f) return;
    allpassL.setSampleRate(rate);
    allpassR.setSampleRate(rate);
}

void RandomPhaseEffect1::setModulationAmount(float seconds) {
    for (Allpass* stage : {&allpassL, &allpassR}) {
        stage->line.modulationHeadroom = seconds;
        stage->line.resize();
    }
}

// Equal-power shares of the mix clamped to [0, 1]; e.g. mix 0.25 gives dry sqrt 0.75 ≈ 0.866 and
// wet 0.5. A NaN mix gives wet 0 and dry 1, and zero shares skip fastSqrt.
RandomPhaseEffect1::Gains RandomPhaseEffect1::gainsFor(float mixValue) {
    const float wetShare = diffusion::clampUnit(mixValue);
    const float dryShare = 1.0f - wetShare;
    return {dryShare > 0.0f ? fastSqrt(dryShare) : 0.0f, wetShare > 0.0f ? fastSqrt(wetShare) : 0.0f};
}

// The LFO advance between ramp points kRampLength samples apart; e.g. 1 Hz at 44100 Hz gives about
// 0.00145.
float RandomPhaseEffect1::rampIncrement() const {
    return 64.0f * lfoRate / static_cast<float>(sampleRate);
}

// Advances both LFOs once. Spread 0 gives both channels the mean, and spread 1 gives each its own
// value; e.g. spread 0.5, mL 1 and mR -1 give shared 0, valueL 0.5 and valueR -0.5.
void RandomPhaseEffect1::rampBoth(float& valueL, float& valueR) {
    const float increment = rampIncrement();
    const float mL = lfoL.advanceRamp(increment, kRampLength);
    const float mR = lfoR.advanceRamp(increment, kRampLength);
    const float shared = (mL + mR) * (1.0f - stereoSpread) * 0.5f;
    valueL = stereoSpread * mL + shared;
    valueR = stereoSpread * mR + shared;
}

// value -1..1 maps to 0.001..0.999 of depth; e.g. value 0, depth 2 ms, base 5 ms and rate 44100
// give 6 ms, or 264.6 samples.
float RandomPhaseEffect1::delaySamples(const Allpass& stage, float value) const {
    return ((value * 0.499f + 0.5f) * depth + baseDelay) * 0.001f * stage.line.sampleRate;
}

float RandomPhaseEffect1::delayedSample(Allpass& stage, float x, float value) {
    EfficientDelayLine& line = stage.line;
    float* ring = line.buffer.get();
    const uint32_t w = line.writeIndex;
    // The input is written before the read, so there is no feedback and the read is measured from
    // the slot just written.
    ring[w & line.mask] = x;
    ++line.writeIndex;
    ++line.readIndex;
    const float ringSize = static_cast<float>(line.size);
    // The read is measured from w, not w - 1, so the ceiling is size - 3 rather than the size - 2
    // of plainAllpass.
    const float delay = diffusion::clampDelay(delaySamples(stage, value), kShortestDelay, ringSize - 3.0f);
    return diffusion::hermiteRead(ring, line.mask, static_cast<float>(w & line.mask) - delay + ringSize);
}

void RandomPhaseEffect1::processSample(float* outL, float* outR, float inL, float inR) {
    if ((updateCounter & 63) == 0) {
        updateParameters();
        updateCounter = 0;
    }
    ++updateCounter;
    // A NaN mix never equals cachedMix, so its gains are recomputed every sample.
    if (mix != cachedMix) {
        cachedMix = mix;
        cachedGains = gainsFor(mix);
    }
    const Gains g = cachedGains;
    const float xL = finiteOrZero(inL);
    const float xR = finiteOrZero(inR);

    // A NaN spread fails this test and takes the own-LFO path below.
    if (stereoSpread < 1.0f) {
        float valueL, valueR;
        rampBoth(valueL, valueR);
        *outL = g.wet * delayedSample(allpassL, xL, valueL) + g.dry * xL;
        *outR = g.wet * delayedSample(allpassR, xR, valueR) + g.dry * xR;
        return;
    }
    const float increment = rampIncrement();
    const float yL = delayedSample(allpassL, xL, lfoL.advanceRamp(increment, kRampLength));
    const float yR = delayedSample(allpassR, xR, lfoR.advanceRamp(increment, kRampLength));
    // At spread and mix >= 1 the output is fully wet and the gains are skipped.
    if (mix >= 1.0f) {
        *outL = yL;
        *outR = yR;
    } else {
        *outL = g.wet * yL + g.dry * xL;
        *outR = g.wet * yR + g.dry * xR;
    }
}

void RandomPhaseEffect1::processModulatedDelayBlock(const float* inL, const float* inR, float* outL,
                                                    float* outR, unsigned n) {
    // The block forms refresh parameters once per block and compute the gains directly, bypassing
    // the cache.
    updateParameters();
    const Gains g = gainsFor(mix);
    const bool spreadBelow = stereoSpread < 1.0f;
    // The same fully-wet case as in processSample.
    const bool pureWet = !spreadBelow && mix >= 1.0f;
    for (unsigned k = 0; k < n; ++k) {
        const float xL = finiteOrZero(inL[k]);
        const float xR = finiteOrZero(inR[k]);
        float yL, yR;
        if (spreadBelow) {
            float valueL, valueR;
            rampBoth(valueL, valueR);
            yL = delayedSample(allpassL, xL, valueL);
            yR = delayedSample(allpassR, xR, valueR);
        } else {
            const float increment = rampIncrement();
            yL = delayedSample(allpassL, xL, lfoL.advanceRamp(increment, kRampLength));
            yR = delayedSample(allpassR, xR, lfoR.advanceRamp(increment, kRampLength));
        }
        outL[k] = pureWet ? yL : g.wet * yL + g.dry * xL;
        outR[k] = pureWet ? yR : g.wet * yR + g.dry * xR;
    }
}

namespace {

// The modulated allpass of the plain block core and of the mono block: a cubic read behind the previous
// write, v = x - g o written, g v + o out.
float plainAllpass(Allpass& stage, float x, float delaySamples) {
    EfficientDelayLine& line = stage.line;
    float* ring = line.buffer.get();
    const uint32_t w = line.writeIndex;
    const float ringSize = static_cast<float>(line.size);
    // The ceiling of size - 2 keeps the four points of a read behind the previous write inside the
    // ring.
    const float delay = diffusion::clampDelay(delaySamples, kShortestDelay, ringSize - 2.0f);
    const float o =
        diffusion::hermiteRead(ring, line.mask, static_cast<float>((w - 1u) & line.mask) - delay + ringSize);
    const float v = finiteOrZero(x - stage.gain * o);
    ring[w & line.mask] = v;
    ++line.writeIndex;
    ++line.readIndex;
    return stage.gain * v + o;
}

} // namespace

void RandomPhaseEffect1::processBlock(const float* inL, const float* inR, float* outL, float* outR,
                                      unsigned n) {
    updateParameters();
    const Gains g = gainsFor(mix);
    // The bounds are strict: a cutoff of 0, NaN or 22000 Hz and above takes the plain path.
    if (dampingFrequency > 0.0f && dampingFrequency < 22000.0f) {
        processBlockDamped(inL, inR, outL, outR, n, g);
    } else {
        processBlockPlain(inL, inR, outL, outR, n, g);
    }
}

void RandomPhaseEffect1::processBlockPlain(const float* inL, const float* inR, float* outL, float* outR,
                                           unsigned n, Gains g) {
    const bool spreadBelow = stereoSpread < 1.0f;
    const bool pureWet = !spreadBelow && mix >= 1.0f;
    for (unsigned k = 0; k < n; ++k) {
        const float xL = finiteOrZero(inL[k]);
        const float xR = finiteOrZero(inR[k]);
        float valueL, valueR;
        if (spreadBelow) {
            rampBoth(valueL, valueR);
        } else {
            const float increment = rampIncrement();
            valueL = lfoL.advanceRamp(increment, kRampLength);
            valueR = lfoR.advanceRamp(increment, kRampLength);
        }
        const float yL = plainAllpass(allpassL, xL, delaySamples(allpassL, valueL));
        const float yR = plainAllpass(allpassR, xR, delaySamples(allpassR, valueR));
        outL[k] = pureWet ? yL : g.wet * yL + g.dry * xL;
        outR[k] = pureWet ? yR : g.wet * yR + g.dry * xR;
    }
}

void RandomPhaseEffect1::processBlockDamped(const float* inL, const float* inR, float* outL, float* outR,
                                            unsigned n, Gains g) {
    const bool spreadBelow = stereoSpread < 1.0f;
    const bool pureWet = !spreadBelow && mix >= 1.0f;
    // The increment is per sample, not per 64-sample ramp, since nextLinear is called on every
    // sample.
    const float linearIncrement = lfoRate / static_cast<float>(sampleRate);
    for (unsigned k = 0; k < n; ++k) {
        const float xL = finiteOrZero(inL[k]);
        const float xR = finiteOrZero(inR[k]);
        // Each channel keeps its own low-pass memory; the denormal offset steps once per sample,
        // after both channels.
        const float lowL = damping.process(xL, damping.memories[1]);
        const float lowR = damping.process(xR, damping.memories[2]);
        damping.stepDenormalOffset();

        float valueL, valueR;
        if (spreadBelow) {
            // Raw straight-line LFO values, blended like the ramped ones.
            const float mL = lfoL.nextLinear(linearIncrement);
            const float mR = lfoR.nextLinear(linearIncrement);
            const float shared = (mL + mR) * (1.0f - stereoSpread) * 0.5f;
            valueL = stereoSpread * mL + shared;
            valueR = stereoSpread * mR + shared;
        } else {
            const float increment = rampIncrement();
            valueL = lfoL.advanceRamp(increment, kRampLength);
            valueR = lfoR.advanceRamp(increment, kRampLength);
        }
        // Only the part below the cutoff passes the allpass; the rest goes straight through.
        const float wetL =
            diffusion::transposedStage(allpassL, lowL, delaySamples(allpassL, valueL)) + xL - lowL;
        const float wetR =
            diffusion::transposedStage(allpassR, lowR, delaySamples(allpassR, valueR)) + xR - lowR;
        outL[k] = pureWet ? wetL : g.wet * wetL + g.dry * xL;
        outR[k] = pureWet ? wetR : g.wet * wetR + g.dry * xR;
    }
}

void RandomPhaseEffect1::processMonoBlock(const float* in, float* out, unsigned n) {
    updateParameters();
    // The mono mix is an unclamped linear crossfade; a NaN mix gives the input alone.
    const float m = std::isfinite(mix) ? mix : 0.0f;
    const float increment = lfoRate / static_cast<float>(sampleRate);
    for (unsigned k = 0; k < n; ++k) {
        const float x = finiteOrZero(in[k]);
        // Only the left stage and lfoL run, stepped every sample with next.
        const float y = plainAllpass(allpassL, x, delaySamples(allpassL, lfoL.next(increment)));
        out[k] = y * m + (1.0f - m) * x;
    }
}

void RandomPhaseEffect1::updateParameters() {
    diffusion::rebaseLine(allpassL.line);
    diffusion::rebaseLine(allpassR.line);
    // The clamped gain reaches the stages only here, so plainAllpass sees a changed gain at the
    // next refresh.
    const float g = diffusion::clampFeedback(allpassGain);
    allpassL.gain = g;
    allpassR.gain = g;
    const float rate = static_cast<float>(sampleRate);
    // The filter is redesigned only on change; a NaN cutoff never compares equal, so it is
    // redesigned on every call.
    if (damping.cutoff != dampingFrequency || damping.sampleRate != rate) {
        damping.cutoff = dampingFrequency;
        damping.sampleRate = rate;
        damping.design();
    }
}

void RandomPhaseEffect1::reset() {
    for (Allpass* stage : {&allpassL, &allpassR}) {
        stage->line.clear();
        diffusion::clearDamperMemories(*stage);
    }
    for (float& m : damping.memories) m = 0.0f;
    // Back to -1, so the refresh timing restarts as it does after construction.
    updateCounter = -1;
}

// Positions follow the script order: rate, depth, base delay, spread, mix.
float* RandomPhaseEffect1::argumentField(int32_t position) {
    switch (position) {
        case 0:
            return &lfoRate;
        case 1:
            return &depth;
        case 2:
            return &baseDelay;
        case 3:
            return &stereoSpread;
        case 4:
            return &mix;
        default:
            return nullptr;
    }
}

int32_t RandomPhaseEffect1::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
