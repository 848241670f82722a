#pragma once

#include <atomic>
#include <cstdint>

namespace TESK {

// The one process-wide linear congruential generator (x = x * 214013 + 2531011) that oscillators, noise
// effects, reverb modulators and random colours draw from. It starts at 0 and nothing seeds it.
//
// Any thread, lock-free: the audio and GUI threads may draw at the same time. A draw is a relaxed load and
// store, so two simultaneous draws may see the same value; no user depends on the exact sequence across
// threads, only on each thread seeing the draw rule.
inline std::atomic<uint32_t> globalRandomState{0};

// One draw: 0 .. 32767 from the current state, then the state steps.
inline uint32_t drawRandom() {
    const uint32_t x = globalRandomState.load(std::memory_order_relaxed);
    globalRandomState.store(x * 214013u + 2531011u, std::memory_order_relaxed);
    return (x >> 16) & 0x7fffu;
}

// One draw scaled to [0, 1].
inline float drawRandomUnit() {
    return static_cast<float>(drawRandom()) * 3.0518509e-5f;
}

} // namespace TESK
