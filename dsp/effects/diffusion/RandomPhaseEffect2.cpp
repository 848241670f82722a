/*
 * Implements the three-stage wandering-delay diffuser. processSample runs controlUpdate on the
 * first sample after construction or reset and then once every 64 samples. That update refreshes
 * the stages, aims the delay ramps, points each modulation ramp from its LFO's current value to
 * the LFO's next point, and aims the equal-power gains. Between updates each sample runs both
 * damped chains and then advances the ramps. processBlock is a separate path with fixed gains: it
 * either hands the block back to the base class or runs the plain or the damped form.
 */
#include "dsp/effects/diffusion/RandomPhaseEffect2.h"

#include "dsp/effects/diffusion/DiffusionSupport.h"
#include "dsp/effects/diffusion/RandomPhaseChains.h"
#include "dsp/effects/diffusion/RandomPhaseStages.h"
#include "engine/script/FastMath.h"

namespace TESK {

using diffusion::finiteOrZero;

namespace {

// Samples per control update. It must match the "& 63" test in processSample, because the ramp
// steps divide their distance by it to arrive exactly at the next update.
constexpr float kControlBlock = 64.0f;

// Equal-power gains of the wet share m (clamped): sqrt(1 - m) and sqrt(m) through the fast approximations.
void equalPowerGains(float mix, float& dry, float& wet) {
    // Both endpoints are set to 0 directly without calling fastSqrt; for example, mix 1 gives dry
    // 0 and wet fastSqrt(1).
    const float m = diffusion::clampUnit(mix);
    dry = 1.0f - m > 0.0f ? fastSqrt(1.0f - m) : 0.0f;
    wet = m > 0.0f ? fastSqrt(m) : 0.0f;
}

} // namespace

RandomPhaseEffect2::RandomPhaseEffect2() : RandomPhaseDiffuser("RandomPhaseEffect2", kModulationAmount) {
    // Sizes the stages for the current integer rate and runs updateParameters.
    setSampleRate(static_cast<float>(sampleRate));
}

RandomPhaseEffect2::RandomPhaseEffect2(float rate, float depthMs, float baseDelayMs, float spread,
                                       float wetShare, float damping)
    : RandomPhaseEffect2() {
    // The six values arrive in script-argument order; updateParameters then retunes the dampers to
    // the new dampingFrequency at once.
    takeArguments({rate, depthMs, baseDelayMs, spread, wetShare, damping});
    updateParameters();
}

void RandomPhaseEffect2::setSampleRate(float rate) {
    setStagesSampleRate(rate);
    updateParameters();
}

void RandomPhaseEffect2::updateParameters() {
    // The ring indices and gain come first, then each stage's damper is redesigned for the current
    // cutoff and rate.
    diffusion::rebaseStages(allpasses, allpassGain);
    for (Allpass& stage : allpasses)
        diffusion::setDampingFrequency(stage, dampingFrequency, static_cast<float>(sampleRate));
}

void RandomPhaseEffect2::controlUpdate() {
    // Runs first so that a changed dampingFrequency or rate reaches the stages before any ramp is
    // aimed; with firstUpdate set, the delays jump instead of gliding.
    updateParameters();
    ramps.aimDelays(depth, baseDelay, firstUpdate, kControlBlock);
    // Each ramp starts from where its LFO is and heads for the LFO's next point.
    const float increment = kControlBlock * lfoRate / static_cast<float>(sampleRate);
    for (int i = 0; i < diffusion::RandomPhaseRamps::kStages; ++i) {
        diffusion::Ramp& value = ramps.modulation[i];
        // The current value must be read before next() moves the LFO on; after 64 advances the
        // ramp reaches the returned point.
        value.value = lfos[i].value;
        value.step = (lfos[i].next(increment) - value.value) / kControlBlock;
    }
    float dry, wet;
    equalPowerGains(mix, dry, wet);
    // With firstUpdate set, the gains take the new values at once.
    gains.aim(dry, wet, firstUpdate, kControlBlock);
    // Set to 1, the counter reaches 64 after 63 increments, so the 64th sample after this one
    // triggers the next update.
    updateCounter = 1;
    firstUpdate = false;
}

void RandomPhaseEffect2::processSample(float* outL, float* outR, float inL, float inR) {
    // Reset sets the counter to 0 and firstUpdate to true, so either condition forces an update on
    // the next sample.
    if (firstUpdate || (updateCounter & 63) == 0) {
        controlUpdate();
    } else {
        ++updateCounter;
    }
    const float xL = finiteOrZero(inL);
    const float xR = finiteOrZero(inR);
    float left = xL;
    float right = xR;
    diffusion::dampedChains(allpasses, ramps, stereoSpread, left, right);
    *outL = gains.wet.value * left + gains.dry.value * xL;
    *outR = gains.wet.value * right + gains.dry.value * xR;
    // The ramps advance after the output, so the first sample of each block uses exactly the
    // values the update aimed from.
    ramps.advance();
    gains.advance();
}

void RandomPhaseEffect2::processBlock(const float* inL, const float* inR, float* outL, float* outR,
                                      unsigned n) {
    // The block forms only know independent chains; below a spread of 1 the per-sample path does the work.
    if (!(stereoSpread >= 1.0f)) {
        EffectBase::processBlock(inL, inR, outL, outR, n);
        return;
    }
    // Parameters and gains are set once for the whole block; nothing glides inside it.
    updateParameters();
    float dry, wet;
    equalPowerGains(mix, dry, wet);
    // At full mix the chain output passes unscaled, rather than multiplied by fastSqrt(1), and the
    // dry term is dropped.
    const bool pureWet = mix >= 1.0f;
    if (dampingFrequency > 0.0f && dampingFrequency < 22000.0f) {
        processBlockDamped(inL, inR, outL, outR, n, dry, wet, pureWet);
    } else {
        processBlockPlain(inL, inR, outL, outR, n, dry, wet, pureWet);
    }
}

void RandomPhaseEffect2::processBlockPlain(const float* inL, const float* inR, float* outL, float* outR,
                                           unsigned n, float dry, float wet, bool pureWet) {
    // Unlike controlUpdate, the LFOs here step once per sample.
    const float increment = lfoRate / static_cast<float>(sampleRate);
    // Converts ms to seconds: 0.001 * depth * 0.499 and 0.001 * (0.5 * depth + baseDelay). For
    // example, depth 10 ms, baseDelay 0 and an LFO value of 0 give 0.005 s, which is 220.5 samples
    // at 44.1 kHz.
    const float scale = 0.000499f * depth;
    const float offset = 0.0005f * depth + 0.001f * baseDelay;
    for (unsigned k = 0; k < n; ++k) {
        const float xL = finiteOrZero(inL[k]);
        const float xR = finiteOrZero(inR[k]);
        float chain[2] = {xL, xR};
        for (int side = 0; side < 2; ++side) {
            // The left chain uses stages 2, 1, 0 and the right chain stages 5, 4, 3, each run from
            // the highest index down.
            for (int i = side * 3 + 2; i >= side * 3; --i) {
                Allpass& stage = allpasses[i];
                const float value = lfos[i].nextLinear(increment);
                // The seconds are converted with the stage line's own rate.
                const float delay = (value * scale + offset) * stage.line.sampleRate;
                chain[side] = diffusion::transposedStage(stage, chain[side], delay);
            }
        }
        outL[k] = pureWet ? chain[0] : wet * chain[0] + dry * xL;
        outR[k] = pureWet ? chain[1] : wet * chain[1] + dry * xR;
    }
}

void RandomPhaseEffect2::processBlockDamped(const float* inL, const float* inR, float* outL, float* outR,
                                            unsigned n, float dry, float wet, bool pureWet) {
    // Whole-sample delays fixed for the block from where the LFOs stand; the LFOs do not move.
    uint32_t delays[6];
    const float scale = 0.000499f * depth;
    const float offset = 0.0005f * depth + 0.001f * baseDelay;
    for (int i = 0; i < 6; ++i) {
        // The LFOs stand still here, so these delays hold for the whole block; wholeDelay is given
        // size - 1 as its limit.
        const float samples = (lfos[i].value * scale + offset) * static_cast<float>(sampleRate);
        delays[i] = diffusion::wholeDelay(samples, allpasses[i].line.size - 1u);
    }
    for (unsigned k = 0; k < n; ++k) {
        const float xL = finiteOrZero(inL[k]);
        const float xR = finiteOrZero(inR[k]);
        float chain[2] = {xL, xR};
        for (int side = 0; side < 2; ++side) {
            for (int i = side * 3 + 2; i >= side * 3; --i) {
                Allpass& stage = allpasses[i];
                EfficientDelayLine& line = stage.line;
                const float x = chain[side];
                const uint32_t w = line.writeIndex;
                // Unsigned wrap plus the mask keeps the index inside the power-of-two ring; the
                // read comes before the write, so delay 0 reads the previous sample.
                const float d = line.buffer[(w - delays[i] - 1u) & line.mask];
                // finiteOrZero keeps a NaN or infinity out of the ring.
                line.buffer[w & line.mask] = finiteOrZero(0.75f * x + 0.5f * d);
                // Both indices advance together so the ring stays aligned with the per-sample
                // path.
                ++line.writeIndex;
                ++line.readIndex;
                // The offsets alternate as if the dampers counted each sample; the counters catch up below.
                for (OnePoleFilter* damper : {&stage.damperA, &stage.damperB}) {
                    // The sign flips on every sample except where counter + k is a multiple of 64.
                    if (((static_cast<uint32_t>(damper->sampleCounter) + k) & 63u) != 0)
                        damper->denormalOffset = -damper->denormalOffset;
                }
                const float lowInput = stage.damperB.process(x, stage.damperB.memories[1]);
                const float lowDelayed = stage.damperA.process(d, stage.damperA.memories[1]);
                // The stage output is the input minus half its low band, minus the low band of the
                // delayed sample.
                chain[side] = x - 0.5f * lowInput - lowDelayed;
            }
        }
        outL[k] = pureWet ? chain[0] : wet * chain[0] + dry * xL;
        outR[k] = pureWet ? chain[1] : wet * chain[1] + dry * xR;
    }
    // The counters advance through uint32_t so that wrapping past the int32_t range is defined.
    for (Allpass& stage : allpasses) {
        stage.damperA.sampleCounter =
            static_cast<int32_t>(static_cast<uint32_t>(stage.damperA.sampleCounter) + n);
        stage.damperB.sampleCounter =
            static_cast<int32_t>(static_cast<uint32_t>(stage.damperB.sampleCounter) + n);
    }
}

void RandomPhaseEffect2::reset() {
    // After updateParameters clears the stages, zeroing updateCounter and setting firstUpdate make
    // the next sample run controlUpdate and set every ramp at once.
    updateParameters();
    clearStages();
    updateCounter = 0;
    firstUpdate = true;
}

float* RandomPhaseEffect2::argumentField(int32_t position) {
    // The order matches the script arguments; allpassGain is not a script argument.
    float* const fields[] = {&lfoRate, &depth, &baseDelay, &stereoSpread, &mix, &dampingFrequency};
    return diffusion::argumentFieldAt(fields, position);
}

int32_t RandomPhaseEffect2::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
