#pragma once

#include "dsp/blocks/DoubleBiquadFilter.h"
#include "dsp/effects/EffectBase.h"

#include <cstdint>
#include <memory>

namespace TESK {

// Automatic graphic equaliser with N bands (N = 16 with centres about 2/3 octave apart, or N = 31 with
// centres about 1/3 octave apart, from 20 Hz up): it measures the level of each band of its input, compares
// it with a target level per band, and pulls every band that is too hot towards its target through a cascade
// of N shelving filters per channel. The band gain compresses the excess over threshold x target (exponent
// slope - 1), the excess that remains is softly limited to `ceiling` dB, and an iterative solver over a table
// of how much each shelf moves each band's centre finds the shelf gains, every 64 samples, each shelf moving
// at most a slew limit per step.
//
// Script lines (arguments bound in this order):
//   "MultibandClass16", 7 to 24 arguments: inputGain, threshold, slope, attackTime, releaseTime, outputGain,
//     slewRate, then optionally ceiling, then optionally targetLevel[0] .. targetLevel[15]; further ones are
//     not read. argumentField covers all 24 positions; bind as many as the line has.
//   "MultibandClass31", exactly 7 arguments: the first seven above; ceiling stays 24.
// The constructor already writes each form's default target curve into targetLevel (a bound target level
// replaces its default when its binding is first evaluated), so the line needs no special step for it.
//
// Construction designs 4N filters, builds the interaction table (N * 300 shelf designs and N * N * 300
// magnitude evaluations, a few milliseconds) and prints the band-interaction table on standard output
// (N * N + N lines). setSampleRate rebuilds the filters and the table when the rate changes, without
// allocating. The table (N * N * 300 doubles, 2.3 MB for N = 31) is allocated once by the constructor.
//
// The shelf gains are held within +-24 dB: beyond that the shelves spread so wide that the solver cannot
// settle and would run them away without bound (one hot band among quiet ones is enough).
//
// Expression values: NaN settings fall back to their defaults, a threshold at or below 1e-6 (0 included)
// counts as 1e-6, a negative slew rate as 0; slope, ceiling and target levels are held within wide finite
// ranges. Input samples after the input gain are held within +-1e4 (NaN counts as 0), and should a shelf
// cascade ever overflow its memories are cleared; the output is always finite.
//
// Audio thread for processing and reset; no allocation, no lock. Per sample 2N - 2 stereo band sections,
// 2N envelopes and 2N gliding shelves in double precision; every 64 samples a control step of about
// 24 N^2 table look-ups and a redesign of each shelf whose gain changed.
template <int N> class MultibandClass : public EffectBase {
public:
    static_assert(N == 16 || N == 31, "the equaliser exists with 16 and with 31 bands");

    static constexpr int32_t kMinimumArgumentCount = 7;
    static constexpr int32_t kArgumentCount = N == 16 ? 24 : 7;
    // Gain steps of the interaction table: g dB for g = 1 .. 299 (index 0 holds 1 dB as well).
    static constexpr int kGainSteps = 300;
    // Samples between control steps; also the shelves' retarget interval.
    static constexpr int32_t kControlInterval = 64;

    MultibandClass();
    ~MultibandClass() override;
    MultibandClass(const MultibandClass&) = delete;
    MultibandClass& operator=(const MultibandClass&) = delete;

    // Redesigns the filters and rebuilds the interaction table unless the integer rate stays the same.
    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // Flat shelves, empty envelopes, cleared filters; the control schedule, the band gains and the envelope
    // coefficients go on.
    void reset() override;
    // Never: the equaliser runs on every sample, also when every shelf sits at 0 dB.
    bool isTransparent() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    // The default target curve of this form, dB, band 0 first.
    static const float* defaultTargetLevels();
    // Response in dB at centre[band] of shelf `shelf` set to g dB (g = max(gainIndex, 1)), divided by g.
    double interaction(int shelf, int band, int gainIndex) const {
        return interactionTable[(static_cast<size_t>(shelf) * kGainSteps + gainIndex) * N + band];
    }
    // The band table as the constructor prints it: one line per shelf and band, a rule after each shelf.
    void printInteractionTable() const;

    int32_t sampleCounter = 0; // samples processed; a control step runs when it is a multiple of 64
    double attackCoefficient[N] = {};
    double releaseCoefficient[N] = {};
    double rectifiedL[N] = {}, rectifiedR[N] = {}; // |band signal|
    double envelopeL[N] = {}, envelopeR[N] = {};   // smoothed band levels (linear)
    DoubleBiquadFilter bandHighPass[N];            // band j: high-pass at lowerEdge[j]
    DoubleBiquadFilter bandLowPass[N];             // band j: low-pass at upperEdge[j]
    // The equalising shelves: band 0 a low shelf at upperEdge[0], every other band a high shelf at its
    // lowerEdge. Each is redesigned when the control step changes its gain, which is what a redesign at
    // every retarget would produce, at a fraction of the cost.
    DoubleBiquadFilter shelvesL[N], shelvesR[N];
    double lowerEdge[N] = {}, centre[N] = {}, upperEdge[N] = {}; // Hz
    double bandGainL[N], bandGainR[N];                           // linear gain wanted at each centre
    double shelfGainL[N] = {}, shelfGainR[N] = {};               // dB, current shelf gains
    double previousShelfGainL[N] = {}, previousShelfGainR[N] = {};
    float targetLevel[N];     // dB relative to full scale; script arguments 9 .. 24 (16 bands only)
    float slewRate = 0.5f;    // script argument 7
    float inputGain = 1.0f;   // linear; script argument 1
    float threshold = 0.5f;   // level / target at which compression starts; script argument 2
    float slope = 1.0f;       // exponent of the band gain; script argument 3
    float attackTime = 0.01f; // seconds; script argument 4
    float releaseTime = 0.3f; // seconds; script argument 5
    float outputGain = 1.0f;  // linear; script argument 6
    float ceiling = 24.0f;    // dB the remaining excess is softly limited to; script argument 8 (16 only)

private:
    struct Channel {
        double* envelope;
        double* bandGain;
        double* shelfGain;
        double* previousShelfGain;
        DoubleBiquadFilter* shelves;
    };

    void designFilters(double rate);
    void rebuildInteractionTable();
    void controlStep();
    void controlChannel(const Channel& channel, const float* targetAmplitude, const double* slewLimit);

    std::unique_ptr<double[]> interactionTable; // [shelf][gain step][band]
};

extern template class MultibandClass<16>;
extern template class MultibandClass<31>;

using MultibandClass16 = MultibandClass<16>;
using MultibandClass31 = MultibandClass<31>;

} // namespace TESK
