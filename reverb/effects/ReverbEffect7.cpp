/*
 * Runs one stereo FDNSuperReverbClass engine, sized 1 to 16 through a table of factory functions,
 * and feeds it the fields the script binds. processSample and processBlock share sampleCounter, so
 * the hand-over to the engine falls on the same sample positions whichever path runs. handOver
 * screens the float fields against the good array, and the engine's parameterWatch decides whether
 * the network is rebuilt. The dry signal is added after the engine, from the cleaned input.
 */
#include "reverb/effects/ReverbEffect7.h"

#include "dsp/blocks/FiniteOrZero.h"
#include "reverb/cores/ReverbGuards.h"
#include "reverb/effects/FDNSuperReverbClass.h"

#include <algorithm>
#include <array>
#include <utility>

namespace TESK {

namespace {

// The hand-over runs when the counter's low ten bits are 0: once per 1024 samples.
constexpr int32_t kHandOverMask = 1023;
// Samples the block form runs through the engine at a time.
constexpr int32_t kChunk = 64;

template <int32_t N> FDNSuperReverbClassParent* newEngine() {
    return new FDNSuperReverbClass<N>();
}

// Expands 0..15 into pointers to newEngine<1> .. newEngine<16>, turning the template size into a
// runtime table lookup without a switch.
template <int32_t... Ns> constexpr auto engineFactories(std::integer_sequence<int32_t, Ns...>) {
    return std::array<FDNSuperReverbClassParent* (*)(), sizeof...(Ns)>{&newEngine<Ns + 1>...};
}

// The engine for size n is kEngineFactories[n - 1].
constexpr auto kEngineFactories = engineFactories(std::make_integer_sequence<int32_t, 16>());

} // namespace

ReverbEffect7::ReverbEffect7(int32_t size) : EffectBase("ReverbEffect7") {
    // An out-of-range size falls back to kDefaultSize instead of indexing past the 16 factories;
    // for example, size 0 or 17 builds FDNSuperReverbClass<4>.
    if (size < 1 || size > 16) size = kDefaultSize;
    engine.reset(kEngineFactories[static_cast<size_t>(size - 1)]());
    good[0] = decayTime;
    good[1] = baseDelay;
    good[2] = delaySpread;
    good[3] = seed;
}

ReverbEffect7::~ReverbEffect7() = default;

void ReverbEffect7::setSampleRate(float rate) {
    const int32_t before = sampleRate;
    EffectBase::setSampleRate(rate);
    if (sampleRate != before) engine->setSampleRateAndRebuild(static_cast<float>(sampleRate));
}

void ReverbEffect7::handOver() {
    engine->decayTime = reverb::keepFinite(decayTime, good[0]);
    engine->baseDelay = reverb::keepFinite(baseDelay, good[1]);
    engine->delaySpread = reverb::keepFinite(delaySpread, good[2]);
    // extraStageCount is handed over as given, with no keepFinite guard and no entry in good.
    engine->extraStageCount = extraStageCount;
    engine->seed = reverb::keepFinite(seed, good[3]);
    if (watchParametersChanged(engine->parameterWatch)) engine->rebuildNetwork();
}

void ReverbEffect7::processSample(float* outL, float* outR, float inL, float inR) {
    const int32_t c = sampleCounter;
    sampleCounter = static_cast<int32_t>(static_cast<uint32_t>(c) + 1u);
    if ((c & kHandOverMask) == 0) handOver();
    const float l = finiteOrZero(inL);
    const float r = finiteOrZero(inR);
    engine->processSample(outL, outR, l, r);
    const float dryGain = reverb::keepFinite(dry, goodDry);
    *outL += l * dryGain;
    *outR += r * dryGain;
}

void ReverbEffect7::processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) {
    float l[kChunk], r[kChunk], wetL[kChunk], wetR[kChunk];
    unsigned i = 0;
    while (i < n) {
        // A hand-over sample goes through processSample, which does the hand-over and advances the
        // counter by one. This keeps block output identical to per-sample output.
        if ((sampleCounter & kHandOverMask) == 0) {
            processSample(&outL[i], &outR[i], inL[i], inR[i]);
            ++i;
            continue;
        }
        // A run never crosses the next hand-over.
        const int32_t untilHandOver = kHandOverMask + 1 - (sampleCounter & kHandOverMask);
        // The run is the smallest of the chunk size, the samples left before the next hand-over,
        // and the samples left in the block. For example, with the counter at 1000 and 500 samples
        // left: min(64, 1024 - 1000, 500) = 24.
        const int32_t run = std::min({kChunk, untilHandOver, static_cast<int32_t>(n - i)});
        for (int32_t j = 0; j < run; ++j) {
            l[j] = finiteOrZero(inL[i + static_cast<unsigned>(j)]);
            r[j] = finiteOrZero(inR[i + static_cast<unsigned>(j)]);
        }
        engine->processBlock(l, r, wetL, wetR, static_cast<unsigned>(run));
        const float dryGain = reverb::keepFinite(dry, goodDry);
        for (int32_t j = 0; j < run; ++j) {
            outL[i + static_cast<unsigned>(j)] = wetL[j] + l[j] * dryGain;
            outR[i + static_cast<unsigned>(j)] = wetR[j] + r[j] * dryGain;
        }
        // Same unsigned wrap as processSample, but advanced by the whole run at once.
        sampleCounter =
            static_cast<int32_t>(static_cast<uint32_t>(sampleCounter) + static_cast<uint32_t>(run));
        i += static_cast<unsigned>(run);
    }
}

void ReverbEffect7::reset() {
    engine->reset();
}

bool ReverbEffect7::isTransparent() {
    return false;
}

float* ReverbEffect7::argumentField(int32_t position) {
    float* const fields[] = {&dry, &decayTime, &baseDelay, &delaySpread, &extraStageCount, &seed};
    // The size argument is never bound, so only positions 0 to 5 map to fields and anything else
    // answers nullptr.
    return position >= 0 && position < kArgumentCount - 1 ? fields[position] : nullptr;
}

int32_t ReverbEffect7::argumentCount() const {
    return kArgumentCount - 1;
}

} // namespace TESK
