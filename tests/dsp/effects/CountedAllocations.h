#pragma once

// Replaces every form of the global operator new with one that counts while a test asks for it (see
// AllocationCount.h); rings allocate with the nothrow array form, and a sanitizer runtime would otherwise
// supply its own operators, which would not count.
//
// The replacements are definitions: include this header in exactly one source file of a test program.

#include "tests/dsp/effects/AllocationCount.h"

#include <cstdlib>
#include <new>

namespace TESK::test {
namespace {

void* countedAllocation(std::size_t size) noexcept {
    if (countingAllocations.load(std::memory_order_relaxed)) allocationsCounted.fetch_add(1);
    return std::malloc(size == 0 ? 1 : size);
}

[[maybe_unused]] const bool installed = (allocationCountingInstalled = true);

} // namespace
} // namespace TESK::test

// GCC takes free() inside a replaced operator delete for a mismatched pair; here it is the pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    if (void* block = TESK::test::countedAllocation(size)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* block = TESK::test::countedAllocation(size)) return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return TESK::test::countedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return TESK::test::countedAllocation(size);
}
// Out of line, so that the optimiser does not see array allocations reach free and warn about it.
[[gnu::noinline]] void operator delete(void* block) noexcept {
    std::free(block);
}
[[gnu::noinline]] void operator delete[](void* block) noexcept {
    std::free(block);
}
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
[[gnu::noinline]] void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
