#pragma once

#include "dsp/blocks/EfficientDelayLine.h"
#include "dsp/effects/EffectBase.h"
#include "dsp/effects/diffusion/RandomPhaseEffect3.h"

#include <cstdint>
#include <memory>

namespace TESK {

// Transposes a stereo signal by `ratio` with two windowed taps per channel on a delay line: the taps sit
// half a cycle apart and their delays sweep linearly across grainTime x |ratio - 1| seconds, shrinking for
// a pitch rise and growing for a fall, so the line plays back `ratio` times as fast; each tap fades in and
// out with a window (0 = triangles that always add up to 1, larger = flatter tops) so that the jump at the
// end of a sweep hides under the other tap. The shifted signal then passes through an owned
// RandomPhaseEffect3 (depth 10 ms, base 4 ms, mix 0.75, damping 4500 Hz) that smears the grain edges.
//
// Script line "PitchShifter1" with 3 arguments, in this order: ratio, grainTime (s), windowShape. A ratio
// of exactly 1, a ratio or grainTime that is not positive (or NaN) passes the input through unchanged,
// without the diffuser.
//
// Built without lines (the script's way) it owns two lines, writes and clears them, and sizes them for the
// longest sweep, 8 s (longer sweeps are held there), when it is built and when the rate changes: a moving
// ratio or grain time never resizes them, so the audio thread neither allocates nor loses the history.
// Built on the lines of an owner (the choir's voices), it only reads them: the owner writes them, sizes them
// and clears them, and delays past the line's length wrap round. The constructor does not set the rate;
// the owner calls setSampleRate.
//
// Expression values: NaN offsets and windowShape count as 0; every read stays inside the ring whatever the
// delay; a NaN sweep position starts again at 0.
//
// Audio thread for processing; no allocation, no lock. Per sample four cubic (Hermite) reads and one
// diffuser sample. Construction and setSampleRate allocate the own lines (8 s each at the rate).
class PitchShifter1 final : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 3;

    // Both lines null: the effect makes and owns its lines. Otherwise it reads the owner's lines, which
    // must outlive it; a single null line is taken as no lines given.
    explicit PitchShifter1(EfficientDelayLine* left = nullptr, EfficientDelayLine* right = nullptr);
    ~PitchShifter1() override;

    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // Clears its own lines (not an owner's) and the diffuser; the sweep position goes on.
    void reset() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    float ratio = 1.0f;          // 2 an octave up, 0.5 an octave down; script argument 1
    float grainTime = 4.0f;      // seconds per sweep of a tap; script argument 2
    float windowShape = 0.0f;    // script argument 3
    float diffuserSpread = 1.0f; // written into the diffuser's stereoSpread before every sample
    float diffuserSeed = 1.0f;   // times 3451, written into the diffuser's seed before every sample
    float tapOffsetL = 0.0f;     // seconds added to both left taps
    float tapOffsetR = 0.0f;     // seconds added to both right taps
    EfficientDelayLine* lineL;
    EfficientDelayLine* lineR;
    RandomPhaseEffect3 diffuser;
    float grainPhase = 0.0f; // position in the sweep cycle; only its fractional part counts
    bool ownsLines = false;

private:
    std::unique_ptr<EfficientDelayLine> ownLineL, ownLineR;
};

} // namespace TESK
