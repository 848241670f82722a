#pragma once

#include "dsp/blocks/EfficientDelayLine.h"
#include "reverb/cores/SixLineBandNetwork.h"

#include <cstdint>

namespace TESK {

// The six-line band-decay network fed from a tapped input line: the left input (the right one never enters)
// is written into inputLine, read at six taps, optionally run through two diffusion stages of six short
// lines each, and mixed into the Householder loop (-1/3, fixed line permutation), whose lines carry the
// three-band decay of SixLineBandNetwork and optional short all-passes. Default lines are 1447, 1571, 1931,
// 2179, 2549 and 2887 samples at 44.1 kHz, times the room-size factor.
//
// earlySize scales the input taps and the diffusion lines; the diffusion stages run while it is above 0.
// It is used within [0, kMaxEarlySize] (NaN as 0), and the input and diffusion rings are sized for that
// maximum when the rate or the room size is set, so no earlySize and no all-pass switch reallocates while
// processing.
//
// One owner thread; process allocates nothing, locks nothing. Per stereo sample: 1 input write and 6 tap
// reads, up to 12 diffusion writes and reads, 6 loop writes and reads, up to 12 one-pole steps and 6
// all-passes, 6 output reads.
class EfficientFDN6 : public SixLineBandNetwork {
public:
    static constexpr float kMaxEarlySize = 1.0f;

    EfficientFDN6();
    ~EfficientFDN6() override;

    void setDelaySpreadCurve(bool recalculate, float size) override;
    // Also the rates of the input, diffusion and all-pass lines (re-sized), then recalculate().
    void setSampleRate(bool recalculate, float rate) override;
    // Line gains, band filters and corrections, then the all-pass delays, input taps, diffusion lengths and
    // tap gains from earlySize and the decay time.
    void recalculate() override;

    // Also the input and diffusion lines.
    void silence() override;

    // One stereo sample through the network (inR is not used).
    void process(float* outL, float* outR, float inL, float inR);

    EfficientDelayLine inputLine;
    float secondDiffusion = 1.0f; // second diffusion stage on when not 0
    float lineAllpasses = 0.0f;   // in-loop all-passes on when not 0
    int32_t inputTaps[kLines] = {};
    EfficientDelayLine diffusionA[kLines];
    EfficientDelayLine diffusionB[kLines];
    float earlySize = 0.0f; // scale of the input taps and diffusion lines; stages on when > 0
    float tapGain[kLines] = {};
    bool allpassStageOn = false;

private:
    // Rings for the input and diffusion lines at kMaxEarlySize, and for the all-passes' longest delay.
    void reserveInputRings();

    uint32_t inputRing = 0;
    uint32_t diffusionRing = 0;
    uint32_t allpassRing = 0;
    uint32_t outputTap[kLines] = {};
};

} // namespace TESK
