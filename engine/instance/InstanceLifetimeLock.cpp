#include "engine/instance/InstanceLifetimeLock.h"

#include <mutex>

namespace TESK {

namespace {

// Never destroyed: a host may still close an instance from a static destructor at process end.
std::recursive_mutex& lifetimeMutex() {
    static auto* mutex = new std::recursive_mutex();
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
