#pragma once

#include <cstdint>

namespace TESK::test {

// Counts the operator new calls (and the bytes they ask for) of the whole process between start and stop (any
// thread). The kit replaces the global operator new and delete (plain, array, sized and aligned forms) to do
// so; outside a counting window they only pass through to malloc and free.
class AllocationCounter {
public:
    void start();
    // Stops counting and answers the number counted since start.
    int64_t stop();
    // Counted so far (while counting).
    int64_t count() const;
    // Bytes asked for by the calls counted since start (frees are not subtracted).
    int64_t bytes() const;
    // Bytes still held of what was allocated since start: allocations minus what was freed of them and of
    // older blocks (as the allocator counts them, rounding included).
    int64_t heldBytes() const;
};

} // namespace TESK::test
