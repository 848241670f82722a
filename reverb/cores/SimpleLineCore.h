#pragma once

#include "reverb/cores/ReverbBase.h"
#include "reverb/cores/SimpleLineBank.h"

#include <cstdint>

namespace TESK {

// What the classic network and comb cores share: a bank of exact-length lines (SimpleLineBank), the rate,
// decay, damping and tone damping settings and their setters, which store and, with recalculate, re-size
// (for the rate) and call the core's recalculate. Each core adds its line lengths, its spread pattern and its
// gain rule. One owner thread; re-sizing allocates when a length changes.
class SimpleLineCore : public ReverbBase {
public:
    explicit SimpleLineCore(int32_t lineCount);
    ~SimpleLineCore() override;

    void setDecayTime(bool recalculate, float seconds) override;
    // Zeroes every line and filter memory; settings stay.
    void clear() override;
    void setSampleRate(bool recalculate, float rate) override;
    void setDamping(bool recalculate, float amount) override;
    void setToneDamping(bool recalculate, float amount) override;
    // Every line's gain and coefficient pairs from the current settings.
    virtual void recalculate() = 0;

    SimpleLineBank bank;
    float sampleRate = 44100.0f;
    float decayTime = 1.0f; // seconds to fall by 60 dB
    float damping = 0.0f;
    float toneDamping = 0.0f;

protected:
    // The construction every such core shares: each line's default length (samples at 44.1 kHz, sized), then
    // decay 1 s, no damping, 44100 Hz and one recalculation, all through this class's setters.
    void start(const float* lengths);
    // Line i gets length samples at 44.1 kHz when 0 <= i < count; with recalculate it is re-sized.
    void setLineLength(int32_t i, bool recalculate, float length);
    // Offsets of lines from..count-1: +seconds for even, -seconds for odd lines; with recalculate the lines
    // are re-sized and the core recalculated.
    void spreadFrom(int32_t from, bool recalculate, float seconds);
    // Every line's pairs for the gain the rule gives its length, rate and the decay time.
    void setPairsFrom(float (*gainRule)(int32_t samples, float rate, float decayTime));
};

} // namespace TESK
