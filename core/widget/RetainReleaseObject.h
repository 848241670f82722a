#pragma once

#include <cstdint>

namespace TESK {

// Intrusive reference count: the OS layer, the graphics layer, every widget (so every effect and the plug-in
// instance) and the instrument's voices inherit it. The count starts at 0, not 1: a creator that keeps an
// object retains it like every other owner, and the release that brings the count to 0 deletes the object.
// An object nobody ever retained is deleted by its creator directly.
//
// Threads: any. With lock = true (every caller in the engine passes it) the change runs inside the OS layer's
// critical section 8, the innermost lock of the engine (order 17, 19, 8); without an OS layer there is
// nothing to lock with and the count changes unguarded. The count itself is a plain integer: getCount and
// unlocked changes race with locked ones.
class RetainReleaseObject {
public:
    RetainReleaseObject() = default;
    RetainReleaseObject(const RetainReleaseObject&) = delete;
    RetainReleaseObject& operator=(const RetainReleaseObject&) = delete;
    virtual ~RetainReleaseObject() = default;

    // Adds 1; answers the count as read after leaving the lock.
    virtual int32_t retain(bool lock);
    // Subtracts 1; deletes the object, after leaving the lock, when that brings the count to exactly 0.
    // Answers the count reached (-1 for an object nobody retained, which is not deleted).
    virtual int32_t release(bool lock);
    // Called inside the lock after every change with the count before the change. Overrides must not take
    // critical sections 17 or 19 (lock order).
    virtual void countChanged(int32_t previousCount);
    virtual int32_t getCount() const { return count; }

private:
    int32_t count = 0;
};

} // namespace TESK
