/*
 * Tests AnimationVectorHolder, which holds per-widget entries with a rate and a visibility flag
 * and, on each tickAnimations, calls update on the entries that are due with the current clock
 * time. ScopedManualClockOS supplies a clock that the tests set through os->now, starting at 5000.
 * Animated records the time and rate of each update and can run a callback inside it, so entries
 * can be added or removed while the holder walks its list. Each test removes its entries before
 * its widgets go out of scope.
 */
#include "core/widget/AnimationVectorHolder.h"

#include "core/widget/Container.h"
#include "core/widget/Widget.h"
#include "tests/support/ManualClockOS.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace TESK {
namespace {

// Counts its updates and runs an optional action inside them.
class Animated : public Widget {
public:
    Animated() : Widget(Rect(0, 0, 10, 10), nullptr) {}
    void update(int32_t framesPerSecond, uint64_t timeMs) override {
        updates.push_back(timeMs);
        lastRate = framesPerSecond;
        if (onUpdate) onUpdate();
    }
    std::vector<uint64_t> updates;
    int32_t lastRate = -1;
    std::function<void()> onUpdate;
};

class AnimationVectorHolderTest : public ::testing::Test {
protected:
    // The clock is set first so that the tick reads this time.
    void tickAt(uint64_t ms) {
        os->now = ms;
        holder.tickAnimations();
    }
    ScopedManualClockOS os{5000};
    AnimationVectorHolder holder;
};

// A rate of 0 updates on every tick and never sets a due time; it stays 0.
TEST_F(AnimationVectorHolderTest, RateZeroUpdatesEveryTickAndLeavesItsDueTimeAlone) {
    Animated widget;
    holder.addAnimation(&widget, 0, false);
    for (uint64_t t = 5000; t < 5005; ++t) tickAt(t);
    EXPECT_EQ((std::vector<uint64_t>{5000, 5001, 5002, 5003, 5004}), widget.updates);
    EXPECT_EQ(0, widget.lastRate);
    EXPECT_EQ(0u, holder.getAnimations()[0].dueTime);
    holder.removeAnimation(&widget);
}

// Rate 10 means 1000 / 10 = 100 ms between updates. Ticks every 10 ms from 5000 to 5250 update at
// 5000, then at 5100 and 5200.
TEST_F(AnimationVectorHolderTest, RateTenUpdatesAtOnceThenEvery100Ms) {
    Animated widget;
    holder.addAnimation(&widget, 10, false);
    for (uint64_t t = 5000; t <= 5250; t += 10) tickAt(t);
    EXPECT_EQ((std::vector<uint64_t>{5000, 5100, 5200}), widget.updates);
    EXPECT_EQ(10, widget.lastRate);
    holder.removeAnimation(&widget);
}

TEST_F(AnimationVectorHolderTest, DueTimesKeepAdvancingAfterWeeksOfUptime) {
    Animated widget;
    holder.addAnimation(&widget, 60, false);
    // The start lies past 2^32 ms, so the due times must be held in more than 32 bits.
    const uint64_t start = (uint64_t{1} << 32) + 3;
    for (uint64_t t = start; t < start + 1000; ++t) tickAt(t);
    // 1000 / 60 = 16 ms apart: 63 updates in a second, not one per tick.
    EXPECT_EQ(63u, widget.updates.size());
    holder.removeAnimation(&widget);
}

// With visibleOnly set, a hidden widget or a hidden direct parent skips the update, but a hidden
// grandparent does not. Of the ticks at 5000 through 5003, only 5000 and 5003 update.
TEST_F(AnimationVectorHolderTest, VisibleOnlyAsksTheWidgetAndItsDirectParent) {
    Container grandParent(Rect(0, 0, 100, 100), nullptr);
    Container parent(Rect(0, 0, 50, 50), nullptr);
    Animated widget;
    grandParent.addChild(&parent, true);
    parent.addChild(&widget, true);
    holder.addAnimation(&widget, 0, true);

    tickAt(5000);
    parent.hide(false);
    tickAt(5001);
    parent.show(false);
    widget.hide(false);
    tickAt(5002);
    widget.show(false);
    grandParent.hide(false); // not asked
    tickAt(5003);
    EXPECT_EQ((std::vector<uint64_t>{5000, 5003}), widget.updates);

    holder.removeAnimation(&widget);
    parent.removeAllChildren();
    grandParent.removeAllChildren();
}

// Adjacent entries of one widget give one update per tick. The third entry of a follows b, so it
// counts again, giving a two updates in all.
TEST_F(AnimationVectorHolderTest, NeighbouringEntriesOfOneWidgetUpdateOncePerTick) {
    Animated a;
    Animated b;
    holder.addAnimation(&a, 0, false);
    holder.addAnimation(&a, 0, false);
    holder.addAnimation(&b, 0, false);
    holder.addAnimation(&a, 0, false); // not a neighbour of the first two
    tickAt(5000);
    EXPECT_EQ(2u, a.updates.size());
    EXPECT_EQ(1u, b.updates.size());
    holder.removeAnimation(&a);
    holder.removeAnimation(&b);
}

// Each removeAnimation prints the entry count before and after the call: the stranger leaves 3, 3,
// and removing both of a's entries gives 3, 1.
TEST_F(AnimationVectorHolderTest, RemovingPrintsTheCountsAndDropsEveryEntryOfTheWidget) {
    Animated a;
    Animated b;
    Animated stranger;
    holder.addAnimation(&a, 0, false);
    holder.addAnimation(&b, 0, false);
    holder.addAnimation(&a, 30, false);

    testing::internal::CaptureStdout();
    holder.removeAnimation(&stranger);
    holder.removeAnimation(&a);
    EXPECT_EQ("3, 3\n3, 1\n", testing::internal::GetCapturedStdout());
    ASSERT_EQ(1, holder.getAnimationCount());
    EXPECT_EQ(&b, holder.getAnimations()[0].widget);
    holder.removeAnimation(&b);
}

TEST_F(AnimationVectorHolderTest, UpdatesMayRemoveAndAddEntriesDuringTheWalk) {
    Animated a, b, c, d;
    std::vector<Animated*> added;
    // a removes itself and b; c adds d (handled in the same tick) and many more (reallocating the list).
    a.onUpdate = [&] {
        holder.removeAnimation(&a);
        holder.removeAnimation(&b);
    };
    c.onUpdate = [&] {
        if (c.updates.size() == 1) {
            holder.addAnimation(&d, 0, false);
            for (int i = 0; i < 64; ++i) {
                added.push_back(new Animated());
                holder.addAnimation(added.back(), 0, false);
            }
        }
    };
    holder.addAnimation(&a, 0, false);
    holder.addAnimation(&b, 0, false);
    holder.addAnimation(&c, 0, false);
    // Output is captured only to keep the removal counts off the test log.
    testing::internal::CaptureStdout();
    tickAt(5000);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(1u, a.updates.size());
    EXPECT_EQ(0u, b.updates.size());
    EXPECT_EQ(1u, c.updates.size());
    EXPECT_EQ(1u, d.updates.size());
    EXPECT_EQ(66, holder.getAnimationCount());

    // The second tick leaves a untouched because a removed itself, and c updates again.
    tickAt(5001);
    EXPECT_EQ(1u, a.updates.size());
    EXPECT_EQ(2u, c.updates.size());

    testing::internal::CaptureStdout();
    holder.removeAnimation(&c);
    holder.removeAnimation(&d);
    // The heap widgets are deleted only after their entries are removed.
    for (Animated* widget : added) {
        holder.removeAnimation(widget);
        delete widget;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, holder.getAnimationCount());
}

// Without an OS layer the clock stays at 0. Rate 25 gives a 40 ms period, so only the first tick
// updates.
TEST(AnimationVectorHolderNoOsTest, TicksWithoutAnOsLayer) {
    AnimationVectorHolder holder;
    Animated widget;
    holder.addAnimation(&widget, 25, false);
    holder.tickAnimations();
    holder.tickAnimations(); // due at 40 ms of a clock that stays at 0
    EXPECT_EQ(1u, widget.updates.size());
    testing::internal::CaptureStdout();
    holder.removeAnimation(&widget);
    testing::internal::GetCapturedStdout();
}

} // namespace
} // namespace TESK
