#pragma once

#include "dsp/effects/EffectBase.h"

#include <cstdint>

namespace TESK {

class Rect;

// Stereo-linked peak compressor. One envelope follows the louder channel (after inputGain) with separate
// attack and release time constants; above the threshold the output level is threshold * (envelope /
// threshold) ^ slope (slope 1: no compression, 0.25: ratio 4:1, 0: limiting), applied as one gain to both
// channels; mix blends the compressed signal with the unprocessed one (after inputGain). The gain computer
// uses the engine's fast log2 and power approximations, so slope 1 gives a gain of exactly 1.
//
// The time constants are counted at envelopeRate, 44100 Hz, whatever the host's rate (the effect keeps the
// base's setSampleRate): at 88200 Hz an attack of 0.01 s takes 0.005 s. Presets are tuned to that.
//
// Script line "Compressor1" with 5 or more arguments, in this order: inputGain, threshold (linear), slope,
// attack (seconds), release (seconds), and an optional 6th, mix; arguments past the 6th are ignored.
// Compressor1(inputGain, threshold, slope, attack, release, mix = 1) builds it with those values in place.
// Transparent when mix is exactly 0 (the engine then passes the input without inputGain). The display name
// is "Compressor 1".
//
// Expression values: a NaN inputGain, slope or mix counts as its default; they are held within +-1e6. A NaN
// threshold compresses nothing, a threshold below 0 silences the compressed branch, and a threshold of 0
// counts as the smallest positive float (a zero envelope passes, every other level is compressed towards
// silence) instead of dividing by zero. A time constant that is not positive (NaN included) is instant. The
// gain never exceeds 2^64, and the envelope only ever sees finite levels (a NaN input level counts as 0,
// larger than 1e30 as 1e30), so it cannot turn NaN or infinite.
//
// Being a widget, it draws its static transfer curve from -60 dB to 0 dB on a 10 dB grid with the current
// envelope value, through the process-wide graphics layer (GUI thread; allocates the curve's points there).
//
// Audio thread for processing; no allocation, no lock. Per sample two gain-computer evaluations (fast log
// and power); an exp only when a time constant changes. reset clears the envelope.
class Compressor1 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 6;
    static constexpr int32_t kRequiredArgumentCount = 5;

    Compressor1();
    Compressor1(float inputGain, float threshold, float slope, float attack, float release, float mix = 1.0f);

    void processSample(float* outL, float* outR, float inL, float inR) override;
    void reset() override;
    bool isTransparent() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;
    // The transfer-curve display; replaces the container drawing (the effect has no children).
    void draw(Widget* root, const Rect& clip) override;

    // The gain computer: x scaled for an envelope value e (both after inputGain).
    float gainComputer(float e, float x) const;

    float inputGain = 1.0f;        // factor on both inputs before everything else; script argument 1
    float threshold = 0.5f;        // linear envelope level where compression starts; script argument 2
    float slope = 1.0f;            // output level exponent above the threshold; script argument 3
    float attack = 0.01f;          // seconds, while the level rises; script argument 4
    float release = 0.3f;          // seconds, while the level falls or stays; script argument 5
    float envelopeRate = 44100.0f; // Hz the time constants are counted at
    float mix = 1.0f;              // share of the compressed signal; optional script argument 6
    double envelope = 0.0;         // the envelope follower's state

private:
    float coefficientFor(float seconds) const;
    float attackCoefficient();
    float releaseCoefficient();

    // exp() only when a time constant or the rate changed; the cached values start out invalid.
    float cachedAttack = -1.0f, cachedAttackRate = 0.0f, cachedAttackCoefficient = 0.0f;
    float cachedRelease = -1.0f, cachedReleaseRate = 0.0f, cachedReleaseCoefficient = 0.0f;
};

} // namespace TESK
