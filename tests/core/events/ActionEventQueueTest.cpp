/*
 * Tests ActionEventQueue as a bounded ring of ActionEvent records. The tests cover capacity
 * rounding, what pop answers when the queue is empty, refusal when full, order and texts across
 * the 32-bit counter wrap, growth with unread records, and one producer thread against one
 * consumer thread. Several tests pass a second constructor argument near UINT32_MAX so the
 * counters wrap within a few dozen pushes.
 */
#include "core/events/ActionEventQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>

using namespace TESK;

namespace {

// Lists the fields an empty pop must leave: type actionNone, zero numbers, null pointers and a
// text whose getLength is 1.
void expectEmptyRecord(const ActionEvent& event) {
    EXPECT_EQ(event.type, actionNone);
    EXPECT_EQ(event.a, 0);
    EXPECT_EQ(event.b, 0);
    EXPECT_EQ(event.x, 0.0f);
    EXPECT_EQ(event.y, 0.0f);
    EXPECT_EQ(event.text.getLength(), 1);
    EXPECT_EQ(event.data, nullptr);
    EXPECT_EQ(event.sender, nullptr);
}

} // namespace

TEST(ActionEventQueue, CapacityIsThePowerOfTwoAtOrAboveTheRequest) {
    const struct {
        int requested;
        int capacity;
    } cases[] = {{0, 16384}, {1000, 1024}, {1024, 1024}, {1025, 2048}, {1, 1}, {-3, 1}, {3, 4}};
    for (const auto& c : cases) {
        ActionEventQueue queue(c.requested);
        EXPECT_EQ(queue.getCapacity(), c.capacity) << "requested " << c.requested;
    }
}

TEST(ActionEventQueue, EmptyQueueAnswersNoneAndChangesNothing) {
    ActionEventQueue queue(4);
    expectEmptyRecord(queue.pop());
    ActionEvent into(actionRefresh, 5);
    // pop(into) on an empty queue must return false and leave the destination alone, which is
    // checked by its type staying actionRefresh.
    EXPECT_FALSE(queue.pop(into));
    EXPECT_EQ(into.type, actionRefresh);
    EXPECT_EQ(queue.getUnreadCount(), 0u);

    ASSERT_TRUE(queue.push(ActionEvent(actionTick, 1)));
    EXPECT_EQ(queue.pop().a, 1);
    expectEmptyRecord(queue.pop());
}

TEST(ActionEventQueue, FullRingRefusesInsteadOfOverwriting) {
    ActionEventQueue queue(4);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(queue.push(ActionEvent(actionTick, i)));
    // The fifth push is refused and the four stored records stay. After one pop there is room for
    // exactly one more, which arrives after 1..3.
    EXPECT_FALSE(queue.push(ActionEvent(actionValueWatched, 99)));
    EXPECT_EQ(queue.getUnreadCount(), 4u);
    EXPECT_EQ(queue.pop().a, 0);
    EXPECT_TRUE(queue.push(ActionEvent(actionValueWatched, 4)));
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(queue.pop().a, i);
    EXPECT_EQ(queue.pop().type, actionNone);
}

TEST(ActionEventQueue, OrderAndTextsSurviveTheCounterWrap) {
    ActionEventQueue queue(32, UINT32_MAX - 20);
    int nextIn = 0;
    int nextOut = 0;
    // Keep a few records outstanding while the counters pass 2^32.
    for (int round = 0; round < 20; ++round) {
        for (int k = 0; k < 3; ++k, ++nextIn) {
            const std::string text = "record " + std::to_string(nextIn);
            ASSERT_TRUE(queue.push(ActionEvent(actionTick, nextIn, 0, text.c_str())));
        }
        for (int k = 0; k < 2; ++k, ++nextOut) {
            const ActionEvent event = queue.pop();
            ASSERT_EQ(event.a, nextOut);
            ASSERT_EQ(std::string(event.text.getText()), "record " + std::to_string(nextOut));
        }
    }
    EXPECT_EQ(queue.getUnreadCount(), 20u);
}

TEST(ActionEventQueue, GrowKeepsUnreadRecordsInOrder) {
    // With 4 slots and a counter start of 2, the records sit across the ring's end before grow.
    // After one pop three remain, and the doubled ring of 8 takes exactly five more before
    // refusing.
    ActionEventQueue queue(4, 2);
    for (int i = 0; i < 4; ++i) queue.push(ActionEvent(actionTick, i, 0, "t"));
    queue.pop();
    queue.grow();
    EXPECT_EQ(queue.getCapacity(), 8);
    EXPECT_EQ(queue.getUnreadCount(), 3u);
    for (int i = 4; i < 9; ++i) EXPECT_TRUE(queue.push(ActionEvent(actionTick, i)));
    EXPECT_FALSE(queue.push(ActionEvent(actionTick, 9)));
    for (int i = 1; i < 9; ++i) EXPECT_EQ(queue.pop().a, i);
}

// One producer and one consumer thread, the way the GUI and audio threads use it. Run under
// ThreadSanitizer too (TESK_TSAN): the slot copies must be ordered by the counters alone.
TEST(ActionEventQueue, OneProducerOneConsumerThread) {
    constexpr int kRecords = 200000;
    // With only 64 slots for 200000 records, the threads often wait on each other, and starting
    // near UINT32_MAX puts the wrap inside the run.
    ActionEventQueue queue(64, UINT32_MAX - 1000);
    std::thread producer([&] {
        char text[32];
        for (int i = 0; i < kRecords;) {
            std::snprintf(text, sizeof(text), "n%d", i);
            // Every third record, with i divisible by 3, carries no text, so both missing and
            // copied texts cross between the threads.
            if (queue.push(ActionEvent(actionValueWatched, i, -i, (i % 3) ? text : nullptr, nullptr,
                                       static_cast<float>(i))))
                ++i;
            else
                std::this_thread::yield();
        }
    });

    int expected = 0;
    bool inOrder = true;
    ActionEvent event;
    char text[32];
    while (expected < kRecords && inOrder) {
        if (!queue.pop(event)) {
            std::this_thread::yield();
            continue;
        }
        std::snprintf(text, sizeof(text), "n%d", expected);
        inOrder = event.type == actionValueWatched && event.a == expected && event.b == -expected &&
                  event.x == static_cast<float>(expected) &&
                  (expected % 3 ? event.text == text : event.text.isEmpty());
        if (!inOrder) ADD_FAILURE() << "record " << expected << " arrived as a=" << event.a;
        ++expected;
    }
    producer.join();
    EXPECT_EQ(expected, kRecords);
    EXPECT_EQ(queue.pop().type, actionNone);
}
