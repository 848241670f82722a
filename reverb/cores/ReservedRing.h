#pragma once

#include "dsp/blocks/EfficientDelayLine.h"

#include <cstdint>

// Delay memory sized once to the capped maximum of a reverb's parameters, so that a length change during
// processing never reallocates: the owner picks a ring size for its longest allowed line (ringSizeFor) when
// the sample rate is set, and re-sizes each line within it (resizeWithinRing) from then on. One owner
// thread; only a line whose ring is smaller than asked (the first call, or a new rate) allocates.
namespace TESK::reverb {

// The smallest power of two that holds a delay of `samples` (plus the few samples the fractional reads
// look beyond it), at most EfficientDelayLine::kMaxDelaySamples.
uint32_t ringSizeFor(double samples);

// line.resize() with the margin chosen so that the ring is exactly ringSize floats whatever the line's
// delay, as long as the delay fits (delaySamples + 2 <= ringSize); a longer delay grows the ring the usual
// way. The delay itself (delaySamples, readIndex) is what resize gives.
void resizeWithinRing(EfficientDelayLine& line, uint32_t ringSize);

} // namespace TESK::reverb
