#include "dsp/blocks/StereoResampleFilter16X.h"

#include "dsp/blocks/ResampleFilter16X.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace TESK {

namespace {

using Lanes = float __attribute__((vector_size(16)));
using LaneMasks = int32_t __attribute__((vector_size(16)));

constexpr Lanes kNegativeZeros = {-0.0f, -0.0f, -0.0f, -0.0f};
// Phase 0 of an up stage is A (last input + input), phase 1 is 2A input.
constexpr Lanes kUpGains = {kHalfBandA, kHalfBandA, kHalfBandTwoA, kHalfBandTwoA};

Lanes load(const float* from) {
    Lanes v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

void store(float* to, Lanes v) {
    std::memcpy(to, &v, sizeof v);
}

// The two lanes of a pair repeated: {l, r, l, r}. `first` picks lanes 0-1, otherwise lanes 2-3.
template <bool first> Lanes repeatedPair(Lanes v) {
    if constexpr (first) return __builtin_shufflevector(v, v, 0, 1, 0, 1);
    return __builtin_shufflevector(v, v, 2, 3, 2, 3);
}

// One up stage, the same IEEE operations as halfBandUp in each lane: u = {uL, uR, uL, uR} gives
// {pL, pR, qL, qR}, the two output phases in time order.
struct UpStage {
    Lanes lastInput, lastOutput;
    Lanes step(Lanes u) {
        lastOutput = kUpGains * (lastInput + u) - kHalfBandC * lastOutput;
        lastInput = __builtin_shufflevector(u, kNegativeZeros, 0, 1, 6, 7);
        return lastOutput;
    }
};

// One down stage, the same IEEE operations as halfBandDown in each lane: x = {x0L, x0R, x1L, x1R} (x0
// earlier) gives {yL, yR, zL, zR}; y is the kept phase.
struct DownStage {
    Lanes lastInput, lastOutput;
    Lanes step(Lanes x) {
        const Lanes middle = __builtin_shufflevector(lastInput, x, 2, 3, 4, 5);
        lastOutput = kHalfBandD * ((lastInput + 2.0f * middle) + x) - kHalfBandC * lastOutput;
        lastInput = x;
        return lastOutput;
    }
};

// The kept phases of two consecutive down steps as the next stage's input pair.
Lanes keptPair(Lanes earlier, Lanes later) {
    return __builtin_shufflevector(earlier, later, 0, 1, 4, 5);
}

// Clears one channel's lanes (0 left, 1 right) of n stages' state.
void clearChannel(float (*state)[4], int n, int channel) {
    for (int s = 0; s < n; ++s) state[s][channel] = state[s][channel + 2] = 0.0f;
}

} // namespace

void StereoResampleFilter16X::upsample(float left, float right, float* out) {
    const bool leftUsable = std::fabs(left) <= kLargestResampleInput;
    const bool rightUsable = std::fabs(right) <= kLargestResampleInput;
    if (leftUsable && rightUsable) {
        upsampleUsable(left, right, out);
        return;
    }
    // Zero state and zero input give zero outputs and leave the state zero: the cleared one-channel stages,
    // bit for bit.
    for (int channel = 0; channel < 2; ++channel) {
        if (channel == 0 ? leftUsable : rightUsable) continue;
        clearChannel(upOutput, 4, channel);
        for (int s = 0; s < 4; ++s) upInput[s][channel] = 0.0f;
    }
    upsampleUsable(leftUsable ? left : 0.0f, rightUsable ? right : 0.0f, out);
}

void StereoResampleFilter16X::downsample(const float* in, float& left, float& right) {
    // Lanes 0 and 2 hold the left channel, 1 and 3 the right: folded onto lanes 0 and 1, both channels are
    // usable when those two lanes together are all ones.
    auto usable = LaneMasks{} - 1;
    for (int k = 0; k < 8; ++k) {
        const Lanes x = load(in + 4 * k);
        usable &= (x <= kLargestResampleInput) & (x >= -kLargestResampleInput);
    }
    const auto byChannel = usable & __builtin_shufflevector(usable, usable, 2, 3, 0, 1);
    using TwoLanes = int64_t __attribute__((vector_size(16)));
    if (__builtin_bit_cast(TwoLanes, byChannel)[0] == -1) {
        downsampleUsable(in, left, right);
        return;
    }
    float cleared[kValues];
    std::memcpy(cleared, in, sizeof cleared);
    for (int channel = 0; channel < 2; ++channel) {
        if (byChannel[channel] != 0) continue;
        clearChannel(downInput, 4, channel);
        clearChannel(downOutput, 4, channel);
        for (int k = channel; k < kValues; k += 2) cleared[k] = 0.0f;
    }
    downsampleUsable(cleared, left, right);
}

void StereoResampleFilter16X::upsampleUsable(float left, float right, float* out) {
    UpStage stages[4];
    for (int s = 0; s < 4; ++s) stages[s] = {load(upInput[s]), load(upOutput[s])};

    const Lanes first = stages[0].step(Lanes{left, right, left, right});
    Lanes second[2], third[4];
    second[0] = stages[1].step(repeatedPair<true>(first));
    second[1] = stages[1].step(repeatedPair<false>(first));
    for (int k = 0; k < 2; ++k) {
        third[2 * k] = stages[2].step(repeatedPair<true>(second[k]));
        third[2 * k + 1] = stages[2].step(repeatedPair<false>(second[k]));
    }
    for (int k = 0; k < 4; ++k) {
        store(out + 8 * k, stages[3].step(repeatedPair<true>(third[k])));
        store(out + 8 * k + 4, stages[3].step(repeatedPair<false>(third[k])));
    }

    for (int s = 0; s < 4; ++s) {
        store(upInput[s], stages[s].lastInput);
        store(upOutput[s], stages[s].lastOutput);
    }
}

void StereoResampleFilter16X::downsampleUsable(const float* in, float& left, float& right) {
    DownStage stages[4];
    for (int s = 0; s < 4; ++s) stages[s] = {load(downInput[s]), load(downOutput[s])};

    Lanes halved[8];
    for (int k = 0; k < 8; ++k) halved[k] = stages[0].step(load(in + 4 * k));
    for (int k = 0; k < 4; ++k) halved[k] = stages[1].step(keptPair(halved[2 * k], halved[2 * k + 1]));
    for (int k = 0; k < 2; ++k) halved[k] = stages[2].step(keptPair(halved[2 * k], halved[2 * k + 1]));
    const Lanes y = stages[3].step(keptPair(halved[0], halved[1]));
    left = y[0];
    right = y[1];

    for (int s = 0; s < 4; ++s) {
        store(downInput[s], stages[s].lastInput);
        store(downOutput[s], stages[s].lastOutput);
    }
}

void StereoResampleFilter16X::reset() {
    for (int s = 0; s < 4; ++s) {
        for (int lane = 0; lane < 4; ++lane) {
            upInput[s][lane] = lane < 2 ? 0.0f : -0.0f;
            upOutput[s][lane] = downInput[s][lane] = downOutput[s][lane] = 0.0f;
        }
    }
}

} // namespace TESK
