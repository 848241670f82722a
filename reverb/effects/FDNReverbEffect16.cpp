/*
 * Runs NewFDN16 as a stereo effect and adds the dry input to its wet output on every sample. Every
 * 1024 samples, reverb::copyNetworkParameters hands the fields to the network, and it rebuilds
 * only if one of them changed. processBlock sends hand-over samples and block starts through the
 * same step as processSample, and processRun handles the samples between them.
 */
#include "reverb/effects/FDNReverbEffect16.h"

#include "dsp/blocks/FiniteOrZero.h"
#include "reverb/cores/ReverbGuards.h"

#include <algorithm>

namespace TESK {

namespace {

// The hand-over runs when the counter's low ten bits are 0: once per 1024 samples.
constexpr int32_t kHandOverMask = 1023;

} // namespace

FDNReverbEffect16::FDNReverbEffect16() : EffectBase("FDNReverbEffect16") {
    // Records the starting field values as the last good ones.
    reverb::rememberNetworkParameters(*this, good);
}

FDNReverbEffect16::~FDNReverbEffect16() = default;

void FDNReverbEffect16::setSampleRate(float rate) {
    EffectBase::setSampleRate(rate);
    engine.setSampleRate(rate);
}

void FDNReverbEffect16::step(float* outL, float* outR, float inL, float inR) {
    const int32_t c = sampleCounter;
    // Incrementing through uint32 wraps past the int32 maximum without signed overflow, and the
    // low ten bits keep counting evenly.
    sampleCounter = static_cast<int32_t>(static_cast<uint32_t>(c) + 1u);
    // The count before the increment is tested, so hand-overs fall at samples 0, 1024, 2048 and so
    // on.
    if ((c & kHandOverMask) == 0) {
        reverb::copyNetworkParameters(*this, good, engine);
        engine.rebuildIfChanged();
    }
    const float dryGain = reverb::keepFinite(dry, goodDry);
    if (tappedInput != 0.0f)
        engine.tappedInputProcessSample(outL, outR, inL, inR);
    else
        engine.processSample(outL, outR, inL, inR);
    *outL += finiteOrZero(inL) * dryGain;
    *outR += finiteOrZero(inR) * dryGain;
}

void FDNReverbEffect16::processSample(float* outL, float* outR, float inL, float inR) {
    step(outL, outR, inL, inR);
}

void FDNReverbEffect16::processBlock(const float* inL, const float* inR, float* outL, float* outR,
                                     unsigned n) {
    float wetL[NewFDN16::kBlock], wetR[NewFDN16::kBlock];
    unsigned i = 0;
    while (i < n) {
        // The sample that hands over or starts a block goes alone; the rest of a block runs as one.
        const int32_t untilHandOver = kHandOverMask + 1 - (sampleCounter & kHandOverMask);
        const int32_t run =
            std::min({engine.samplesBeforeBlock(), untilHandOver, static_cast<int32_t>(n - i)});
        // A run of 0 or less can only come from samplesBeforeBlock, since the other two terms are
        // at least 1.
        if ((sampleCounter & kHandOverMask) == 0 || run <= 0) {
            step(&outL[i], &outR[i], inL[i], inR[i]);
            ++i;
            continue;
        }
        engine.processRun(&inL[i], &inR[i], wetL, wetR, run, tappedInput != 0.0f);
        // dry is read once per run, as step reads it once per sample, with the same fallback.
        const float dryGain = reverb::keepFinite(dry, goodDry);
        for (int32_t j = 0; j < run; ++j) {
            const unsigned at = i + static_cast<unsigned>(j);
            outL[at] = wetL[j] + finiteOrZero(inL[at]) * dryGain;
            outR[at] = wetR[j] + finiteOrZero(inR[at]) * dryGain;
        }
        // Advances the counter by as many samples as the per-sample path would have.
        sampleCounter += run;
        i += static_cast<unsigned>(run);
    }
}

void FDNReverbEffect16::reset() {
    engine.reset();
}

bool FDNReverbEffect16::isTransparent() {
    // The network output is always added, so dry 1 alone does not make the effect transparent.
    return false;
}

float* FDNReverbEffect16::argumentField(int32_t position) {
    // The array order is the script argument order; any position outside it answers nullptr.
    float* const fields[kArgumentCount] = {&dry, &decayTime, &minDelay, &maxDelay, &tappedInput, &seed};
    return position >= 0 && position < kArgumentCount ? fields[position] : nullptr;
}

int32_t FDNReverbEffect16::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
