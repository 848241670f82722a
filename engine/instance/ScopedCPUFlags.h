#pragma once

#include <cstdint>

namespace TESK {

// Runs the calling thread with flush-to-zero and denormals-are-zero for the guard's lifetime: the host
// adapter holds one around every audio call, so recursive filters that decay towards zero never fall into
// the slow denormal range. Only what the guard changed is restored, so a host that already runs with these
// modes keeps them, and a host that turned them off gets its own state back.
//
// Affects the SSE control and status register of the calling thread only; no allocation, no lock, a few
// cycles. Construct and destroy it on the same thread.
class ScopedCPUFlags {
public:
    // Bits 15 (flush to zero) and 6 (denormals are zero) of the SSE control and status register.
    static constexpr uint32_t kDenormalModes = 0x8040u;

    ScopedCPUFlags();
    virtual ~ScopedCPUFlags();

    ScopedCPUFlags(const ScopedCPUFlags&) = delete;
    ScopedCPUFlags& operator=(const ScopedCPUFlags&) = delete;

    bool hasChanged() const { return changed; }

    // The register as it is now, and loading it; the guard and its tests use these.
    static uint32_t readControl();
    static void writeControl(uint32_t control);

private:
    bool changed = false;
    uint32_t savedControl = 0;
};

} // namespace TESK
