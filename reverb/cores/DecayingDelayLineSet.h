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
        if (sinceRestart < warmAfter) warmAfter = std::max(warmAfter, largestRing());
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
        sinceRestart = warmAfter;
    }

    // Silence without touching the rings: every line starts again at index 0 and reads what it held before
    // as silence, until each has delivered a sample written since (at most one ring's length of samples, the
    // lengths may change meanwhile). What a network rebuilt on the audio thread uses instead of clear, whose
    // cost is that of zeroing every ring.
    void restartFromSilence() {
        for (int32_t k = 0; k < Channels; ++k) {
            lines[k].writeIndex = 0;
            lines[k].readIndex = 0u - lines[k].delaySamples;
            allpassPrevIn[k] = 0.0f;
            allpassPrevOut[k] = 0.0f;
        }
        sinceRestart = 0;
        warmAfter = largestRing();
    }

    // Each value through its line and gain, in place.
    void process(float* values) {
        if (sinceRestart < warmAfter) return processWarming(values, false);
        for (int32_t k = 0; k < Channels; ++k) values[k] = gain[k] * exchange(lines[k], values[k]);
    }

    // The same with the all-pass e(n) = -0.5 y(n) + y(n-1) + 0.5 e(n-1) on each delayed sample y.
    void processAllpassed(float* values) {
        if (sinceRestart < warmAfter) return processWarming(values, true);
        for (int32_t k = 0; k < Channels; ++k) allpass(k, values, exchange(lines[k], values[k]));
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

    void allpass(int32_t k, float* values, float y) {
        const float e = 0.5f * allpassPrevOut[k] + allpassPrevIn[k] - 0.5f * y;
        allpassPrevOut[k] = e;
        allpassPrevIn[k] = y;
        values[k] = gain[k] * e;
    }

    // process or processAllpassed within a ring's length of restartFromSilence: a line whose delay reaches
    // back before the restart delivers silence.
    void processWarming(float* values, bool allpassed) {
        for (int32_t k = 0; k < Channels; ++k) {
            float y = exchange(lines[k], values[k]);
            if (lines[k].delaySamples > sinceRestart) y = 0.0f;
            if (allpassed)
                allpass(k, values, y);
            else
                values[k] = gain[k] * y;
        }
        ++sinceRestart;
    }

    uint32_t largestRing() const {
        uint32_t largest = 0;
        for (const EfficientDelayLine& line : lines) largest = std::max(largest, line.size);
        return largest;
    }

    // Samples since restartFromSilence; from warmAfter on (more than any line's delay) the reads need no
    // test.
    uint32_t sinceRestart = 0;
    uint32_t warmAfter = 0;

    float reservedSeconds = 0.0f;
    uint32_t reservedRing = 8;
};

} // namespace TESK
