#include "dsp/blocks/RingRoutines.h"

#include <algorithm>

namespace TESK {

namespace {

int32_t ringSizeFor(double samples) {
    int32_t size = 2;
    while (size < PowerOfTwoRing::kMaxRingSize && static_cast<double>(size) < samples) size *= 2;
    return size;
}

// Installs a ring of newSize holding the old ring's history from position on (zeros without an old ring).
// False when the ring already has that size.
bool replaceRing(PowerOfTwoRing& record, int32_t newSize, uint32_t position) {
    if (record.ring && record.ringSize == newSize) return false;
    std::unique_ptr<float[]> ring(new float[static_cast<size_t>(newSize)]);
    if (record.ring && record.ringSize > 0) {
        const uint32_t oldSize = static_cast<uint32_t>(record.ringSize);
        for (int32_t i = 0; i < newSize; ++i)
            ring[i] = record.ring[(position + static_cast<uint32_t>(i)) % oldSize];
    } else {
        std::fill(ring.get(), ring.get() + newSize, 0.0f);
    }
    record.ring = std::move(ring);
    record.ringSize = newSize;
    record.ringMask = newSize - 1;
    return true;
}

} // namespace

void clearRing(PowerOfTwoRing& record) {
    if (record.ring) std::fill(record.ring.get(), record.ring.get() + record.ringSize, 0.0f);
}

void resizeRingForTime(TimedRing& record) {
    const float samples = record.seconds * 1.1f * record.rate;
    // Truncated toward zero like the integer it stands for; NaN and negatives need no room.
    const double need =
        samples > 0.0f ? static_cast<double>(static_cast<int64_t>(std::min(samples, 1.0e9f))) : 0.0;
    replaceRing(record, ringSizeFor(need), record.position);
}

void resizeRingForLength(LengthRing& record) {
    if (!replaceRing(record, ringSizeFor(2.0 * record.length), record.position)) return;
    const float longest = 0.9f * static_cast<float>(record.length);
    if (record.delay * record.rate >= longest) {
        record.delay = longest / record.rate;
        record.scaledDepth = record.depth * 16384.0f / record.rate;
    }
}

} // namespace TESK
