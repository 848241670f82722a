#pragma once

#include "reverb/cores/Modulator2.h"
#include "reverb/cores/SixLineBandNetwork.h"

#include <cstdint>

namespace TESK {

// The six-line band-decay network fed straight from the stereo input: every line output may be modulated
// (a Modulator2 per line, while modDepth1 or modDepth2 is above 0) and runs through an all-pass of 441 to
// 1584 samples at 44.1 kHz (while allpassesOn is not 0) before the Householder loop (-1/3, fixed line
// permutation) with the three-band decay of SixLineBandNetwork. Default lines are 1447, 1845, 2354, 3002,
// 3828 and 4882 samples at 44.1 kHz, times the room-size factor. Line k's crossovers are lowCrossover +
// 0.2 k lowCrossoverSlope and highCrossover + 0.2 k highCrossoverSlope.
//
// The owner writes modRate1, modRate2, modDepth1 and modDepth2 directly (they may be bound to expressions);
// the network hands them to its modulators on its first step and then every 128th. There a depth that is
// not finite keeps the last good one and depths are used within [0, kMaxModulationDepth] seconds; the
// modulator rings are sized for that maximum with the rate, so no depth reallocates while processing.
//
// One owner thread; process allocates nothing, locks nothing. Per stereo sample: 6 all-passes, 6 loop
// writes and reads, up to 12 one-pole steps, 6 modulated cubic reads while modulating, 6 output reads.
class EfficientFDN6Allpass : public SixLineBandNetwork {
public:
    static constexpr float kMaxModulationDepth = 0.025f; // seconds, each of the two depths

    EfficientFDN6Allpass();
    ~EfficientFDN6Allpass() override;

    // Also the all-pass and modulator rates, the all-pass delays and the modulator rings, then
    // recalculate().
    void setSampleRate(bool recalculate, float rate) override;
    // Line gains, band filters and corrections.
    void recalculate() override;
    // Also the modulator lines.
    void silence() override;

    // One stereo sample through the network.
    void process(float* outL, float* outR, float inL, float inR);

    Modulator2 modulators[kLines];
    float modRate1 = 0.3f;           // Hz
    float modRate2 = 5.0f;           // Hz
    float modDepth1 = 0.0f;          // seconds
    float modDepth2 = 0.0f;          // seconds
    float lowCrossoverSlope = 0.0f;  // Hz per 0.2 x line index
    float highCrossoverSlope = 0.0f; // Hz per 0.2 x line index
    float allpassesOn = 1.0f;        // line-output all-passes on when not 0
    int32_t modulationCounter = 0;   // steps since the last modulator refresh; clear leaves it

private:
    // The four modulation settings handed to every modulator.
    void refreshModulators();

    uint32_t outputTap[kLines] = {};
    float goodRate1 = 0.3f, goodRate2 = 5.0f, goodDepth1 = 0.0f, goodDepth2 = 0.0f;
};

} // namespace TESK
