#pragma once

#include "dsp/blocks/ParameterWatch.h"
#include "reverb/cores/DecayingDelayLineSet.h"
#include "reverb/cores/DecayingDelayLineTapper.h"
#include "reverb/cores/ModulatorSet.h"

#include <cstdint>

namespace TESK {

// A mono reverb engine on four channels: a tapped line spreads the input over the channels (1 ms of early
// taps), up to three diffusion stages follow, then up to three feedback loops; each stage is a
// DecayingDelayLineSet, a ModulatorSet and a Householder rotation of the four channels. The output is
// minus half the channels' sum.
//
// params (see kParameterCount): 0..3 modulation depth1, rate1, depth2, rate2 of every modulator (seconds,
// Hz); 4..15 min and max delay of stages 0..5 (seconds; diffusion stage s runs when its max is above 0);
// 16 the decay time of the taps, the diffusion stages and the first loop (which runs when it is above 0);
// 17 and 18 the decay times of stages 4 and 5; 19 and 20 the levels of the second and third loops (each
// runs when its level is above 0; levels are used up to just below 1, reverb::kMaxLineGain). rebuild
// applies params 0..18; 19 and 20 are read on every sample. The owner writes finite values; the stages and
// modulators cap lengths, depths and gains themselves. An output that is not finite (a loop that overflowed)
// resets the engine and comes out as 0.
//
// Memory: every stage ring is reserved for DecayingDelayLineSet::kMaxDelaySeconds and every modulator ring
// for its depth caps by setSampleRate (the constructor included), about 1.9 MiB at 44.1 kHz, so rebuild and
// processing allocate nothing. One owner thread (the audio thread once built); no lock.
template <int32_t Channels> class FDNReverbClass {
public:
    static_assert(Channels == 4, "the Householder rotation works on four channels");
    static constexpr int32_t kParameterCount = 21;
    static constexpr int32_t kWatchedParameters = 19;
    static constexpr int32_t kStages = 6;
    static constexpr int32_t kModulators = 7;

    // Defaults (params 1 and 3 at 1, param 16 at 2, the rest 0), built for 44.1 kHz and silent.
    FDNReverbClass();
    FDNReverbClass(const FDNReverbClass&) = delete;
    FDNReverbClass& operator=(const FDNReverbClass&) = delete;
    virtual ~FDNReverbClass();

    // Silence: loop states, taps, stages and modulators cleared; settings stay.
    virtual void reset();
    // Modulators, taps and stages from params 0..18.
    virtual void rebuild();
    // Everything at the new rate (samples per second, at most kMaxSampleRate; ignored unless above 0),
    // then rebuild and reset. Allocates when the rings grow. The flag is not looked at.
    virtual void setSampleRate(bool recalculate, float rate);

    // One input sample through the network; answers the wet output.
    float processSample(float x);

    ModulatorSet<Channels> modulators[kModulators];
    float loopState1[Channels] = {};
    float loopState2[Channels] = {};
    float loopState3[Channels] = {};
    DecayingDelayLineTapper<Channels> tapper;
    DecayingDelayLineSet<Channels> stages[kStages];
    float params[kParameterCount] = {};
    ParameterWatch parameterWatch;

private:
    // One stage (all-passed or plain), its modulator and a rotation on v.
    void stageStep(int32_t stage, float* v, bool allpassed);
};

extern template class FDNReverbClass<4>;

} // namespace TESK
