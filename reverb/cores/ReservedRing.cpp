#include "reverb/cores/ReservedRing.h"

#include <algorithm>
#include <cmath>

namespace TESK::reverb {

uint32_t ringSizeFor(double samples) {
    const double need = std::isfinite(samples) ? std::max(samples, 0.0) + 3.0 : 3.0;
    uint32_t size = 4;
    while (size < EfficientDelayLine::kMaxDelaySamples && static_cast<double>(size) < need) size *= 2;
    return size;
}

void resizeWithinRing(EfficientDelayLine& line, uint32_t ringSize) {
    // The delay in samples exactly as resize computes it, so that margin + delay lands in
    // (ringSize / 2, ringSize] and resize keeps (or makes) a ring of ringSize.
    float delay = (line.delayTime + line.modulationHeadroom) * line.sampleRate;
    if (!(delay > 0.0f)) delay = 0.0f;
    delay = std::min(delay, static_cast<float>(EfficientDelayLine::kMaxDelaySamples));
    const auto whole = static_cast<uint32_t>(delay);
    line.margin = ringSize >= 8 && whole + 2 <= ringSize ? ringSize - whole - 2 : 0;
    line.resize();
}

} // namespace TESK::reverb
