#pragma once

#include <atomic>

namespace TESK {

// Plain floats that the GUI thread and the audio thread both touch (script variables, the built-in audio
// variables, expression targets) are read and written through these: relaxed atomic access, which on the
// machines we run on is an ordinary load or store, so a reader sees either the old or the new value and
// never a torn one, and the race detector sees no race. They order nothing else.

inline float loadShared(const float* value) {
    return std::atomic_ref<float>(*const_cast<float*>(value)).load(std::memory_order_relaxed);
}

inline void storeShared(float* value, float x) {
    std::atomic_ref<float>(*value).store(x, std::memory_order_relaxed);
}

} // namespace TESK
