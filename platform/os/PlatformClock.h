#pragma once

#include <cstdint>

namespace TESK {

// Milliseconds of the system's monotonic clock (time since an unspecified start, never going back). Any
// thread, no allocation, no lock.
uint64_t monotonicMilliseconds();

// Suspends the calling thread for the given milliseconds; 0 or less returns at once.
void sleepMilliseconds(int32_t milliseconds);

} // namespace TESK
