#pragma once

#include "core/os/OSApi.h"

namespace TESK {

// Seconds of the OS layer's clock as the animated displays measure their steps (OSApi::resetTimer); 0
// without an OS layer, so displays built in tools simply do not animate. GUI thread.
inline double displayClockSeconds() {
    OSApi* os = globalOS;
    return os != nullptr ? os->resetTimer() : 0.0;
}

} // namespace TESK
