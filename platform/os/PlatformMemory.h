#pragma once

#include <cstdint>

namespace TESK {

// Physical memory of the machine in bytes; 0 when the system does not say. Any thread.
uint64_t totalMemoryBytes();
uint64_t freeMemoryBytes();

} // namespace TESK
