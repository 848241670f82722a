/*
 * Turns the eight filter keywords into one shared stereo biquad effect: each subclass passes a
 * response type, an argument set and a default frequency, and answers its own transparency test.
 * Per sample the fields are copied into the filter only when one differs, and the filter designs
 * and glides later. Construction, applyInitialValues, setSampleRate and reset call checkSettings
 * with design and then clear the memories. Every output passes through processGuarded, which turns
 * a non-finite sample into 0 and empties the memories.
 */
#include "dsp/effects/FilterEffect.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace TESK {

namespace {

// Samples between the filter's retargets, and so the length of every coefficient glide.
constexpr int32_t kRetargetInterval = 32;

// The argument count for each binding, matching the positions argumentField serves; 0 only for a
// value outside the enumeration.
int32_t countOf(FilterEffect::Arguments arguments) {
    switch (arguments) {
        case FilterEffect::Arguments::frequency:
            return 1;
        case FilterEffect::Arguments::frequencyGain:
        case FilterEffect::Arguments::frequencyQ:
            return 2;
        case FilterEffect::Arguments::frequencyGainQ:
            return 3;
    }
    return 0;
}

} // namespace

FilterEffect::FilterEffect(const char* name, int32_t type, Arguments boundArguments, float defaultFrequency)
    : EffectBase(name), frequency(defaultFrequency), responseType(type), arguments(boundArguments) {
    // Always the response of the type, never a fall-back to pass-through: the effect decides about
    // transparency itself.
    filter.keepActive = true;
    checkSettings(true);
    filter.redesignOnRetarget = true;
    filter.fixedRetargetInterval = kRetargetInterval;
    // Ready to process from the design above; the engine's setSampleRate does this again anyway.
    filter.reset();
}

void FilterEffect::applyInitialValues() {
    checkSettings(true);
    filter.reset();
}

void FilterEffect::checkSettings(bool design) {
    // A field outside the binding is replaced by a neutral value, so it never triggers a redesign:
    // a FilterBandPass2 whose gain field holds 6 still gives the filter 0 dB.
    const bool hasGain = arguments == Arguments::frequencyGain || arguments == Arguments::frequencyGainQ;
    const bool hasQ = arguments == Arguments::frequencyGainQ || arguments == Arguments::frequencyQ;
    const float wantedGain = hasGain ? gain : 0.0f;
    const float wantedQ = hasQ ? q : 1.0f;
    const float rate = static_cast<float>(sampleRate);
    // Exact float comparisons: a NaN field never equals the filter's copy, so it is written again
    // at every call.
    if (filter.type == responseType && filter.gainDb == wantedGain && filter.frequency == frequency &&
        filter.q == wantedQ && filter.sampleRate == rate) {
        return;
    }
    filter.type = responseType;
    filter.gainDb = wantedGain;
    filter.frequency = frequency;
    filter.q = wantedQ;
    // Without design the filter's rate stays: it redesigns from these fields at its next retarget.
    if (design) filter.calculateCoefficients(false, static_cast<double>(sampleRate));
}

void FilterEffect::setSampleRate(float rate) {
    // The base truncates first, so the design runs at the stored integer rate (44100.9 designs at
    // 44100).
    EffectBase::setSampleRate(rate);
    checkSettings(true);
    filter.reset();
}

void FilterEffect::reset() {
    checkSettings(true);
    filter.reset();
}

void FilterEffect::processGuarded(float* outL, float* outR, float inL, float inR) {
    float left, right;
    filter.processStereoSample(&left, &right, inL, inR);
    // A NaN or infinity left in a recursive memory would feed into every later output, so both
    // channels' memories are emptied and the sample is output as 0.
    if (!std::isfinite(left) || !std::isfinite(right)) {
        std::fill(std::begin(filter.memoryL), std::end(filter.memoryL), 0.0f);
        std::fill(std::begin(filter.memoryR), std::end(filter.memoryR), 0.0f);
        left = right = 0.0f;
    }
    *outL = left;
    *outR = right;
}

void FilterEffect::processSample(float* outL, float* outR, float inL, float inR) {
    // Without design, the per-sample path computes no coefficients; the filter takes up the change
    // at its own next retarget.
    checkSettings(false);
    processGuarded(outL, outR, inL, inR);
}

void FilterEffect::processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) {
    processStereoBlock(inL, inR, outL, outR, n);
}

void FilterEffect::processStereoBlock(const float* inL, const float* inR, float* outL, float* outR,
                                      unsigned n) {
    // Checked once: a field written during the block takes effect at the next block or sample
    // call.
    checkSettings(false);
    for (unsigned i = 0; i < n; ++i) processGuarded(outL + i, outR + i, inL[i], inR[i]);
}

