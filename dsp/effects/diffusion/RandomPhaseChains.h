#pragma once

#include "dsp/blocks/Allpass.h"
#include "dsp/effects/diffusion/RandomPhaseRamps.h"
#include "dsp/effects/diffusion/RandomPhaseStages.h"

#include <cstdint>

// The two chains of three stages of the three-stage random-phase diffusers: the left input through stages
// 2, 1, 0, the right through 5, 4, 3, stage i on modulation value i. stereoSpread decides how far the
// right chain follows its own values rather than the left chain's. Audio thread; no allocation.
namespace TESK::diffusion {

// Delay in samples of its own line of a stage on modulation value `value` at the ramps' current base and
// depth.
inline float stageDelaySamples(const Allpass& stage, const RandomPhaseRamps& ramps, float value) {
    return (value * ramps.depth.value + ramps.base.value) * stage.line.sampleRate;
}

// Damped stages on every sample's gliding values. The right values blend as (1 - s) left + s right with s
// = stereoSpread clamped into [0, 1] (NaN: 0, the left values).
inline void dampedChains(Allpass* stages, const RandomPhaseRamps& ramps, float stereoSpread, float& left,
                         float& right) {
    const float s = clampUnit(stereoSpread);
    for (int i = 2; i >= 0; --i) {
        left = dampedStage(stages[i], left, stageDelaySamples(stages[i], ramps, ramps.modulation[i].value));
    }
    for (int i = 2; i >= 0; --i) {
        const float value = (1.0f - s) * ramps.modulation[i].value + s * ramps.modulation[i + 3].value;
        right = dampedStage(stages[i + 3], right, stageDelaySamples(stages[i + 3], ramps, value));
    }
}

// Plain stages on interpolated, gliding delays. The right chain uses the left values at stereoSpread <= 0
// (or NaN), its own at >= 1 and a blend in between.
inline void glidingChains(Allpass* stages, const RandomPhaseRamps& ramps, float stereoSpread, float& left,
                          float& right) {
    for (int i = 2; i >= 0; --i) {
        left = glidingStage(stages[i], left, stageDelaySamples(stages[i], ramps, ramps.modulation[i].value));
    }
    for (int i = 2; i >= 0; --i) {
        float value;
        if (!(stereoSpread > 0.0f)) {
            value = ramps.modulation[i].value;
        } else if (stereoSpread >= 1.0f) {
            value = ramps.modulation[i + 3].value;
        } else {
            value = (1.0f - stereoSpread) * ramps.modulation[i].value +
                    stereoSpread * ramps.modulation[i + 3].value;
        }
        right = glidingStage(stages[i + 3], right, stageDelaySamples(stages[i + 3], ramps, value));
    }
}

// Plain stages on settled whole-sample delays (delays[i] for stage i). The right chain uses its own delays
// when stereoSpread > 0 and the left chain's otherwise; there is no blend.
inline void wholeSampleChains(Allpass* stages, const uint32_t* delays, float stereoSpread, float& left,
                              float& right) {
    for (int i = 2; i >= 0; --i) left = wholeSampleStage(stages[i], left, delays[i]);
    const int rightDelays = stereoSpread > 0.0f ? 3 : 0;
    for (int i = 2; i >= 0; --i) right = wholeSampleStage(stages[i + 3], right, delays[i + rightDelays]);
}

// Whole samples of stage i's delay of `seconds` on its own line.
inline uint32_t wholeStageDelay(const Allpass& stage, float seconds) {
    return wholeDelay(stage.line.sampleRate * seconds, stage.line.size - 1u);
}

} // namespace TESK::diffusion
