#pragma once

#include "reverb/cores/SimpleLineCore.h"

#include <cstdint>

namespace TESK {

// Reverb core of four feedback comb lines (801, 1171, 1317 and 1801 samples at 44.1 kHz) on SimpleDelayLine,
// each with its gain folded into a damping pair and a tone pair (SimpleLineBank), and a normaliser per line
// (1, or 1 / gain with normalise set). The gain of a line of S samples at rate R is
// 2^(-9.965848 S / (decayTime R)), that is 10^(-3 S / (R decayTime)). No per-sample step exists and nothing
// in the engine creates it: construction and setters only.
//
// The spread gives lines 1, 2, 3 the offsets -, +, - spread seconds (line 0 keeps its own) and is not
// stored. One owner thread; setters with recalculate re-size lines, which allocates when a length changes.
class CombReverb4 : public SimpleLineCore {
public:
    static constexpr int32_t kLines = 4;

    CombReverb4();
    ~CombReverb4() override;

    void setDelaySpread(bool recalculate, float seconds) override;
    // Line `line` (0 .. 3, others ignored) gets length samples at 44.1 kHz, truncated, at least 1; with
    // recalculate it is re-sized (no recalculation).
    void setDelayLength(int32_t line, bool recalculate, float length);
    void recalculate() override;

    float normalisers[kLines] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool normalise = false; // nothing sets it; false keeps the normalisers at 1
};

} // namespace TESK
