/*
 * Wraps two FDNReverbClass<4> engines as one stereo effect. The script writes into params and dry
 * through argumentField, and processSample copies params into both engines once per 1024 samples,
 * rebuilding whichever engine's parameterWatch reports a change. A value that is not finite falls
 * back to the matching entry in good, and each output is that channel's cleaned input times dry
 * plus its engine's wet sample.
 */
#include "reverb/effects/ReverbEffect4.h"

#include "dsp/blocks/FiniteOrZero.h"
#include "reverb/cores/ReverbGuards.h"

#include <algorithm>

namespace TESK {

namespace {

// The hand-over runs when the counter's low ten bits are 0: once per 1024 samples.
constexpr int32_t kHandOverMask = 1023;

// The param each script argument after dry is bound to.
constexpr int32_t kArgumentParams[ReverbEffect4::kArgumentCount - 1] = {
    16, 17, 18, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 19, 20};

} // namespace

ReverbEffect4::ReverbEffect4() : EffectBase("ReverbEffect4") {
    // params starts from the engine's own defaults, so an argument the script never binds keeps
    // the engine's value; good copies the same values, so a non-finite first hand-over falls back
    // to them.
    std::copy(std::begin(left.params), std::end(left.params), params);
    std::copy(std::begin(params), std::end(params), good);
}

ReverbEffect4::~ReverbEffect4() = default;

void ReverbEffect4::setSampleRate(float rate) {
    const int32_t before = sampleRate;
    EffectBase::setSampleRate(rate);
    if (sampleRate == before) return;
    left.setSampleRate(true, static_cast<float>(sampleRate));
    right.setSampleRate(true, static_cast<float>(sampleRate));
}

void ReverbEffect4::processSample(float* outL, float* outR, float inL, float inR) {
    const int32_t c = sampleCounter;
    // The increment goes through uint32_t, so stepping past INT32_MAX wraps to INT32_MIN instead
    // of being signed overflow; the low ten bits keep cycling 0..1023.
    sampleCounter = static_cast<int32_t>(static_cast<uint32_t>(c) + 1u);
    if ((c & kHandOverMask) == 0) {
        for (int32_t k = 0; k < kParameterCount; ++k) left.params[k] = reverb::keepFinite(params[k], good[k]);
        // right is copied from left, so both engines get identical values in the same hand-over.
        std::copy(std::begin(left.params), std::end(left.params), right.params);
        if (watchParametersChanged(left.parameterWatch)) left.rebuild();
        if (watchParametersChanged(right.parameterWatch)) right.rebuild();
    }
    const float dryGain = reverb::keepFinite(dry, goodDry);
    const float l = finiteOrZero(inL);
    const float r = finiteOrZero(inR);
    *outL = l * dryGain + left.processSample(l);
    *outR = r * dryGain + right.processSample(r);
}

void ReverbEffect4::reset() {
    left.reset();
    right.reset();
}

bool ReverbEffect4::isTransparent() {
    return false;
}

float* ReverbEffect4::argumentField(int32_t position) {
    if (position == 0) return &dry;
    if (position < 1 || position >= kArgumentCount) return nullptr;
    return &params[kArgumentParams[position - 1]];
}

int32_t ReverbEffect4::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
