#pragma once

#include <cstdint>
#include <memory>

namespace TESK {

// Circular float delay line on a power-of-two ring indexed with a mask: the history of almost every delay
// effect, allpass stage and reverb. The owners read and write `buffer` themselves: a sample goes to
// buffer[writeIndex & mask] and writeIndex steps; a fixed-delay read takes buffer[readIndex & mask] and
// readIndex steps; fractional reads work out their position from writeIndex. Both indices grow without
// bound and wrap modulo 2^32, which the power-of-two mask absorbs.
//
// After changing delayTime, modulationHeadroom, margin or sampleRate the owner calls resize(). It allocates
// only when the ring's power-of-two size changes, so it may be called on the audio thread while the needed
// size stays within the same power of two. Delay lengths come from expressions: resize treats a negative or
// NaN length as 0 and caps it at kMaxDelaySamples, so no value can hang it or make it allocate without
// bound; a failed allocation keeps the old ring.
//
// One owner thread; no lock. Move-only (the ring is owned).
class EfficientDelayLine {
public:
    // The longest delay in samples, and the largest ring (margin included): 2^24 samples (64 MB), 87 s at
    // 192 kHz.
    static constexpr uint32_t kMaxDelaySamples = 1u << 24;

    EfficientDelayLine() = default;
    EfficientDelayLine(EfficientDelayLine&&) noexcept = default;
    EfficientDelayLine& operator=(EfficientDelayLine&&) noexcept = default;
    virtual ~EfficientDelayLine() = default;

    // Recomputes delaySamples and readIndex from the settings and reallocates (zeroed) only when the
    // power-of-two size changes; a ring of unchanged size keeps its contents. Nothing at a sample rate of 0.
    void resize();
    // Zeroes the ring (if any); writeIndex 0, readIndex -delaySamples.
    void clear();
    // Sets every float of the ring (if any) to value; indices as for clear.
    void fill(float value);
    // The largest of buffer[0] and of the delaySamples - 1 values from readIndex on (0 without a ring).
    float windowMax() const;
    // The same over absolute values.
    float windowMaxAbs() const;

    std::unique_ptr<float[]> buffer; // the ring, null until the first resize
    uint32_t size = 1;               // floats in buffer; a power of two >= 2 once allocated
    uint32_t mask = 0;               // size - 1
    float delayTime = 0.0f;          // seconds
    uint32_t writeIndex = 0;         // next write, masked on use
    uint32_t readIndex = 0;          // writeIndex - delaySamples, modulo 2^32
    uint32_t delaySamples = 0;       // (delayTime + modulationHeadroom) * sampleRate, truncated
    uint32_t margin = 0;             // samples the ring holds beyond the delay
    float sampleRate = 44100.0f;
    float modulationHeadroom = 0.0f; // seconds added to delayTime for sizing: room for a modulated read
};

// Writes the n samples of block into the line and replaces them, in place, by the samples that come out of
// its delay: each output is the input of delaySamples samples earlier (the line's history supplies the
// first ones). Both indices advance by n. Works in chunks of two memory copies that never cross the ring's
// end; a delay within 16 samples of the ring size goes sample by sample. Nothing without a ring.
void exchangeRingBlock(EfficientDelayLine& line, float* block, int n);

} // namespace TESK
