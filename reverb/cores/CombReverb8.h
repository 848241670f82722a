#pragma once

#include "dsp/blocks/SimpleDelayLine.h"
#include "reverb/cores/ReverbBase.h"
#include "reverb/cores/SimpleLineBank.h"

#include <cstdint>

namespace TESK {

// Reverb core of eight feedback comb lines (1005, 1091, 1171, 1311, 1422, 1491, 1557, 1617 samples at
// 44.1 kHz) with damping and tone pairs as CombReverb4, and two further lines of 556 and 441 samples that
// follow its rate and clear. No per-sample step exists and nothing in the engine creates it: construction
// and setters only.
//
// The spread gives all eight lines +spread (even) or -spread (odd) seconds and is not stored. One owner
// thread; setters with recalculate re-size lines, which allocates when a length changes.
class CombReverb8 : public ReverbBase {
public:
    static constexpr int32_t kLines = 8;

    CombReverb8();
    ~CombReverb8() override;

    void setDecayTime(bool recalculate, float seconds) override;
    // The comb lines, their memories and the two further lines.
    void clear() override;
    void setDelaySpread(bool recalculate, float seconds) override;
    void setSampleRate(bool recalculate, float rate) override;
    void setDamping(bool recalculate, float amount) override;
    void setToneDamping(bool recalculate, float amount) override;
    // Line `line` (0 .. 7, others ignored), as CombReverb4::setDelayLength.
    void setDelayLength(int32_t line, bool recalculate, float length);
    void recalculate();

    SimpleLineBank bank;
    SimpleDelayLine extraLines[2];
    float sampleRate = 44100.0f;
    float decayTime = 1.0f;
    float toneDamping = 0.0f;
    float damping = 0.0f;
};

} // namespace TESK
