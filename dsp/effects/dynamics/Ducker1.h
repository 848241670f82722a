#pragma once

#include "dsp/effects/EffectBase.h"

#include <cstdint>

namespace TESK {

// Rhythmic ducking locked to the host's song position. A 32-step pattern over one 4/4 bar says for every
// thirty-second note whether the signal is ducked; an envelope (0 none .. 1 full) follows the pattern with
// attack and release time constants, and the gain is 10^(-depth * envelope / 20) through the engine's fast
// power approximation. The default pattern 0xF0F0F0F0 ducks the first eighth note of every beat and
// releases during the second.
//
// The tempo reaches the effect only through songPosition: the engine writes the host's position in quarter
// notes (the audio variable "ppqPos") into it before every sample, so the pattern follows the host's tempo,
// loops and jumps. A position that does not move holds the step.
//
// Script line "Ducker1" with 3 arguments, in this order: depth (dB), attack (seconds), release (seconds);
// the line also binds the expression "ppqPos" to songPosition. Ducker1(depth, attack, release) builds it
// with those values in place. Never transparent; reset keeps the envelope (it follows the pattern anyway).
//
// Expression values: a NaN or infinite songPosition counts as 0; a NaN depth counts as 20 dB, depth is held
// within +-1e6 dB, and a negative depth (a boost) stops at about +385 dB instead of wrapping; a time
// constant that is not positive (NaN included) is instant.
//
// Audio thread for processing; no allocation, no lock. Per sample a step lookup, one envelope step and one
// fast power; an exp only when a time constant or the rate changes.
class Ducker1 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 3;

    Ducker1();
    Ducker1(float depth, float attack, float release);

    void processSample(float* outL, float* outR, float inL, float inR) override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    // The thirty-second note of the bar, 0 .. 31, at a song position in quarter notes.
    static int32_t stepAt(float songPosition);

    float attack = 0.03f;           // seconds, while rising towards a ducked step; script argument 2
    float release = 0.2f;           // seconds, otherwise; script argument 3
    float songPosition = 0.0f;      // quarter notes; written by the engine from "ppqPos"
    float depth = 20.0f;            // dB of attenuation at full envelope; script argument 1
    uint32_t pattern = 0xF0F0F0F0u; // duck flags of the 32 steps, most significant bit first
    double envelope = 0.0;          // 0 no ducking .. 1 full ducking

private:
    float coefficientFor(float seconds) const;
    float attackCoefficient();
    float releaseCoefficient();

    float cachedAttack = -1.0f, cachedAttackCoefficient = 0.0f;
    float cachedRelease = -1.0f, cachedReleaseCoefficient = 0.0f;
    int32_t cachedAttackRate = 0, cachedReleaseRate = 0;
};

} // namespace TESK
