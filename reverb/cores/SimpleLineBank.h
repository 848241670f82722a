#pragma once

#include "dsp/blocks/SimpleDelayLine.h"

#include <cstdint>
#include <vector>

namespace TESK {

// One-pole coefficient pair (a, b) of a line filter y = a x + b y'.
struct OnePolePair {
    float first = 0.0f;
    float second = 0.0f;
};

// The shared body of the classic network and comb cores: lines on SimpleDelayLine (rings of exactly their
// length), each with a feedback gain folded into a damping pair ((1 - p1) * gain, p1), a tone pair
// (1 - p2, p2) and four filter memories. The cores decide which lines a setting touches; the bank applies
// it.
//
// Lengths are whole samples at 44.1 kHz, held within [1, SimpleDelayLine::kMaxLength] (NaN and lengths of 0
// or less give 1). Gains come out within [0, 1) (reverb::kMaxLineGain), so a negative or endless decay
// never makes a loop grow. Re-sizing a line allocates whenever its length changes; nothing else allocates.
// One owner thread.
class SimpleLineBank {
public:
    explicit SimpleLineBank(int32_t count);

    int32_t count() const { return static_cast<int32_t>(lines.size()); }
    // Line i's length at 44.1 kHz, truncated toward zero; with resize the ring follows at once.
    void setLength(int32_t i, float samples44k, bool resize);
    void setOffset(int32_t i, float seconds, bool resize);
    // Every line's rate; with resize every ring follows.
    void setSampleRate(float rate, bool resize);
    void resizeAll();
    // Zeroes the rings and the filter memories, back to the first slot.
    void clear();

    // Gain rules of the two core families for a line of `samples` at `rate` (see the cores).
    static float networkGain(int32_t samples, float rate, float decayTime);
    static float combGain(int32_t samples, float rate, float decayTime);
    // Fills line i's pairs for a gain: p1 from damping ((1 - (1 - damping)^1.5) raised to 44100 / rate),
    // p2 from tone damping ((1 - toneDamping^3) raised to 44100 / rate); damping of 1 or more gives p1 = 1,
    // tone damping of 1 or more p2 = 0, tone damping of 0 or less p2 = 1.
    void setPairs(int32_t i, float gain, float damping, float toneDamping, float rate);

    std::vector<SimpleDelayLine> lines;
    std::vector<OnePolePair> firstPairs;  // ((1 - p1) * gain, p1)
    std::vector<OnePolePair> secondPairs; // (1 - p2, p2)
    std::vector<float> filterMemory;      // four per line
};

} // namespace TESK
