/*
 * Replaces the process-wide operator new and delete so that, while the shared counting flag is
 * set, each allocation adds to a call count, a requested-byte total and a live-byte balance, and
 * each free subtracts from that balance. The operators only read and update the anonymous atomics.
 * AllocationCounter's methods zero and arm them in start, disarm them in stop, and read them at
 * any time. Blocks come from malloc or aligned_alloc and go back through free, whichever delete
 * form is called.
 */
#include "tests/reverb/support/AllocationCounter.h"

#include <atomic>
#include <malloc.h>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<int64_t> counted{0};
std::atomic<int64_t> countedBytes{0};
std::atomic<int64_t> liveBytes{0}; // allocated minus freed while counting

void* allocate(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) {
        counted.fetch_add(1, std::memory_order_relaxed);
        countedBytes.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed);
    }
    // A zero-byte request asks malloc for 1 byte so that a non-null block comes back. The live
    // balance adds the allocator's usable size rather than the requested size, so it matches what
    // release later subtracts.
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        if (counting.load(std::memory_order_relaxed))
            liveBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
        return block;
    }
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    if (counting.load(std::memory_order_relaxed)) {
        counted.fetch_add(1, std::memory_order_relaxed);
        countedBytes.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed);
    }
    const auto a = static_cast<std::size_t>(alignment);
    // aligned_alloc is given a size that is a multiple of the alignment: 100 bytes at alignment 64
    // rounds to 128, and 0 bytes becomes 1 and then 64.
    const std::size_t rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;
    if (void* block = std::aligned_alloc(a, rounded)) {
        if (counting.load(std::memory_order_relaxed))
            liveBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
        return block;
    }
    throw std::bad_alloc();
}

// Subtracts the usable size of any block freed while counting, including blocks allocated before
// start, so heldBytes can fall below zero.
void release(void* block) {
    if (block != nullptr && counting.load(std::memory_order_relaxed))
        liveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
    std::free(block);
}

} // namespace

// GCC takes free() inside a replaced operator delete for a mismatched pair; here it is the pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
// The size the caller passes is ignored; release asks the allocator for it instead.
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    release(block);
}

namespace TESK::test {

// Zeroes all three totals before setting the flag, so allocations counted afterwards add to fresh
// totals.
void AllocationCounter::start() {
    counted.store(0);
    countedBytes.store(0);
    liveBytes.store(0);
    counting.store(true);
}

// bytes and heldBytes keep their values after stop until the next start.
int64_t AllocationCounter::stop() {
    counting.store(false);
    return counted.load();
}

int64_t AllocationCounter::count() const {
    return counted.load();
}

int64_t AllocationCounter::bytes() const {
    return countedBytes.load();
}

int64_t AllocationCounter::heldBytes() const {
    return liveBytes.load();
}

} // namespace TESK::test
