#pragma once

#include "reverb/cores/SimpleLineCore.h"

#include <cstdint>

namespace TESK {

// Reverb core of a classic feedback delay network of N lines on SimpleDelayLine, each with its feedback gain
// folded into a damping one-pole pair and a second, tone pair (SimpleLineBank). No network step exists for
// it and nothing in the engine creates it: it offers construction and setters, on which a step can be
// built (the four-line step of the four-line reverb is the model).
//
// Lines start at 100 * (i + 1) samples at 44.1 kHz (FDN4 to FDN16 set their own). The gain of a line of S
// samples at rate R is 10^(-3 (S / R) / decayTime), 0 for decay 0; damping d gives p1 =
// (1 - (1 - d)^1.5)^(44100 / rate), tone damping t gives p2 = (1 - t^3)^(44100 / rate). The spread gives
// lines 1 to N-1 an offset of +spread (even) or -spread (odd); line 0 keeps its own.
//
// One owner thread. Setters with recalculate re-size lines, which allocates when a length changes.
class FDNBase : public SimpleLineCore {
public:
    explicit FDNBase(int32_t lineCount);
    ~FDNBase() override;

    void setDelaySpread(bool recalculate, float seconds) override;
    // Line `line` (0 .. N-1, others ignored) gets length samples at 44.1 kHz, truncated, at least 1. With
    // recalculate the line is re-sized; the gains wait for recalculate().
    virtual void setDelayLength(int32_t line, bool recalculate, float length);
    void recalculate() override;

    int32_t lineCount;
    float delaySpread = 0.0f; // seconds
};

} // namespace TESK
