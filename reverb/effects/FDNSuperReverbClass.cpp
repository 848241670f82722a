/*
 * Implements the cascaded four-line network for N groups, compiled here for every N from 1 to 16.
 * rebuildNetwork draws all delays from one generator seeded by seed: the fixed stage first, then
 * extra stages, which takeStage supplies from the spares or from a new allocation after the old
 * extra stages have been returned. step sends each sample through the extra stages, then through
 * the fixed stage with the previous sample's rotated feedback added, summing output taps along the
 * way. The work and feedback arrays carry state between steps, and reset zeroes them together with
 * every line in use.
 */
#include "reverb/effects/FDNSuperReverbClass.h"

#include "reverb/cores/HouseholderRotate4.h"
#include "reverb/cores/ReverbGuards.h"

#include <algorithm>
#include <new>

namespace TESK {

namespace {

// The generator of the delay times: r from the state before the step, in double and then float.
float drawUnit(uint32_t& x) {
    // r comes from the state before the update. From x = 0 the first r is 0 and x becomes 2531011;
    // r is always within 0 to 1, so every draw lies within baseDelay to baseDelay + delaySpread.
    const auto r = static_cast<float>(static_cast<double>((x >> 16) & 0x7FFFu) / 32767.0);
    x = x * 214013u + 2531011u;
    return r;
}

void mix(float* w) {
    // Subtracts half the sum of the four values from each one, a length-keeping reflection: (1, 0,
    // 0, 0) becomes (0.5, -0.5, -0.5, -0.5).
    const float s = 0.5f * (w[0] + w[1] + w[2] + w[3]);
    for (int32_t j = 0; j < 4; ++j) w[j] -= s;
}

void addTap(const float* w, float& left, float& right) {
    // For w = (1, 0, 0, 0) the left output gains 0.5 and the right gains -0.5.
    left += 0.5f * (w[0] - w[1] + w[2] - w[3]);
    right += 0.5f * (w[1] - w[0] + w[2] - w[3]);
}

} // namespace

template <int32_t N> FDNSuperReverbClass<N>::FDNSuperReverbClass() {
    // The extra and spare stages together never exceed kMaxExtraStages, so these reserves keep
    // later rebuilds from reallocating either vector.
    extraStages.reserve(kMaxExtraStages);
    spareStages.reserve(kMaxExtraStages);
    for (Set& set : fixedStage) set.reserveMemory(Set::kMaxDelaySeconds);
    setSampleRateAndRebuild(44100.0f);
}

template <int32_t N> FDNSuperReverbClass<N>::~FDNSuperReverbClass() = default;

template <int32_t N> int32_t FDNSuperReverbClass<N>::groupCount() const {
    return N;
}

template <int32_t N> int32_t FDNSuperReverbClass<N>::extraStagesInUse() const {
    return static_cast<int32_t>(extraStages.size());
}

template <int32_t N> void FDNSuperReverbClass<N>::setSampleRateAndRebuild(float newRate) {
    // A rate that is zero, negative or NaN leaves the rate, stages and contents as they were.
    if (!(newRate > 0.0f)) return;
    rate = std::min(newRate, Set::kMaxSampleRate);
    EffectBase::setSampleRate(rate);
    for (int32_t i = 0; i < N; ++i) {
        fixedStage[i].setSampleRate(rate);
        for (auto& stage : extraStages) stage[i].setSampleRate(rate);
        // Spares get the rate too, so a stage taken later matches the rest of the network.
        for (auto& stage : spareStages) stage[i].setSampleRate(rate);
    }
    rebuildNetwork();
    // Runs after the rebuild, so the fixed stage's kept contents are cleared as well.
    reset();
}

template <int32_t N>
std::unique_ptr<typename FDNSuperReverbClass<N>::Set[]> FDNSuperReverbClass<N>::takeStage() {
    if (!spareStages.empty()) {
        std::unique_ptr<Set[]> stage = std::move(spareStages.back());
        spareStages.pop_back();
        return stage;
    }
    // nothrow: on failure the caller receives null instead of an exception.
    std::unique_ptr<Set[]> stage(new (std::nothrow) Set[N]);
    if (stage) {
        // Rings for the longest line at once, so that no later rebuild of this stage allocates.
        for (int32_t j = 0; j < N; ++j) {
            stage[j].setSampleRate(rate);
            stage[j].reserveMemory(Set::kMaxDelaySeconds);
        }
    }
    return stage;
}

template <int32_t N> void FDNSuperReverbClass<N>::rebuildNetwork() {
    uint32_t x = 0;
    reverb::wrapToState(seed, x);
    // With baseDelay 0.03 and delaySpread 0.09, a draw of r = 0.5 gives 0.075 s.
    auto draw = [&] { return drawUnit(x) * delaySpread + baseDelay; };
    for (Set& set : fixedStage) {
        set.decayTime = decayTime;
        for (float& d : set.fixedDelay) d = draw();
        set.setDelays();
    }

    // Stages go back to the spares in reverse, so the next rebuild takes them in their old order.
    while (!extraStages.empty()) {
        spareStages.push_back(std::move(extraStages.back()));
        extraStages.pop_back();
    }
    // A fraction rounds up; infinity stops at the cap, NaN builds nothing.
    if (extraStageCount > 0.0f) {
        int32_t k = 0;
        // Once the count is above 0, at least one stage is built: a count of 0.2 builds one, and
        // 2.5 builds stages until k reaches 3.
        do {
            std::unique_ptr<Set[]> stage = takeStage();
            // Memory ran out: the network keeps the stages built so far and stops adding more.
            if (!stage) break;
            float m = 100000.0f;
            for (int32_t j = 0; j < N; ++j) {
                stage[j].decayTime = decayTime;
                for (float& d : stage[j].fixedDelay) {
                    d = draw();
                    // m becomes the lower of m + 0.00001 and the new draw. Draws of 0.05, 0.04 and
                    // 0.06 leave m at 0.05, then 0.04, then 0.04001.
                    m = m + 0.00001f < d ? m + 0.00001f : d;
                }
            }
            for (int32_t j = 0; j < N; ++j) {
                // Every line of the stage is shortened by the same m, then the lengths are applied
                // and the stage is restarted from silence, whatever it held as a spare.
                for (float& d : stage[j].fixedDelay) d -= m;
                stage[j].setDelays();
                stage[j].restartFromSilence();
            }
            extraStages.push_back(std::move(stage));
            ++k;
        } while (k < kMaxExtraStages && static_cast<float>(k) < extraStageCount);
    }
    // Leaves the generator's state after the final draw in randomSeed.
    randomSeed = static_cast<int32_t>(x);
}

template <int32_t N> void FDNSuperReverbClass<N>::reset() {
    for (int32_t i = 0; i < N; ++i) {
        // Spares are not cleared here; rebuildNetwork restarts a spare from silence when it takes
        // one.
        fixedStage[i].clear();
        for (auto& stage : extraStages) stage[i].clear();
    }
    // The N rows of four are contiguous, so one fill covers all 4 N values.
    std::fill(&feedback[0][0], &feedback[0][0] + 4 * N, 0.0f);
    std::fill(&work[0][0], &work[0][0] + 4 * N, 0.0f);
}

template <int32_t N> void FDNSuperReverbClass<N>::step(float* outL, float* outR, float inL, float inR) {
    float left = 0.0f;
    float right = 0.0f;
    for (auto& w : work) {
        w[0] = inL;
        w[1] = inR;
        w[2] = inL;
        w[3] = inR;
    }
    for (size_t s = 0; s < extraStages.size(); ++s) {
        Set* sets = extraStages[s].get();
        for (int32_t i = 0; i < N; ++i) {
            sets[i].process(work[i]);
            mix(work[i]);
        }
        if (s > 0)
            for (const auto& w : work) addTap(w, left, right);
    }
    for (int32_t i = 0; i < N; ++i) {
        // Adds the fixed stage's output from the previous sample, rotated by one group.
        for (int32_t j = 0; j < 4; ++j) work[i][j] += feedback[i][j];
        fixedStage[i].process(work[i]);
        mix(work[i]);
    }
    for (const auto& w : work) addTap(w, left, right);
    // Each group feeds the next: with N = 3, feedback[0] gets work[2], feedback[1] gets work[0]
    // and feedback[2] gets work[1]. With N = 1, the group feeds itself.
    for (int32_t k = 0; k < N; ++k) std::copy(work[(k + N - 1) % N], work[(k + N - 1) % N] + 4, feedback[k]);
    *outL = left;
    *outR = right;
}

template <int32_t N>
void FDNSuperReverbClass<N>::processSample(float* outL, float* outR, float inL, float inR) {
    step(outL, outR, inL, inR);
}

template <int32_t N>
void FDNSuperReverbClass<N>::processBlock(const float* inL, const float* inR, float* outL, float* outR,
                                          unsigned n) {
    // step takes each input sample by value before writing that sample's output, which is why the
    // outputs may alias the inputs.
    for (unsigned j = 0; j < n; ++j) step(&outL[j], &outR[j], inL[j], inR[j]);
}

// Explicit instantiations emit the members defined here for each supported N; any other N fails
// the class's static_assert.
template class FDNSuperReverbClass<1>;
template class FDNSuperReverbClass<2>;
template class FDNSuperReverbClass<3>;
template class FDNSuperReverbClass<4>;
template class FDNSuperReverbClass<5>;
template class FDNSuperReverbClass<6>;
template class FDNSuperReverbClass<7>;
template class FDNSuperReverbClass<8>;
template class FDNSuperReverbClass<9>;
template class FDNSuperReverbClass<10>;
template class FDNSuperReverbClass<11>;
template class FDNSuperReverbClass<12>;
template class FDNSuperReverbClass<13>;
template class FDNSuperReverbClass<14>;
template class FDNSuperReverbClass<15>;
template class FDNSuperReverbClass<16>;

} // namespace TESK
