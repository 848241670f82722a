#pragma once

#include "core/os/OSApi.h"

#include <cstdint>

namespace TESK {

// The few OS-layer services the widget tree needs, each safe to use while no OS layer exists: widgets are
// built and destroyed in tests, tools and at module teardown without one.

// Milliseconds of the OS layer's monotonic clock; 0 without an OS layer.
inline uint64_t osTimeMs() {
    OSApi* os = globalOS;
    return os != nullptr ? os->getTimeMs() : 0;
}

// Holds one numbered critical section of the OS layer for its scope; nothing when no OS layer exists. The
// layer entered is the one left, even if the global pointer changes meanwhile. GUI and host threads only.
class ScopedOsSection {
public:
    explicit ScopedOsSection(int32_t section) : os(globalOS), section(section) {
        if (os != nullptr) os->enterCriticalSection(section);
    }
    ~ScopedOsSection() {
        if (os != nullptr) os->leaveCriticalSection(section);
    }
    ScopedOsSection(const ScopedOsSection&) = delete;
    ScopedOsSection& operator=(const ScopedOsSection&) = delete;

private:
    OSApi* os;
    int32_t section;
};

} // namespace TESK
