#include "dsp/blocks/EfficientDelayLine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace TESK {

namespace {

// Delay in samples for sizing, limited to [0, kMaxDelaySamples]; NaN counts as 0.
float clampedDelay(float delay) {
    if (!(delay > 0.0f)) return 0.0f;
    return std::min(delay, static_cast<float>(EfficientDelayLine::kMaxDelaySamples));
}

} // namespace

void EfficientDelayLine::resize() {
    if (sampleRate == 0.0f) return;
    const float delay = clampedDelay((delayTime + modulationHeadroom) * sampleRate);
    const float need = std::min(static_cast<float>(margin) + delay,
                                static_cast<float>(EfficientDelayLine::kMaxDelaySamples));
    uint32_t newSize = 2;
    while (static_cast<float>(newSize) < need) newSize *= 2;

    delaySamples = static_cast<uint32_t>(delay);
    readIndex = writeIndex - delaySamples;
    if (buffer && size == newSize) return;

    // The audio thread may get here; an exception must not escape, so a failed allocation keeps the old
    // ring (reads and writes stay masked inside it) and only a line without any ring falls back to two
    // floats.
    std::unique_ptr<float[]> ring(new (std::nothrow) float[newSize]);
    if (!ring) {
        if (buffer) return;
        newSize = 2;
        ring.reset(new float[newSize]);
    }
    std::fill(ring.get(), ring.get() + newSize, 0.0f);
    buffer = std::move(ring);
    size = newSize;
    mask = newSize - 1;
}

void EfficientDelayLine::clear() {
    fill(0.0f);
}

void EfficientDelayLine::fill(float value) {
    if (buffer) std::fill(buffer.get(), buffer.get() + size, value);
    writeIndex = 0;
    readIndex = 0u - delaySamples;
}

float EfficientDelayLine::windowMax() const {
    if (!buffer) return 0.0f;
    float largest = buffer[0];
    for (uint32_t j = 0; j + 1 < delaySamples; ++j)
        largest = std::max(largest, buffer[(readIndex + j) & mask]);
    return largest;
}

float EfficientDelayLine::windowMaxAbs() const {
    if (!buffer) return 0.0f;
    float largest = std::abs(buffer[0]);
    for (uint32_t j = 0; j + 1 < delaySamples; ++j)
        largest = std::max(largest, std::abs(buffer[(readIndex + j) & mask]));
    return largest;
}

void exchangeRingBlock(EfficientDelayLine& line, float* block, int n) {
    if (!line.buffer || n <= 0) return;
    float* ring = line.buffer.get();
    const uint32_t m = line.mask;
    const uint32_t size = line.size;
    uint32_t w = line.writeIndex;
    uint32_t r = line.readIndex;
    const uint32_t gap = r - w + size; // size - delaySamples: how far reads trail writes

    if (gap < 16) {
        if (gap == 0) {
            // A delay of the whole ring reads the slot the same sample is about to overwrite: read first,
            // or the sample would come straight back instead of a ring later.
            for (int i = 0; i < n; ++i) {
                const float out = ring[r & m];
                ring[w & m] = block[i];
                block[i] = out;
                ++w;
                ++r;
            }
        } else {
            for (int i = 0; i < n; ++i) {
                ring[w & m] = block[i];
                ++w;
                block[i] = ring[r & m];
                ++r;
            }
        }
        line.writeIndex = w;
        line.readIndex = r;
        return;
    }

    // A chunk never longer than gap cannot overwrite a slot that the same chunk still has to read.
    uint32_t remaining = static_cast<uint32_t>(n);
    float* at = block;
    while (remaining > 0) {
        const uint32_t c = std::min({size - (r & m), size - (w & m), remaining, gap});
        std::memcpy(ring + (w & m), at, c * sizeof(float));
        std::memcpy(at, ring + (r & m), c * sizeof(float));
        r += c;
        w += c;
        at += c;
        remaining -= c;
    }
    if (w > 16u * size) {
        w &= m;
        r = w - line.delaySamples;
    }
    line.writeIndex = w;
    line.readIndex = r;
}

} // namespace TESK
