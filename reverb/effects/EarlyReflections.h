#pragma once

#include "dsp/blocks/EfficientDelayLine.h"

#include <cstdint>

namespace TESK {

// The fixed early reflections of the six-line modulated reverb: two stereo pairs of tapped input lines. The
// first pair (64 signed taps per side, spread over about 0.17 s) is summed into the input of the reverb
// network; the second (32 signed taps per side over about 0.17 s, tap k weighted 10^(-3k/128) after the
// first) is added to the network's output at -1 dB. Tap positions are whole samples at the current rate,
// taken from tables given in units of 4 (first pair) and 8 (second pair) samples at 44.1 kHz.
//
// One owner thread. setSampleRate allocates (the four lines, about 0.35 s each); write and the reads
// allocate nothing. Per stereo sample: 4 line writes and 192 reads.
class EarlyReflections {
public:
    static constexpr int32_t kNetworkTaps = 64;
    static constexpr int32_t kOutputTaps = 32;
    static constexpr float kOutputGain = 0.8912509f; // -1 dB

    EarlyReflections();

    // Lines sized for the rate (whole samples per second) and every tap position and gain recomputed.
    void setSampleRate(int32_t rate);
    // Writes the input pair into all four lines and answers, in networkL and networkR, the signed sums of
    // the first pair's taps: the network's input.
    void write(float left, float right, float& networkL, float& networkR);
    // Adds the second pair's reflections (at -1 dB) of the samples written so far to left and right.
    void addReflections(float& left, float& right) const;
    // Empties the four lines (taps and gains stay).
    void clear();

    int32_t tapsL1[kNetworkTaps] = {};
    int32_t tapsR1[kNetworkTaps] = {};
    int32_t tapsL2[kOutputTaps] = {};
    int32_t tapsR2[kOutputTaps] = {};
    float tapGain[kOutputTaps] = {};
    EfficientDelayLine lineL1, lineR1, lineL2, lineR2;

private:
    // The signs of the tables as +1 and -1, tap 0 first.
    float signL1[kNetworkTaps], signR1[kNetworkTaps], signL2[kOutputTaps], signR2[kOutputTaps];
};

} // namespace TESK
