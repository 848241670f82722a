#pragma once

#include "reverb/cores/DecayingDelayLineSet.h"
#include "reverb/effects/FDNSuperReverbClassParent.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TESK {

// The cascaded network of N four-line groups per stage: the input, (left, right, left, right) in every group,
// passes the extra stages (feed-forward, each group through its own DecayingDelayLineSet and a Householder
// mix; every stage but the first adds its output tap), is added to the feedback, and passes the fixed stage
// (N sets, Householder mix, output tap). The fixed stage's groups return to it one group later each sample
// (group k is fed by group k - 1, group 0 by group N - 1). Output tap of a group: left 0.5 (w0 - w1 + w2 -
// w3), right 0.5 (w1 - w0 + w2 - w3).
//
// Delay times are drawn from a 32-bit generator (x = x * 214013 + 2531011, r = ((x >> 16) & 0x7FFF) / 32767)
// seeded with the truncated seed at each rebuild: d = r * delaySpread + baseDelay, four per set, fixed stage
// first, then each extra stage, whose delays are shifted down by (about) their smallest. Same parameters,
// same network. A rebuild keeps the fixed stage's contents and starts every extra stage from silence.
//
// Caps: at most kMaxExtraStages extra stages (an infinite count builds that many, one that is not a number
// none); lines at most DecayingDelayLineSet::kMaxDelaySeconds, gains below 1 (see DecayingDelayLineSet);
// rates up to DecayingDelayLineSet::kMaxSampleRate.
//
// Memory: every ring is reserved for the longest line (N * 256 KiB per stage at 44.1 and 48 kHz): the fixed
// stage's up front, an extra stage's the first time the count asks for it. Stages the count no longer asks
// for are kept for later, so a rebuild allocates only when the count exceeds any it had before, at most
// kMaxExtraStages stages. A rebuild restarts the extra stages from silence without zeroing their rings
// (DecayingDelayLineSet::restartFromSilence). Audio thread for processing and rebuilds; no lock, no log.
template <int32_t N> class FDNSuperReverbClass : public FDNSuperReverbClassParent {
public:
    static_assert(N >= 1 && N <= 16, "1 to 16 groups per stage");
    static constexpr int32_t kMaxExtraStages = 8;
    using Set = DecayingDelayLineSet<4>;

    // Built for 44.1 kHz with the parent's defaults, and silent.
    FDNSuperReverbClass();
    ~FDNSuperReverbClass() override;

    // Both outputs overwritten with the wet signal.
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // processSample on each of n samples; the outputs may be the inputs.
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) override;
    // Silence: every line, all-pass memory, feedback and work value zeroed. Delay times stay.
    void reset() override;
    void rebuildNetwork() override;
    void setSampleRateAndRebuild(float rate) override;
    int32_t groupCount() const override;
    int32_t extraStagesInUse() const override;

    float feedback[N][4] = {};
    float work[N][4] = {};
    Set fixedStage[N];
    // The network's extra stages in order, each an array of N sets.
    std::vector<std::unique_ptr<Set[]>> extraStages;

private:
    void step(float* outL, float* outR, float inL, float inR);
    // An extra stage for the next rebuild: a kept one or a new one at the current rate (null when memory ran
    // out).
    std::unique_ptr<Set[]> takeStage();

    // Stages built before and not in the network now, for later rebuilds.
    std::vector<std::unique_ptr<Set[]>> spareStages;
    float rate = 44100.0f;
};

} // namespace TESK
