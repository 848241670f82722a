#pragma once

#include "dsp/blocks/SimpleDelayLine.h"
#include "reverb/cores/SimpleLineCore.h"

#include <cstdint>

namespace TESK {

// Reverb core of eight feedback comb lines (1005, 1091, 1171, 1311, 1422, 1491, 1557, 1617 samples at
// 44.1 kHz) with damping and tone pairs and gains as CombReverb4, and two further lines of 556 and 441
// samples that follow its rate and clear. No per-sample step exists and nothing in the engine creates it:
// construction and setters only.
//
// The spread gives all eight lines +spread (even) or -spread (odd) seconds and is not stored. One owner
// thread; setters with recalculate re-size lines, which allocates when a length changes.
class CombReverb8 : public SimpleLineCore {
public:
    static constexpr int32_t kLines = 8;

    CombReverb8();
    ~CombReverb8() override;

    // The comb lines, their memories and the two further lines.
    void clear() override;
    void setDelaySpread(bool recalculate, float seconds) override;
    // The comb lines and the two further lines.
    void setSampleRate(bool recalculate, float rate) override;
    // Line `line` (0 .. 7, others ignored), as CombReverb4::setDelayLength.
    void setDelayLength(int32_t line, bool recalculate, float length);
    void recalculate() override;

    SimpleDelayLine extraLines[2];
};

} // namespace TESK
