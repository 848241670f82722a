#pragma once

#include "dsp/blocks/EfficientDelayLine.h"
#include "reverb/cores/DecayingDelayLineSet.h"
#include "reverb/cores/StageSpread.h"

#include <algorithm>
#include <cstdint>

namespace TESK {

// One delay line read at several taps, each with the gain of a fall by 60 dB in decayTime over its own
// distance: turns one input into one early-reflection value per channel. Taps spread from minDelay to
// maxDelay (kSpreadCurves[curveIndex]), or all sit at minDelay; a tap of 0 reads the sample just written
// (gain 1). The taps are feed-forward, so a gain of 1 is harmless here.
//
// The line holds 2 samples plus the longer of minDelay and maxDelay, each used within
// [0, DecayingDelayLineSet::kMaxDelaySeconds]; recalculate re-sizes it (allocating only when its power of two
// changes). One owner thread; process allocates nothing.
template <int32_t Channels> class DecayingDelayLineTapper {
public:
    DecayingDelayLineTapper() {
        recalculate();
        line.clear();
    }
    DecayingDelayLineTapper(const DecayingDelayLineTapper&) = delete;
    DecayingDelayLineTapper& operator=(const DecayingDelayLineTapper&) = delete;
    virtual ~DecayingDelayLineTapper() = default;

    // Line length, tap positions and tap gains from the settings.
    void recalculate() {
        constexpr float kMax = DecayingDelayLineSet<Channels>::kMaxDelaySeconds;
        const auto rate = static_cast<float>(sampleRate);
        const float shortest = reverb::clampedLength(minDelay, kMax);
        const float longest = reverb::clampedLength(maxDelay, kMax);
        line.sampleRate = rate;
        line.delayTime = 2.0f / rate + std::max(shortest, longest);
        line.resize();
        for (int32_t k = 0; k < Channels; ++k) {
            const float seconds =
                longest > shortest ? reverb::spreadDelay(shortest, longest, curveIndex, k) : shortest;
            // Never beyond the history the ring holds, whatever the spread curve overshoots.
            const float samples = std::clamp(seconds * rate, 0.0f, static_cast<float>(line.delaySamples));
            tapDelay[k] = static_cast<int32_t>(samples);
            tapGain[k] = decayTime > 0.0f
                             ? reverb::tenToThe(-3.0f * (static_cast<float>(tapDelay[k]) / rate) / decayTime)
                             : 0.0f;
        }
    }

    // Writes the input and reads every tap.
    void process(float* out, float input) {
        const uint32_t w = line.writeIndex;
        line.buffer[w & line.mask] = input;
        ++line.writeIndex;
        ++line.readIndex;
        for (int32_t k = 0; k < Channels; ++k)
            out[k] = line.buffer[(w - static_cast<uint32_t>(tapDelay[k])) & line.mask] * tapGain[k];
    }

    EfficientDelayLine line;
    float tapGain[Channels] = {};
    int32_t tapDelay[Channels] = {}; // samples behind the newest
    float minDelay = 0.0f;           // seconds
    float maxDelay = 0.0f;           // seconds
    uint8_t curveIndex = 0;
    float decayTime = 2.0f; // seconds to fall by 60 dB
    int32_t sampleRate = 44100;
};

} // namespace TESK
