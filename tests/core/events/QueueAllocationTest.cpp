// Counts heap allocations around the queue's hot path: the audio side must not allocate once the ring's
// slots and its own record have held texts of the sizes in use.
#include "core/events/ActionEventQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocationCount{0};

void* countedAllocation(std::size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
} // namespace

// Every form is replaced: a sanitizer runtime supplies its own array forms, which would not count.
// GCC takes free() inside a replaced operator delete for a mismatched pair; here it is the pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    return countedAllocation(size);
}
void* operator new[](std::size_t size) {
    return countedAllocation(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

using namespace TESK;

TEST(ActionEventQueue, HotPathDoesNotAllocateAfterWarmUp) {
    ActionEventQueue queue(8);
    ActionEvent received;
    const ActionEvent withText(actionValueWatched, 1, 2, "a parameter name");
    const ActionEvent withoutText(actionValueWatched, 3, 4);

    // Warm-up: every slot and the receiving record get a text buffer once.
    const long beforeWarmUp = allocationCount.load();
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(queue.push(withText));
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(queue.pop(received));

    const long before = allocationCount.load();
    EXPECT_GT(before - beforeWarmUp, 0); // the counter sees the text copies
    for (int round = 0; round < 100; ++round) {
        ASSERT_TRUE(queue.push(round % 2 ? withText : withoutText));
        ASSERT_TRUE(queue.pop(received));
        EXPECT_EQ(received.a, round % 2 ? 1 : 3);
        // Records without text cost nothing even when popped into a fresh record.
        ASSERT_TRUE(queue.push(withoutText));
        const ActionEvent fresh = queue.pop();
        EXPECT_TRUE(fresh.text.isEmpty());
    }
    EXPECT_EQ(allocationCount.load() - before, 0);
    EXPECT_STREQ(received.text.getText(), "a parameter name");
}
