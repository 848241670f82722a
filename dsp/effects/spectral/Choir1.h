#pragma once

#include "dsp/blocks/EfficientDelayLine.h"
#include "dsp/effects/EffectBase.h"
#include "dsp/effects/spectral/PitchShifter1.h"

#include <cstdint>
#include <memory>

namespace TESK {

// Turns one voice into an ensemble: up to sixteen PitchShifter1 voices read one shared pair of delay lines,
// voice i detuned by w(i) x detune semitones with w = -1, +15/16, -14/16, ... +1/16 (even voices down, odd
// up, the first ones furthest), its taps delayed by i x delaySpread / voiceCount seconds (and one side by a
// further |w(i)| x stereoDelay), each with its own seeded diffuser and a grain time of 8 - 0.234375 i
// seconds. The running voices are summed: no dry signal and no normalisation, so two voices at full
// diffuser mix give about twice the level of one.
//
// Script line "Choir1" with 7 arguments, in this order: voiceCount (voices 0 .. voiceCount - 1 run, at most
// 16), detune (semitones), diffuserSpread, delaySpread (s), stereoDelay (s), diffuserMix,
// diffuserDamping (Hz). A detune of 0 makes every ratio exactly 1: each running voice passes the input
// through, so the output is the input times the number of running voices.
//
// The shared lines hold 2 s; sweeps plus offsets beyond that wrap round in the ring (the read stays inside
// it). Voices that do not run keep their state. The voices and the lines are owned and freed with the
// effect. Construction allocates about 1.5 MB at 44.1 kHz; a change of rate may reallocate the lines.
//
// Audio thread for processing; no allocation, no lock. Per running voice four cubic reads and one diffuser
// sample per sample.
class Choir1 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 7;
    static constexpr int kVoices = 16;

    Choir1();
    ~Choir1() override;
    Choir1(const Choir1&) = delete;
    Choir1& operator=(const Choir1&) = delete;

    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // Clears the shared lines and resets every voice (and with it its diffuser).
    void reset() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    // Detuning weight of voice i: (16 - i) / 16, negative for even i.
    static double voiceWeight(int voice);

    float detune = 0.1f;             // semitones; script argument 2
    float voiceCount = 2.0f;         // script argument 1
    float delaySpread = 0.0f;        // seconds; script argument 4
    float diffuserSpread = 1.0f;     // script argument 3
    float stereoDelay = 0.0f;        // seconds; script argument 5
    float diffuserMix = 1.0f;        // script argument 6
    float diffuserDamping = 1500.0f; // Hz; script argument 7
    EfficientDelayLine lineL, lineR; // shared input lines, 2 s of headroom
    std::unique_ptr<PitchShifter1> voices[kVoices];
};

} // namespace TESK
