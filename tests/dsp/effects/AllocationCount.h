#pragma once

// Counting the allocations of a test program, so a test can show that the audio thread's work allocates
// nothing. The count only moves in a program that includes CountedAllocations.h (in one of its files).

#include <gtest/gtest.h>

#include <atomic>

namespace TESK::test {

inline std::atomic<bool> countingAllocations{false};
inline std::atomic<long> allocationsCounted{0};
// Set at start-up by the replaced operators; without them every count would be 0.
inline std::atomic<bool> allocationCountingInstalled{false};

// The allocations made by work(), counted from zero.
template <class Work> long allocationsDuring(Work&& work) {
    EXPECT_TRUE(allocationCountingInstalled.load()) << "the program does not count allocations";
    allocationsCounted = 0;
    countingAllocations = true;
    work();
    countingAllocations = false;
    return allocationsCounted.load();
}

} // namespace TESK::test
