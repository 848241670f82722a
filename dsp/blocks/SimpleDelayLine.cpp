/*
 * Sizes and fills the ring of a SimpleDelayLine. setLength() derives the length from the nominal
 * 44.1 kHz length, the offset and the rate. On a change it rebuilds the ring starting from the old
 * current slot, then points position, current and last at the new ring.
 */
#include "dsp/blocks/SimpleDelayLine.h"

#include <algorithm>

namespace TESK {

void SimpleDelayLine::clear() {
    if (buffer) std::fill(buffer.get(), buffer.get() + length, 0.0f);
    position = 0;
    current = buffer.get();
    last = buffer ? buffer.get() + length - 1 : nullptr;
}

void SimpleDelayLine::setLength() {
    // 2.2675737e-5 is 1/44100 in single precision, as the lengths were always scaled.
    const float samples = (static_cast<float>(samples44k) * 2.2675737e-5f + offsetSeconds) * sampleRate;
    // NaN, negative and absurd lengths would make the float-to-int conversion undefined.
    int32_t newLength = 1;
    // A NaN fails this comparison and keeps 1; 4410 samples with no offset at 48000 Hz give about
    // 0.1 s, so about 4800 samples.
    if (samples >= 1.0f)
        newLength = samples < static_cast<float>(kMaxLength) ? static_cast<int32_t>(samples) : kMaxLength;
    if (buffer && newLength == length) return;

    std::unique_ptr<float[]> ring(new float[static_cast<size_t>(newLength)]);
    if (buffer && length > 0) {
        // A negative position is wrapped into [0, length) before copying.
        int32_t from = position % length;
        if (from < 0) from += length;
        for (int32_t i = 0; i < newLength; ++i) {
            ring[i] = buffer[from];
            if (++from == length) from = 0;
        }
    } else {
        std::fill(ring.get(), ring.get() + newLength, 0.0f);
    }
    buffer = std::move(ring);
    length = newLength;
    lastIndex = newLength - 1;
    position = 0;
    current = buffer.get();
    last = buffer.get() + lastIndex;
}

} // namespace TESK