float* FilterEffect::argumentField(int32_t position) {
    // Positions follow the argument order of each binding; a position beyond it, negative
    // included, answers null.
    switch (arguments) {
        case Arguments::frequency:
            return position == 0 ? &frequency : nullptr;
        case Arguments::frequencyGain:
            return position == 0 ? &frequency : position == 1 ? &gain : nullptr;
        case Arguments::frequencyGainQ:
            return position == 0 ? &frequency : position == 1 ? &gain : position == 2 ? &q : nullptr;
        case Arguments::frequencyQ:
            return position == 0 ? &frequency : position == 1 ? &q : nullptr;
    }
    return nullptr;
}

int32_t FilterEffect::argumentCount() const {
    return countOf(arguments);
}

// --- The eight effects ---

FilterLP1::FilterLP1() : FilterEffect("FilterLP1", 13, Arguments::frequency, 22000.0f) {}
FilterLP1::FilterLP1(float initialFrequency) : FilterLP1() {
    // The delegated constructor designed at the default frequency; this designs again with the
    // script's value and clears the memories.
    frequency = initialFrequency;
    applyInitialValues();
}
bool FilterLP1::isTransparent() {
    // The default 22000 Hz makes a newly built FilterLP1 transparent. A NaN frequency fails every
    // test in these classes, so the effect keeps running on its last valid design.
    return frequency > 20000.0f;
}

FilterLP2::FilterLP2() : FilterEffect("FilterLP2", 1, Arguments::frequency, 22000.0f) {}
FilterLP2::FilterLP2(float initialFrequency) : FilterLP2() {
    frequency = initialFrequency;
    applyInitialValues();
}
bool FilterLP2::isTransparent() {
    return frequency > 20000.0f;
}

// The high-passes share the low-passes' default; the script's binding replaces it before the first sample.
FilterHP1::FilterHP1() : FilterEffect("FilterHP1", 14, Arguments::frequency, 22000.0f) {}
FilterHP1::FilterHP1(float initialFrequency) : FilterHP1() {
    frequency = initialFrequency;
    applyInitialValues();
}
bool FilterHP1::isTransparent() {
    // Strictly below 20 Hz; exactly 20 still filters. With the 22000 Hz default a default-built
    // high-pass is not transparent.
    return frequency < 20.0f;
}

FilterHP2::FilterHP2() : FilterEffect("FilterHP2", 2, Arguments::frequency, 22000.0f) {}
FilterHP2::FilterHP2(float initialFrequency) : FilterHP2() {
    frequency = initialFrequency;
    applyInitialValues();
}
bool FilterHP2::isTransparent() {
    return frequency < 20.0f;
}

FilterLS2::FilterLS2() : FilterEffect("FilterLS2", 8, Arguments::frequencyGain, 8000.0f) {}
FilterLS2::FilterLS2(float initialFrequency, float initialGain) : FilterLS2() {
    frequency = initialFrequency;
    gain = initialGain;
    applyInitialValues();
}
bool FilterLS2::isTransparent() {
    // Either condition alone suffices, since at 0 dB the shelf is flat at any frequency. A NaN
    // gain is not 0, so it keeps the effect running.
    return gain == 0.0f || frequency < 20.0f;
}

FilterHS2::FilterHS2() : FilterEffect("FilterHS2", 9, Arguments::frequencyGain, 8000.0f) {}
FilterHS2::FilterHS2(float initialFrequency, float initialGain) : FilterHS2() {
    frequency = initialFrequency;
    gain = initialGain;
    applyInitialValues();
}
bool FilterHS2::isTransparent() {
    return gain == 0.0f || frequency > 20000.0f;
}

FilterPeakingBand2::FilterPeakingBand2()
    : FilterEffect("FilterPeakingBand2", 7, Arguments::frequencyGainQ, 8000.0f) {}
FilterPeakingBand2::FilterPeakingBand2(float initialFrequency, float initialGain, float initialQ)
    : FilterPeakingBand2() {
    frequency = initialFrequency;
    gain = initialGain;
    q = initialQ;
    applyInitialValues();
}
bool FilterPeakingBand2::isTransparent() {
    // Example: 3 dB at 25000 Hz is transparent, 0 dB at 1000 Hz too, and 3 dB at 1000 Hz runs the
    // filter.
    return gain == 0.0f || frequency < 20.0f || frequency > 20000.0f;
}

FilterBandPass2::FilterBandPass2() : FilterEffect("FilterBandPass2", 5, Arguments::frequencyQ, 8000.0f) {}
FilterBandPass2::FilterBandPass2(float initialFrequency, float initialQ) : FilterBandPass2() {
    frequency = initialFrequency;
    q = initialQ;
    applyInitialValues();
}
bool FilterBandPass2::isTransparent() {
    // q is not consulted, so a band-pass between 20 and 20000 Hz always runs.
    return frequency < 20.0f || frequency > 20000.0f;
}

} // namespace TESK
