#pragma once

#include "dsp/effects/EffectBase.h"
#include "reverb/effects/FDNReverbClass.h"

#include <cstdint>

namespace TESK {

// Stereo reverb of two mono engines (FDNReverbClass<4>), one per channel, with the same settings, plus the
// dry input. The engines differ only by their input and by their modulators' random draws.
//
// Script line "ReverbEffect4" with 22 arguments, in this order: dry; the decay times params[16], [17],
// [18] (seconds to fall 60 dB: taps, diffusion and first loop; stage 4; stage 5); the shortest and longest
// delays of stages 0 to 5, params[4] .. params[15] (seconds); modulation depth1, rate1, depth2, rate2,
// params[0] .. params[3] (seconds, Hz); the levels of the second and third loops, params[19] and [20].
//
// Every 1024 samples from the first, params are handed to both engines (left first); an engine rebuilds
// when one of params[0..18] changed. params[19] and [20] take effect at the hand-over without a rebuild;
// dry acts at once. The engines follow the host rate. A value that is not finite keeps the last good one;
// input that is not finite enters as silence; the loop levels are used up to just below 1 and an engine
// whose loop overflows starts again from silence (FDNReverbClass), so the wet signal is always finite. The
// input reaches the engines as the host gave it: no sample is ever replaced (a periodic full-scale 4.0
// kick, once every 176400 samples, would click in every tail and in the dry path). Never transparent.
//
// Audio thread for processing; no allocation, lock or log (memory is sized up front by the engines, about
// 3.9 MiB for both at 44.1 kHz, 7.8 MiB at 96 kHz; setSampleRate re-sizes it on a new rate).
class ReverbEffect4 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 22;
    static constexpr int32_t kParameterCount = FDNReverbClass<4>::kParameterCount;

    ReverbEffect4();
    ~ReverbEffect4() override;

    // The host rate, passed on to both engines when it changed (which rebuilds and clears them).
    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    void reset() override;
    bool isTransparent() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    FDNReverbClass<4> left;
    FDNReverbClass<4> right;
    int32_t sampleCounter = 0;
    float dry = 1.0f;
    float params[kParameterCount] = {}; // the engines' params as the script binds them

private:
    // The last good value of each param, and of dry.
    float good[kParameterCount] = {};
    float goodDry = 1.0f;
};

} // namespace TESK
