#pragma once

#include "dsp/blocks/EfficientDelayLine.h"
#include "reverb/cores/ReservedRing.h"
#include "reverb/cores/ReverbGuards.h"
#include "reverb/cores/StageSpread.h"

#include <algorithm>
#include <cstdint>

namespace TESK {

// One stage of a multichannel network: each channel value passes its own delay line and then a gain that
// makes a signal fall by 60 dB in decayTime seconds, optionally through a first-order all-pass
// (coefficient 0.5) on the delayed sample. The owner writes the settings and calls setDelays.
//
// Line lengths: the explicit fixedDelay values when fixedDelay[0] > 0 (all of them, whatever their sign),
// else a spread from minDelay to maxDelay (kSpreadCurves[curveIndex]), else minDelay for every line. A
// length is used within [0, kMaxDelaySeconds]; a line of no length passes the sample it is given. The gain
// is that of decayLength[k] when it is above 0, else of the line's length, and never of less than one
// sample (the step a loop around the stage adds): so it stays below 1 for every length and decay time, and
// a decay time that is not above 0 silences the stage.
//
// Memory: each ring is at least reserveMemory's seconds long from then on and grows (never shrinks) when a
// longer line needs it: an owner that reserves kMaxDelaySeconds never allocates in setDelays. Rates are
// used within (0, kMaxSampleRate]. One owner thread; process and processAllpassed allocate nothing.
template <int32_t Channels> class DecayingDelayLineSet {
public:
    static constexpr float kMaxDelaySeconds = 0.3f;
    static constexpr float kMaxSampleRate = 192000.0f;

    DecayingDelayLineSet() {
        setDelays();
        clear();
    }
    DecayingDelayLineSet(const DecayingDelayLineSet&) = delete;
    DecayingDelayLineSet& operator=(const DecayingDelayLineSet&) = delete;
    virtual ~DecayingDelayLineSet() = default;

    // New line lengths (re-sized rings) and gains from the settings.
    void setDelays() {
        const auto rate = static_cast<float>(sampleRate);
        for (int32_t k = 0; k < Channels; ++k) {
            float length = minDelay;
            if (fixedDelay[0] > 0.0f)
                length = fixedDelay[k];
            else if (maxDelay > minDelay)
                length = reverb::spreadDelay(minDelay, maxDelay, curveIndex, k);
            EfficientDelayLine& line = lines[k];
            line.sampleRate = rate;
            line.delayTime = reverb::clampedLength(length, kMaxDelaySeconds);
            const uint32_t current = line.buffer ? line.size : 8u;
            const uint32_t need = reverb::ringSizeFor(static_cast<double>(line.delayTime) * rate);
            reverb::resizeWithinRing(line, std::max({current, reservedRing, need}));
        }
        const float oneSample = 1.0f / rate;
        for (int32_t k = 0; k < Channels; ++k) {
            const float length = decayLength[k] > 0.0f ? decayLength[k] : lines[k].delayTime;
            gain[k] = reverb::decayGain(std::max(length, oneSample), decayTime);
        }
    }

    // The rate truncated to whole samples per second (a rate that is not above 0 is ignored), the rings
    // re-sized for it, then setDelays.
    void setSampleRate(float rate) {
        if (!(rate > 0.0f)) return;
        sampleRate = static_cast<int32_t>(std::min(rate, kMaxSampleRate));
        reserveMemory(reservedSeconds);
    }

    // Keeps every ring at least `seconds` (within [0, kMaxDelaySeconds]) long at this and later rates, so
    // that setDelays never allocates for lines up to that length. Allocates; then setDelays.
    void reserveMemory(float seconds) {
        reservedSeconds = reverb::clampedLength(seconds, kMaxDelaySeconds);
        reservedRing = reverb::ringSizeFor(static_cast<double>(reservedSeconds) * sampleRate);
        setDelays();
    }

    // Silence: every line zeroed and the all-pass memories with them. Settings stay.
    void clear() {
        for (int32_t k = 0; k < Channels; ++k) {
            lines[k].clear();
            allpassPrevIn[k] = 0.0f;
            allpassPrevOut[k] = 0.0f;
        }
    }

    // Silence for the present line lengths, at the cost of the lengths rather than the rings: only the slots
    // the lines read before they write them again are zeroed. A longer length set later may read older
    // samples, so this serves an owner that sets new lengths and clears in the same step; clear otherwise.
    void clearReadWindow() {
        for (int32_t k = 0; k < Channels; ++k) {
            EfficientDelayLine& line = lines[k];
            line.writeIndex = 0;
            line.readIndex = 0u - line.delaySamples;
            // The first reads take slots size - delaySamples .. size - 1.
            const uint32_t n = std::min(line.delaySamples + 1, line.size);
            std::fill(line.buffer.get() + (line.size - n), line.buffer.get() + line.size, 0.0f);
            allpassPrevIn[k] = 0.0f;
            allpassPrevOut[k] = 0.0f;
        }
    }

    // Each value through its line and gain, in place.
    void process(float* values) {
        for (int32_t k = 0; k < Channels; ++k) values[k] = gain[k] * exchange(lines[k], values[k]);
    }

    // The same with the all-pass e(n) = -0.5 y(n) + y(n-1) + 0.5 e(n-1) on each delayed sample y.
    void processAllpassed(float* values) {
        for (int32_t k = 0; k < Channels; ++k) {
            const float y = exchange(lines[k], values[k]);
            const float e = 0.5f * allpassPrevOut[k] + allpassPrevIn[k] - 0.5f * y;
            allpassPrevOut[k] = e;
            allpassPrevIn[k] = y;
            values[k] = gain[k] * e;
        }
    }

    EfficientDelayLine lines[Channels];
    float gain[Channels] = {};
    float allpassPrevIn[Channels] = {};
    float allpassPrevOut[Channels] = {};
    float fixedDelay[Channels] = {};  // seconds; used when fixedDelay[0] > 0
    float decayLength[Channels] = {}; // seconds the gain is computed from, when > 0
    float minDelay = 0.0f;            // seconds
    float maxDelay = 0.0f;            // seconds
    uint8_t curveIndex = 0;           // into reverb::kSpreadCurves
    float decayTime = 2.0f;           // seconds to fall by 60 dB
    int32_t sampleRate = 44100;

private:
    // Writes x into the line and answers the sample that leaves it.
    static float exchange(EfficientDelayLine& line, float x) {
        float* ring = line.buffer.get();
        ring[line.writeIndex++ & line.mask] = x;
        return ring[line.readIndex++ & line.mask];
    }

    float reservedSeconds = 0.0f;
    uint32_t reservedRing = 8;
};

} // namespace TESK
