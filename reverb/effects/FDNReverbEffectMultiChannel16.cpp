/*
 * Runs four sixteen-line networks side by side, each on one input channel, and sums two of them
 * directly and two through a shared high-shelf biquad into the stereo output with the dry signal.
 * Parameters reach the networks only in handOver, which step calls when the sample counter's low
 * ten bits are zero. processBlock follows the same counter, so every hand-over lands on a sample
 * that step processes alone. Between hand-overs, processBlock sends whole runs through processRun
 * and the shelf, so the block and per-sample paths share sampleCounter, the shelf state and the
 * network state.
 */
#include "reverb/effects/FDNReverbEffectMultiChannel16.h"

#include "dsp/blocks/FiniteOrZero.h"
#include "reverb/cores/ReverbGuards.h"

#include <algorithm>

namespace TESK {

namespace {

// The hand-over runs when the counter's low ten bits are 0: once per 1024 samples.
constexpr int32_t kHandOverMask = 1023;
// The second-order high shelf of BiquadFilter, and the Q the cross-feed uses.
constexpr int32_t kHighShelfType = 9;
constexpr float kShelfQ = 1.0f;

} // namespace

FDNReverbEffectMultiChannel16::FDNReverbEffectMultiChannel16() : EffectBase("FDNReverbEffectMultiChannel16") {
    // Fills good from the fields as they stand, before any hand-over reads it through
    // copyNetworkParameters.
    reverb::rememberNetworkParameters(*this, good);
}

FDNReverbEffectMultiChannel16::~FDNReverbEffectMultiChannel16() = default;

void FDNReverbEffectMultiChannel16::setSampleRate(float rate) {
    EffectBase::setSampleRate(rate);
    for (NewFDN16& net : networks) net.setSampleRate(rate);
}

void FDNReverbEffectMultiChannel16::handOver() {
    // A gain or frequency that is not finite falls back to the last good one, so the comparison
    // below never meets NaN.
    const float gain = reverb::keepFinite(crossShelfGain, goodShelfGain);
    const float frequency = reverb::keepFinite(crossShelfFrequency, goodShelfFrequency);
    const auto rate = static_cast<float>(sampleRate);
    // Coefficients are recalculated only when a setting or the rate differs from what the shelf
    // holds; otherwise the shelf keeps its state untouched.
    if (crossShelf.type != kHighShelfType || crossShelf.gainDb != gain || crossShelf.frequency != frequency ||
        crossShelf.q != kShelfQ || crossShelf.sampleRate != rate) {
        crossShelf.type = kHighShelfType;
        crossShelf.gainDb = gain;
        crossShelf.frequency = frequency;
        crossShelf.q = kShelfQ;
        crossShelf.calculateCoefficients(false, rate);
    }
    // Every network gets the same copied fields, then its own seed offset: with seed 3, network 2
    // gets 20003. The offset is reapplied to a fresh copy each time, so it stays the same between
    // hand-overs while seed is unchanged.
    for (int32_t n = 0; n < kNetworks; ++n) {
        reverb::copyNetworkParameters(*this, good, networks[n]);
        networks[n].seed += 10000.0f * static_cast<float>(n);
        networks[n].rebuildIfChanged();
    }
}

void FDNReverbEffectMultiChannel16::step(float* outL, float* outR, float inL, float inR) {
    const int32_t c = sampleCounter;
    // The increment goes through unsigned arithmetic, so passing the top of the int32_t range
    // wraps without signed overflow. The counter starts at 0, so the very first sample hands over.
    sampleCounter = static_cast<int32_t>(static_cast<uint32_t>(c) + 1u);
    if ((c & kHandOverMask) == 0) handOver();
    const float x[kNetworks] = {inL, inR, inL, inR};
    float o[kNetworks];
    float unused = 0.0f;
    for (int32_t n = 0; n < kNetworks; ++n) {
        // tappedInput is read on every sample, so switching it takes effect at once rather than at
        // the next hand-over.
        if (tappedInput != 0.0f)
            networks[n].tappedInputProcessSample(&o[n], &unused, x[n], x[n]);
        else
            networks[n].processSample(&o[n], &unused, x[n], x[n]);
    }
    // Copies are filtered, so o stays intact. The shelf's left channel carries network 1 to the
    // left output, and its right channel carries network 2 to the right output.
    float crossL = o[1], crossR = o[2];
    crossShelf.processStereoBlock(&crossL, &crossR, &crossL, &crossR, 1);
    const float dryGain = reverb::keepFinite(dry, goodDry);
    *outL = crossL + o[0] + finiteOrZero(inL) * dryGain;
    *outR = crossR + o[3] + finiteOrZero(inR) * dryGain;
}

void FDNReverbEffectMultiChannel16::processSample(float* outL, float* outR, float inL, float inR) {
    step(outL, outR, inL, inR);
}

void FDNReverbEffectMultiChannel16::processBlock(const float* inL, const float* inR, float* outL, float* outR,
                                                 unsigned n) {
    constexpr int32_t kRun = NewFDN16::kBlock;
    float o[kNetworks][kRun], unused[kRun];
    unsigned i = 0;
    while (i < n) {
        // The sample that hands over or starts a block goes alone; the rest of a block runs as one. The four
        // networks start their blocks on the same sample.
        const int32_t untilHandOver = kHandOverMask + 1 - (sampleCounter & kHandOverMask);
        const int32_t run =
            std::min({networks[0].samplesBeforeBlock(), untilHandOver, static_cast<int32_t>(n - i)});
        // A hand-over sample, or a network with no room before its block boundary, goes through
        // step, which hands over if due and advances the counter itself.
        if ((sampleCounter & kHandOverMask) == 0 || run <= 0) {
            step(&outL[i], &outR[i], inL[i], inR[i]);
            ++i;
            continue;
        }
        const float* source[kNetworks] = {&inL[i], &inR[i], &inL[i], &inR[i]};
        for (int32_t k = 0; k < kNetworks; ++k)
            networks[k].processRun(source[k], source[k], o[k], unused, run, tappedInput != 0.0f);
        // The shelf runs in place over the whole run, with the same state that step uses one
        // sample at a time.
        crossShelf.processStereoBlock(o[1], o[2], o[1], o[2], run);
        const float dryGain = reverb::keepFinite(dry, goodDry);
        for (int32_t j = 0; j < run; ++j) {
            const unsigned at = i + static_cast<unsigned>(j);
            outL[at] = o[1][j] + o[0][j] + finiteOrZero(inL[at]) * dryGain;
            outR[at] = o[2][j] + o[3][j] + finiteOrZero(inR[at]) * dryGain;
        }
        // The block path advances the counter by the run length, keeping both paths on the same
        // 1024-sample schedule.
        sampleCounter += run;
        i += static_cast<unsigned>(run);
    }
}

void FDNReverbEffectMultiChannel16::reset() {
    // sampleCounter is left as it is, so hand-overs keep their spacing across a reset.
    for (NewFDN16& net : networks) net.reset();
    crossShelf.reset();
}

bool FDNReverbEffectMultiChannel16::isTransparent() {
    return false;
}

float* FDNReverbEffectMultiChannel16::argumentField(int32_t position) {
    float* const fields[kArgumentCount] = {
        &dry, &decayTime, &minDelay, &maxDelay, &tappedInput, &seed, &crossShelfFrequency, &crossShelfGain};
    // Positions follow the script argument order; any position outside 0 to 7 gives null.
    return position >= 0 && position < kArgumentCount ? fields[position] : nullptr;
}

int32_t FDNReverbEffectMultiChannel16::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
