#pragma once

#include <cstdint>

namespace TESK {

// The engine's general second-order section: fifteen response types designed from a type number, a gain in
// dB, a frequency in Hz and a Q. Design runs in double precision (with the shared fast log2/pow2, whose exact
// results are part of how a script sounds); processing runs in single precision on one or two channels.
//
// Two ways to run it:
// - processStereoSample: the current coefficients glide linearly towards the targets; every retargetPeriod
//   samples the filter retargets (optionally redesigning first), so parameter changes never click.
// - processMonoBlock / processStereoBlock: the target coefficients, no glide; an inactive (identity) design
//   just copies.
// Every input gets a 1e-18 offset whose sign keeps alternating, keeping the recursion out of denormals.
//
// Owners write type, gainDb, frequency, q, keepActive, redesignOnRetarget and fixedRetargetInterval directly
// and read sampleRate and active. Reverbs also run the recurrence inline on target, the memories,
// blockCounter and denormalOffset, so those stay public plain members.
//
// Audio thread for processing; the design may run on any thread that owns the object. No allocation, no
// lock. A design whose inputs are NaN (or infinite, except the frequency, which clamps), or whose result
// would be non-finite or unstable, is ignored: the previous targets stay, so an expression that misbehaves
// for a moment never leaves NaN in the filter memories. Gains are designed within +-200 dB, beyond which a
// unit input can overflow single precision inside the recursion.
class BiquadFilter {
public:
    // Index of each coefficient in target, current and increment.
    static constexpr int kB0 = 0, kB1 = 1, kB2 = 2, kA1 = 3, kA2 = 4;
    // Index of each value in memoryL and memoryR.
    static constexpr int kX1 = 0, kX2 = 1, kY1 = 2, kY2 = 3;

    BiquadFilter();
    virtual ~BiquadFilter() = default;

    // Designs the targets from type, gainDb, frequency and q at rate (stored in sampleRate). With skipChecks
    // false (and keepActive false) settings that make the filter an identity switch it to pass-through
    // (active false); the glide's redesign passes true. Repeating a design with unchanged inputs changes
    // nothing and costs five comparisons.
    void calculateCoefficients(bool skipChecks, double rate);
    // Rate first, flag second is a different call order; refuse it rather than convert silently.
    void calculateCoefficients(double rate, bool skipChecks) = delete;

    // Clears both channels' memories and jumps the current coefficients to the targets: the next
    // processStereoSample retargets at once and starts without a glide.
    void reset();

    // One stereo sample with gliding coefficients; does not consult active. Inline, so block loops over it
    // keep the recursion in registers.
    void processStereoSample(float* outL, float* outR, float inL, float inR) {
        const int32_t countdown = retargetCountdown;
        if (countdown < 2) {
            updateInterpolation();
            retargetCountdown = retargetPeriod;
            denormalOffset = -denormalOffset;
        } else {
            retargetCountdown = countdown - 1;
        }
        const float left = runSection(current, memoryL, inL, denormalOffset);
        const float right = runSection(current, memoryR, inR, denormalOffset);
        if (!settled) {
            for (int i = 0; i < 5; ++i) current[i] += increment[i];
        }
        *outL = left;
        *outR = right;
    }

    // The retarget step of processStereoSample: new period, optional redesign, new increments.
    void updateInterpolation();

    // n samples through the left memories with the target coefficients; src == dst is allowed.
    void processMonoBlock(const float* src, float* dst, int n);
    // Both channels with the target coefficients; each source may be its own destination.
    void processStereoBlock(const float* srcL, const float* srcR, float* dstL, float* dstR, int n);

    // Magnitude in dB at atFrequency of this filter's settings designed afresh at 96000 Hz (whatever
    // sampleRate is), as the response curves of editors show it.
    float magnitudeDb(double atFrequency) const;

    // Designed coefficients before normalisation (a feedback side, b feed-forward side); the magnitude
    // formula reads them.
    double a0 = 0, a1 = 0, a2 = 0, b0 = 0, b1 = 0, b2 = 0;
    // Normalised coefficients (b0, b1, b2, a1, a2 over a0): the glide's targets and the block coefficients.
    float target[5] = {};
    // x1, x2 (past inputs without offset), y1, y2 (past outputs) per channel.
    float memoryL[4] = {};
    float memoryR[4] = {};
    // False when the last design made the filter an identity; the block operations then copy.
    bool active = true;
    // Coefficients processStereoSample uses, and what it adds to them after each sample.
    float current[5] = {};
    float increment[5] = {};
    // Samples between retargets; 0 (or less) derives the interval from sampleRate / updateRate.
    int32_t fixedRetargetInterval = 32;
    int32_t retargetPeriod = 64;
    int32_t retargetCountdown = 0;
    float sampleRate = 44100.0f;
    // Retargets per second when fixedRetargetInterval is 0.
    float updateRate = 1000.0f;
    // When set, every retarget redesigns the targets from the settings first; the filter never clears it.
    bool redesignOnRetarget = false;
    // True when all five increments are 0.
    bool settled = false;
    // When set, the design never switches the filter to pass-through by itself.
    bool keepActive = false;
    // Response type 1 .. 15; 0 or any other value designs pass-through.
    int32_t type = 1;
    float gainDb = 5.0f;
    float frequency = 100.0f;
    float q = 5.0f;
    // Samples run through the block operations; drives the offset's sign.
    int32_t blockCounter = 0;
    float denormalOffset = 1.0e-18f;

private:
    // One step of the recurrence with coefficients c on the memories m; the offset goes to the input only.
    static float runSection(const float* c, float* m, float x, float offset) {
        const float y =
            c[kB0] * (offset + x) + c[kB1] * m[kX1] + c[kB2] * m[kX2] - (c[kA1] * m[kY1] + c[kA2] * m[kY2]);
        m[kX2] = m[kX1];
        m[kX1] = x;
        m[kY2] = m[kY1];
        m[kY1] = y;
        return y;
    }

    // Inputs of the last completed design; a design with the same inputs would give the same targets.
    struct DesignInputs {
        int32_t type;
        float gainDb, frequency, q;
        double rate;
        bool checksApply;
        bool operator==(const DesignInputs&) const = default;
    };
    DesignInputs lastDesign{};
    bool hasDesign = false;

    // Steps blockCounter and flips the offset's sign, skipping one flip every 64 samples.
    void stepBlockCounter();
};

// Bandwidth in octaves of a band with quality q, on the fast approximations; 0 for q = 0.
double qToBandwidth(double q);

} // namespace TESK
