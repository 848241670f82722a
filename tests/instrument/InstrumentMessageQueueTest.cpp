/*
 * Tests InstrumentMessageQueue's first-in first-out order across many wraps of its ring and its
 * refusals when full or empty.
 */
#include "instrument/InstrumentMessageQueue.h"

#include <gtest/gtest.h>

namespace TESK {
namespace {

TEST(InstrumentMessageQueueTest, KeepsOrderAcrossTheWrapAndRefusesWhenFull) {
    InstrumentMessageQueue queue(3); // rounded up to 4
    EXPECT_EQ(queue.getCapacity(), 4);
    InstrumentMessage m;
    int next = 0, expected = 0;
    // Three pushes then three pops per round carry the positions past the 4-slot end again and
    // again.
    for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < 3; ++i) {
            m.number = next++;
            ASSERT_TRUE(queue.push(m));
        }
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(queue.pop(m));
            EXPECT_EQ(m.number, expected++);
        }
    }
    // Four pushes fill the capacity, so the fifth is refused.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(queue.push(m));
    EXPECT_FALSE(queue.push(m));
    EXPECT_EQ(queue.getCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(queue.pop(m));
    EXPECT_FALSE(queue.pop(m));
}

} // namespace
} // namespace TESK
