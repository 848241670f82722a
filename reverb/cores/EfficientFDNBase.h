#pragma once

#include "dsp/blocks/EfficientDelayLine.h"
#include "reverb/cores/ReverbBase.h"

#include <cstdint>
#include <vector>

namespace TESK {

// Reverb core of a feedback delay network with lineCount power-of-two delay lines, fixed at construction.
// It keeps each line's length (a delay plus a spread offset, both in seconds) and its feedback gain, which
// makes a signal circulating through that line fall by 60 dB in decayTime * decayCurve^(i / N) seconds. The
// network step (mixing, input, output taps) belongs to the owner or a derived core, which reads and writes
// `lines` and `lineGain` directly.
//
// Lines start at 100 * (i + 1) samples at 44.1 kHz; decay 1 s, curve 1, no spread, 44100 Hz. Damping, tone
// damping and their tilts are stored for the owners that derive filters from them; no step here applies
// them. The plain setDamping and setToneDamping keep their empty defaults.
//
// Caps: a length in samples is held within [0, 2^24] before it becomes seconds; a gain is computed from a
// line of at least one sample (a line re-sized to no delay still loops through one sample) and stays below
// 1 (reverb::kMaxLineGain), so NaN, negative or endless settings silence a line or sustain it, never grow
// it. Decay times below 1 ms, or NaN, give gain 0.
//
// Re-sizing allocates only when a line's power-of-two ring size changes. An owner that sets reserveRings to
// the capped maximum first keeps every later length change free of allocation. Audio or owner thread through
// the owning effect; no lock.
class EfficientFDNBase : public ReverbBase {
public:
    explicit EfficientFDNBase(int32_t lineCount);
    ~EfficientFDNBase() override;

    void setDecayTime(bool recalculate, float seconds) override;
    // Zeroes every line and filter memory; settings and gains stay.
    void clear() override;
    // Offsets of lines 2 to N-1: +seconds for even, -seconds for odd lines, plus delaySpreadCurve * delay^2.
    void setDelaySpread(bool recalculate, float seconds) override;
    void setSampleRate(bool recalculate, float rate) override;

    // Line `line` (0 .. N-1, others ignored) gets length samples at 44.1 kHz, truncated toward zero. With
    // recalculate only that line is re-sized; gains wait for recalculate().
    virtual void setDelayLength(int32_t line, bool recalculate, float length);
    // Stores the curve and recomputes the spread offsets as setDelaySpread does.
    virtual void setDelaySpreadCurve(bool recalculate, float curve);
    // A curve of 0 or less, or NaN, is ignored (nothing is recomputed either).
    virtual void setDecayCurve(bool recalculate, float curve);
    virtual void setDampingWithTilt(bool recalculate, float damping, float tilt);
    virtual void setToneDampingWithTilt(bool recalculate, float toneDamping, float tilt);
    // Recomputes every line gain from the lengths, the rate, the decay time and the decay curve.
    virtual void recalculate();

    // From now on every line keeps a ring of ringSize floats (reverb::resizeWithinRing), allocating here
    // once when a line's ring is smaller. 0 goes back to rings sized by the delay alone.
    void reserveRings(uint32_t ringSize);
    // Writes line i's delay + offset into its settings and, with resize, re-sizes it.
    void applyLineLength(int32_t i, bool resize);
    // Seconds line i delays: delay + offset.
    float lineLength(int32_t i) const;

    std::vector<EfficientDelayLine> lines;
    int32_t lineCount;
    std::vector<float> lineGain;     // feedback gain of each line
    std::vector<float> lineDelay;    // seconds
    std::vector<float> lineOffset;   // seconds, from the spread
    std::vector<float> filterMemory; // four per line, zeroed by clear, for the cores that filter their loops
    float sampleRate = 44100.0f;
    float decayTime = 1.0f; // seconds to fall by 60 dB
    float damping = 0.0f;
    float toneDamping = 0.0f;
    float delaySpread = 0.0f;      // seconds
    float delaySpreadCurve = 0.0f; // weight of the length-dependent part of the offsets
    float toneDampingTilt = 0.0f;
    float dampingTilt = 0.0f;
    float decayCurve = 1.0f; // base c of the per-line decay factor c^(i / N); always > 0
    uint32_t reservedRing = 0;

protected:
    void resizeLine(int32_t i);

private:
    void applySpread(bool recalculate);
};

} // namespace TESK
