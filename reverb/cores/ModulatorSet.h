#pragma once

#include "dsp/blocks/EfficientDelayLine.h"
#include "dsp/blocks/HermiteLFO.h"
#include "reverb/cores/CubicRingRead.h"
#include "reverb/cores/ReservedRing.h"
#include "reverb/cores/ReverbGuards.h"

#include <algorithm>
#include <cstdint>

namespace TESK {

// Slow pitch movement on several channel values: each passes a delay line read, with a four-point cubic,
// at baseDelay plus two random oscillators' worth of depth (each a HermiteLFO in 0 .. 1 stepped every
// blockLength + 1 samples and glided in between). Never shorter than kMinimumDelay samples. With both depths
// at 0 (or not above 0) the values pass unchanged and nothing moves.
//
// The owner writes the depths, rates and baseDelay and calls update. Depths and baseDelay are used within
// [0, kMaxDepth] seconds; the rings are sized for those caps by setSampleRate (and the constructor), so
// update never allocates. Rates in Hz; a negative or NaN rate holds its oscillators. One owner thread;
// process allocates nothing. The oscillators draw from the shared random generator.
template <int32_t Channels> class ModulatorSet {
public:
    static constexpr float kMaxDepth = 0.025f;
    static constexpr double kMinimumDelay = 1.0000009537;

    // Every oscillator restarted (a fresh random value each), the rings sized for 44.1 kHz, cleared.
    ModulatorSet() {
        for (int32_t k = 0; k < Channels; ++k) {
            oscillators1[k].restart();
            oscillators2[k].restart();
        }
        setSampleRate(sampleRate);
        for (EfficientDelayLine& line : lines) line.clear();
    }
    ModulatorSet(const ModulatorSet&) = delete;
    ModulatorSet& operator=(const ModulatorSet&) = delete;
    virtual ~ModulatorSet() = default;

    // The rate (ignored unless above 0), the rings sized for the caps at it (allocates), then update.
    void setSampleRate(float rate) {
        if (!(rate > 0.0f)) return;
        sampleRate = rate;
        ring = reverb::ringSizeFor(2.0 + 3.0 * kMaxDepth * static_cast<double>(rate));
        for (EfficientDelayLine& line : lines) {
            line.sampleRate = rate;
            if (line.buffer && line.size > ring) ring = line.size;
        }
        update();
    }

    // Increments from the rates and line lengths from the depths; no allocation.
    void update() {
        increment1 = rate1 / sampleRate;
        increment2 = rate2 / sampleRate;
        depthInUse1 = reverb::clampedLength(depth1, kMaxDepth);
        depthInUse2 = reverb::clampedLength(depth2, kMaxDepth);
        baseInUse = reverb::clampedLength(baseDelay, kMaxDepth);
        for (EfficientDelayLine& line : lines) {
            line.delayTime = 2.0f / sampleRate + depthInUse1 + baseInUse + depthInUse2;
            reverb::resizeWithinRing(line, ring);
        }
    }

    // The values through their modulated lines, in place.
    void process(float* values) {
        if (!(depthInUse1 > 0.0f) && !(depthInUse2 > 0.0f)) return;
        for (int32_t k = 0; k < Channels; ++k) {
            const float m1 =
                oscillators1[k].advanceRamp(increment1 * static_cast<float>(blockLength), blockLength) *
                depthInUse1;
            const float m2 =
                oscillators2[k].advanceRamp(increment2 * static_cast<float>(blockLength), blockLength) *
                depthInUse2;
            EfficientDelayLine& line = lines[k];
            const uint32_t w = line.writeIndex;
            line.buffer[w & line.mask] = values[k];
            ++line.writeIndex;
            ++line.readIndex;
            double delay = static_cast<double>((baseInUse + m1 + m2) * line.sampleRate);
            delay = std::clamp(delay, kMinimumDelay, static_cast<double>(line.size) - 3.0);
            const double p = static_cast<double>(line.size) + static_cast<double>(w & line.mask) - delay;
            values[k] = cubicRingRead(line.buffer.get(), line.mask, p);
        }
    }

    float depth1 = 0.0f;    // seconds
    float rate1 = 0.0f;     // Hz
    float depth2 = 0.0f;    // seconds
    float rate2 = 0.0f;     // Hz
    float baseDelay = 0.0f; // seconds
    HermiteLFO oscillators1[Channels];
    HermiteLFO oscillators2[Channels];
    EfficientDelayLine lines[Channels];
    float increment1 = 0.0f; // rate1 / sampleRate
    float increment2 = 0.0f;
    float sampleRate = 44100.0f;
    int32_t blockLength = 128; // samples between two oscillator steps

private:
    float depthInUse1 = 0.0f;
    float depthInUse2 = 0.0f;
    float baseInUse = 0.0f;
    uint32_t ring = 8; // floats of every ring at this rate
};

} // namespace TESK
