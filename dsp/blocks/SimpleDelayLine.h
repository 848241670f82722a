#pragma once

#include <cstdint>
#include <memory>

namespace TESK {

// Delay line whose ring holds exactly its length, walked with a slot pointer: the lines of the older reverb
// cores, which embed several. The owner sets samples44k (the length at 44.1 kHz), offsetSeconds and
// sampleRate, calls setLength(), and then reads and writes through current, position and last itself.
//
// setLength keeps the history from the current slot on, so a length change does not silence the line. It
// allocates whenever the length changes. The length is at least 1 and at most kMaxLength samples; a NaN
// or negative length gives 1.
//
// One owner thread; no lock. Move-only (the ring is owned; current and last stay valid across a move).
struct SimpleDelayLine {
    // The longest ring in samples (2^24, 64 MB).
    static constexpr int32_t kMaxLength = 1 << 24;

    // Zeroes the ring (if any) and goes back to its first slot.
    void clear();
    // Recomputes the length from samples44k, offsetSeconds and sampleRate; a ring of a new length gets the
    // old history starting at the current slot (repeating when longer, cut when shorter), or zeros.
    void setLength();

    std::unique_ptr<float[]> buffer; // exactly length floats, null until the first setLength
    int32_t length = 0;              // delay in samples, at least 1 once a ring exists
    int32_t lastIndex = -1;          // length - 1
    int32_t samples44k = 0;          // nominal delay in samples at 44100 Hz
    float sampleRate = 44100.0f;
    int32_t position = 0;       // index of the current slot
    float offsetSeconds = 0.0f; // extra delay
    float* current = nullptr;   // buffer + position
    float* last = nullptr;      // buffer + length - 1
};

} // namespace TESK
