#include "engine/instance/InstanceLifetimeLock.h"

#include <mutex>
#include <new>

namespace TESK {

namespace {

// Never destroyed: a host may still close an instance from a static destructor at process end. It lives in
// the module's own storage rather than on the heap, so a host that loads and unloads the module again and
// again (a plug-in scanner) does not lose a block each time.
std::recursive_mutex& lifetimeMutex() {
    alignas(std::recursive_mutex) static unsigned char storage[sizeof(std::recursive_mutex)];
    static std::recursive_mutex* mutex = new (storage) std::recursive_mutex();
    return *mutex;
}

} // namespace

InstanceLifetimeLock::InstanceLifetimeLock() {
    lifetimeMutex().lock();
}

InstanceLifetimeLock::~InstanceLifetimeLock() {
    lifetimeMutex().unlock();
}

} // namespace TESK
