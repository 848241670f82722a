/*
 * Reads the SSE control register, ORs in the two denormal bits and writes it back only if one was
 * missing; the destructor restores the saved word under that same condition.
 */
#include "engine/instance/ScopedCPUFlags.h"

#include <xmmintrin.h>

namespace TESK {

ScopedCPUFlags::ScopedCPUFlags() : savedControl(readControl()) {
    const uint32_t wanted = savedControl | kDenormalModes;
    if (wanted != savedControl) {
        writeControl(wanted);
        changed = true;
    }
}

ScopedCPUFlags::~ScopedCPUFlags() {
    if (changed) writeControl(savedControl);
}

uint32_t ScopedCPUFlags::readControl() {
    return _mm_getcsr();
}

void ScopedCPUFlags::writeControl(uint32_t control) {
    _mm_setcsr(control);
}

} // namespace TESK
