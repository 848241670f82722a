// Counts heap allocations around the queue's hot path: the audio side must not allocate once the ring's
// slots and its own record have held texts of the sizes in use.
#include "core/events/ActionEventQueue.h"

#include "tests/support/CountedAllocations.h"

#include <gtest/gtest.h>

using namespace TESK;
using TESK::testing::allocationsCounted;
using TESK::testing::countAllocationsHere;

TEST(ActionEventQueue, HotPathDoesNotAllocateAfterWarmUp) {
    ActionEventQueue queue(8);
    ActionEvent received;
    const ActionEvent withText(actionValueWatched, 1, 2, "a parameter name");
    const ActionEvent withoutText(actionValueWatched, 3, 4);

    countAllocationsHere = true;
    // Warm-up: every slot and the receiving record get a text buffer once.
    const long beforeWarmUp = allocationsCounted.load();
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(queue.push(withText));
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(queue.pop(received));

    const long before = allocationsCounted.load();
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
    EXPECT_EQ(allocationsCounted.load() - before, 0);
    EXPECT_STREQ(received.text.getText(), "a parameter name");
}
