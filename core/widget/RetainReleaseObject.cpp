#include "core/widget/RetainReleaseObject.h"

#include "core/os/OSApi.h"

namespace TESK {

namespace {

constexpr int32_t kReferenceCountSection = 8;

// The OS layer whose section was entered, so that the same one is left even when the object being released
// is the OS layer itself (its destructor clears the global pointer).
OSApi* enterCountLock(bool lock) {
    OSApi* os = lock ? globalOS : nullptr;
    if (os != nullptr) os->enterCriticalSection(kReferenceCountSection);
    return os;
}

void leaveCountLock(OSApi* os) {
    if (os != nullptr) os->leaveCriticalSection(kReferenceCountSection);
}

} // namespace

int32_t RetainReleaseObject::retain(bool lock) {
    OSApi* os = enterCountLock(lock);
    const int32_t previous = count;
    count = previous + 1;
    countChanged(previous);
    leaveCountLock(os);
    return count;
}

int32_t RetainReleaseObject::release(bool lock) {
    OSApi* os = enterCountLock(lock);
    const int32_t previous = count;
    count = previous - 1;
    countChanged(previous);
    const int32_t reached = count;
    leaveCountLock(os);
    if (reached == 0) delete this;
    return reached;
}

void RetainReleaseObject::countChanged(int32_t) {}

} // namespace TESK
