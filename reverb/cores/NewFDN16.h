#pragma once

#include "dsp/blocks/EfficientDelayLine.h"
#include "dsp/blocks/OnePoleFilter.h"
#include "dsp/blocks/ParameterWatch.h"
#include "dsp/effects/EffectBase.h"
#include "reverb/cores/Modulator2.h"

#include <cstdint>

namespace TESK {

// Feedback delay network of 16 lines mixed by 4 (H x H), H the 4 x 4 Householder matrix I - J/2, so that
// with the line gains (a quarter of the per-pass decay gain) the loop is an orthogonal mix times the decay.
// It works in blocks of 64 samples: at the first sample of a block every line takes in the 64 samples of the
// last block and delivers the next 64; the rows of the block (one per sample) are mixed and their output
// pairs worked out at once, and the following 64 samples only hand those pairs out. Each line may carry a
// low and a high shelf (decay factors other than 1) and a modulated delay (modSemitones above 0); both are
// skipped at their defaults. Line lengths come from two fixed tables (seed exactly 0 or 1) or from seeded
// draws rounded up to a prime number of samples. tappedInputProcessSample feeds the lines through two input
// lines tapped at each line's own distance instead.
//
// The network runs at the rate given to setSampleRate, so delays and decay times are seconds at any rate.
//
// Caps, applied where a value sizes memory or sets a gain: a line delays at most kMaxLineSeconds; each
// modulation depth is at most kMaxModulationDepth seconds; rates above kMaxSampleRate run at it; loop gains
// stay below 1 and band gains too; non-finite sizes, delays and seeds count as 0 (or the last good value in
// the owning effect). Input that is not finite enters as silence, and a block whose output would not be
// finite clears the network.
//
// Memory (all allocated by setSampleRate, the constructor included, on the caller's thread): about 1.6 MiB
// at 44.1 and 48 kHz, 3.2 MiB at 96 kHz. Rebuilds and processing then allocate nothing. Audio thread for
// processing and rebuildDelays; no lock. Per stereo sample about 2 line accesses and 4 mixing flops per line.
class NewFDN16 : public EffectBase {
public:
    static constexpr int32_t kLines = 16;
    static constexpr int32_t kBlock = 64;
    static constexpr float kMaxLineSeconds = 0.3f;
    static constexpr float kMaxModulationDepth = 0.025f;
    static constexpr float kMaxSampleRate = 192000.0f;
    static constexpr float kMaxSize = 1000.0f;

    NewFDN16();
    ~NewFDN16() override;

    // Re-sizes every ring for the new rate (allocates), then rebuilds. A rate that is not above 0 is ignored.
    void setSampleRate(float rate) override;
    // Direct input: even lines take the left input, odd lines the right; both outputs overwritten.
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // The tapped-input variant of processSample.
    void tappedInputProcessSample(float* outL, float* outR, float inL, float inR);
    // Exactly n calls of processSample (or tappedInputProcessSample) that start no block: n is at most
    // samplesBeforeBlock(). Plain loops over the block's buffers.
    void processRun(const float* inL, const float* inR, float* outL, float* outR, int32_t n, bool tapped);
    // Samples that may run before the next one starts a block.
    int32_t samplesBeforeBlock() const { return blockPosition < kBlock ? kBlock - blockPosition : 0; }
    // Clears the lines, the input lines and the row buffers; filters, modulators and the block position stay.
    void reset() override;
    // Line lengths, gains, filters and modulators from the parameters (no allocation).
    virtual void rebuildDelays();

    // Rebuilds when a parameter changed since the last look.
    void rebuildIfChanged();

    // The smallest prime of 2 .. 19993 that is at least n, or n itself above 19993.
    static int32_t primeAtLeast(int32_t n);
    // Seconds of line i for seed exactly 0 (table 0) or 1 (table 1), before size.
    static float tableDelay(int32_t table, int32_t line);

    float decayTime = 2.0f; // seconds to fall by 60 dB
    float minDelay = 0.03f; // seconds, random lengths
    float maxDelay = 0.12f;
    float seed = -1.0f; // 0 and 1 pick a table, others seed the draws
    float size = 1.0f;  // factor on every line length
    float lowCrossover = 200.0f;
    float lowDecayFactor = 1.0f;
    float lowInputCompensation = 0.0f;
    float highCrossover = 7000.0f;
    float highDecayFactor = 1.0f;
    float highInputCompensation = 0.0f;
    float modRate1 = 0.3f; // Hz
    float modSemitones1 = 0.0f;
    float modRate2 = 3.0f;
    float modSemitones2 = 0.0f;

    Modulator2 modulators[kLines];
    OnePoleFilter highShelf[kLines];
    OnePoleFilter lowShelf[kLines];
    OnePoleFilter inputHighShelf;
    OnePoleFilter inputLowShelf;
    EfficientDelayLine lines[kLines];
    float lineGain[kLines] = {};
    // The last 64 input frames of the direct mode, left and right, each at its sample's position in the
    // block cycle (blockPosition at the time).
    float inputRing[2][kBlock] = {};
    // Per line, the 64 values it delivered in the block (then their mix): row e of the network is
    // lineOutputs[0 .. 15][e]. Held line by line so that the line passes and the mix are contiguous loops.
    float lineOutputs[kLines][kBlock] = {};
    float tappedInputs[kLines][kBlock] = {}; // the tapped-input values of the block, line by line
    float blockOutputs[2][kBlock] = {};      // left and right output of each row of the current block
    EfficientDelayLine inputLineLeft;
    EfficientDelayLine inputLineRight;
    int32_t tapOffsets[kLines] = {};
    ParameterWatch parameterWatch;
    int32_t blockPosition = kBlock;

private:
    void inputShelves(float& left, float& right);
    // Shelves and modulation on the 64 samples line i delivers, in place.
    void shapeLineBlock(int32_t i, float* block);
    void directBlock();
    void tappedBlock();
    // Output pairs of the rows of lineOutputs, then the rows replaced by their mix (times the line gains
    // when gained).
    void mixRows(bool gained);
    // After a block whose outputs are not finite: silence everywhere.
    void recoverIfNotFinite();

    uint32_t lineRing = 0; // floats of each line's ring at this rate
    uint32_t inputRingSize = 0;
    float lastBuiltRate = 0.0f;
};

} // namespace TESK
