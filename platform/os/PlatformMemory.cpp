/*
 * Reads total and free physical memory from sysinfo.
 */
#include "platform/os/PlatformMemory.h"

#include <sys/sysinfo.h>

namespace TESK {

uint64_t totalMemoryBytes() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    // The count is in units of mem_unit bytes and is widened to 64 bits before multiplying.
    return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

uint64_t freeMemoryBytes() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    return static_cast<uint64_t>(info.freeram) * info.mem_unit;
}

} // namespace TESK
