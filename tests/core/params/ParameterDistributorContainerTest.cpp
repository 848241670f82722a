/*
 * Tests how a ParameterDistributorContainer passes parameter gets and sets through a tree of child
 * distributors. A set is broadcast unless the routing cache names a single child for the address.
 * A value get lets the last answering child win, while a data get stops at the first answer. The
 * later tests check that the distributor child list stays in step with the widget children on add,
 * insert and remove, and also while a broadcast is running.
 */
#include "core/params/ParameterDistributorContainer.h"

#include "core/params/ParameterAddress.h"
#include "tests/core/params/ParameterHolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace TESK {
namespace {

constexpr uint32_t kKind = 0x1234u;

class Root : public ParameterDistributorContainer {
public:
    // A concrete root, since the tests need a container with no parent of its own.
    Root() : ParameterDistributorContainer(Rect(0, 0, 100, 100), nullptr) {}
};

// With no children, every output keeps its incoming value.
TEST(ParameterDistributorContainer, ContainerWithoutChildrenLeavesAnswersUntouched) {
    Root root;
    float value = 7.0f;
    bool valid = false;
    root.getParameter(kKind, 1, value, valid);
    EXPECT_FALSE(valid);
    EXPECT_EQ(value, 7.0f);

    const void* bytes = &value;
    int32_t length = 3;
    root.getParameterData(kKind, 1, bytes, length, valid);
    EXPECT_FALSE(valid);
    EXPECT_EQ(bytes, &value);
    EXPECT_EQ(length, 3);
    root.setParameter(kKind, 1, true, 1.0f); // no-op, no crash
}

TEST(ParameterDistributorContainer, BroadcastSetReachesEveryDistributorOfTheTree) {
    ParameterHolder grandchild, a, b, inner;
    Root root;
    for (ParameterHolder* holder : {&a, &b, &inner, &grandchild})
        holder->holdValue(kNamedParameterKind, 5, 0.0f);
    root.addParameterChild(&a, true);
    root.addParameterChild(&inner, true);
    // b is added with false, yet the set below still reaches it.
    root.addParameterChild(&b, false);
    // The broadcast must go through inner to reach grandchild.
    inner.addParameterChild(&grandchild, true);

    root.setParameter(kNamedParameterKind, 5, true, 0.25f);
    for (ParameterHolder* holder : {&a, &b, &inner, &grandchild}) {
        EXPECT_EQ(holder->value(kNamedParameterKind, 5), 0.25f);
        EXPECT_TRUE(holder->lastNotify);
    }

    const uint8_t bytes[] = {9, 8, 7};
    // inner holds no block, but the data still passes through it to grandchild.
    for (ParameterHolder* holder : {&a, &b, &grandchild}) holder->holdBlock(kNamedDataKind, 2, {});
    root.setParameterData(kNamedDataKind, 2, bytes, 3, false);
    for (ParameterHolder* holder : {&a, &b, &grandchild})
        EXPECT_EQ(holder->block(kNamedDataKind, 2), std::vector<uint8_t>({9, 8, 7}));
    root.removeAllChildren();
    inner.removeAllChildren();
}

// first and second hold different values and blocks at the same address, so the answer shows which
// child won.
TEST(ParameterDistributorContainer, GetAnswersTheLastHolderAndGetDataTheFirst) {
    ParameterHolder first, neither, second;
    Root root;
    first.holdValue(kKind, 3, 1.0f);
    second.holdValue(kKind, 3, 2.0f);
    first.holdBlock(kKind, 4, {1});
    second.holdBlock(kKind, 4, {2, 2});
    root.addParameterChild(&first, true);
    root.addParameterChild(&neither, true);
    root.addParameterChild(&second, true);

    float value = 0.0f;
    bool valid = false;
    // Every child is asked, so the last holder's 2.0 wins.
    root.getParameter(kKind, 3, value, valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(value, 2.0f);
    EXPECT_EQ(second.getCalls, 1); // asked even though the first already answered

    const void* bytes = nullptr;
    int32_t length = 0;
    valid = false;
    // A data get stops at the first holder and answers its own storage.
    root.getParameterData(kKind, 4, bytes, length, valid);
    ASSERT_TRUE(valid);
    ASSERT_EQ(length, 1);
    EXPECT_EQ(bytes, first.block(kKind, 4).data());
    root.removeAllChildren();
}

TEST(ParameterDistributorContainer, RoutingCacheSendsCachedAddressesToOneChildOnly) {
    ParameterHolder a, b, c;
    Root root;
    b.holdValue(kKind, 2, 0.0f);
    c.holdValue(kKind, 2, 0.0f);
    a.holdValue(kKind, 9, 0.0f);
    c.holdValue(kKind, 9, 0.0f);
    a.holdValue(kKind + 1, 2, 0.0f);
    root.addParameterChild(&a, true);
    root.addParameterChild(&b, true);
    root.addParameterChild(&c, true);

    // Caches indices 0 up to 4 of kKind. Index 2 is cached and routes only to b, the first child
    // holding it, even though c holds it too.
    root.buildRoutingCache(kKind, 0, 4);
    EXPECT_TRUE(root.isRoutingEnabled());
    EXPECT_EQ(root.getRoutingCacheSize(), 1u); // only index 2 has a holder

    const int aBefore = a.setCalls, bBefore = b.setCalls, cBefore = c.setCalls;
    root.setParameter(kKind, 2, false, 0.5f);
    EXPECT_EQ(a.setCalls, aBefore);
    EXPECT_EQ(b.setCalls, bBefore + 1);
    EXPECT_EQ(c.setCalls, cBefore);
    EXPECT_EQ(b.value(kKind, 2), 0.5f);
    EXPECT_EQ(c.value(kKind, 2), 0.0f);

    // Outside the cache: broadcast, by index and by kind.
    root.setParameter(kKind, 9, false, 0.75f);
    EXPECT_EQ(a.value(kKind, 9), 0.75f);
    EXPECT_EQ(c.value(kKind, 9), 0.75f);
    root.setParameter(kKind + 1, 2, false, 0.125f);
    EXPECT_EQ(a.value(kKind + 1, 2), 0.125f);

    // Removing the cached child drops its entry, so nothing routes to a child that left.
    root.removeParameterChild(&b);
    EXPECT_EQ(root.getRoutingCacheSize(), 0u);
    root.setParameter(kKind, 2, false, 0.25f);
    EXPECT_EQ(c.value(kKind, 2), 0.25f);
    root.removeAllChildren();
}

TEST(ParameterDistributorContainer, RoutingCacheOfNoIndicesStillBroadcasts) {
    ParameterHolder a, b;
    Root root;
    a.holdValue(kKind, 0, 0.0f);
    b.holdValue(kKind, 0, 0.0f);
    root.addParameterChild(&a, true);
    root.addParameterChild(&b, true);
    // An empty range still switches routing on, but with no entries every set is broadcast.
    root.buildRoutingCache(kKind, 0, 0);
    EXPECT_TRUE(root.isRoutingEnabled());
    EXPECT_EQ(root.getRoutingCacheSize(), 0u);
    root.setParameter(kKind, 0, false, 3.0f);
    EXPECT_EQ(a.value(kKind, 0), 3.0f);
    EXPECT_EQ(b.value(kKind, 0), 3.0f);
    root.removeAllChildren();
}

TEST(ParameterDistributorContainer, ChildListBookkeeping) {
    ParameterHolder a, b, c;
    Root root;
    root.addParameterChild(&a, true);
    root.addParameterChild(&a, true);
    // After adding a twice and removing it once, neither child list holds a, and its parent is
    // cleared.
    root.removeParameterChild(&a);
    EXPECT_TRUE(root.getDistributorChildren().empty());
    EXPECT_EQ(root.getChildCount(), 0);
    EXPECT_EQ(a.parent, nullptr);

    root.addParameterChild(&a, true);
    root.insertParameterChild(&b, true, 0);
    // Index 0 puts b first, and an index past the end appends c.
    root.insertParameterChild(&c, true, 99); // beyond the end appends
    EXPECT_EQ(root.getDistributorChildren(), (std::vector<ParameterDistributorContainer*>{&b, &a, &c}));
    EXPECT_EQ(root.getChild(0), &b);
    EXPECT_EQ(root.countReferences(&a), 2); // once as a widget child, once as a distributor child
    // A null child is ignored.
    root.addParameterChild(nullptr, true);
    EXPECT_EQ(root.getDistributorChildren().size(), 3u);

    // A child removed as a widget also leaves the parameter tree.
    root.removeChild(&a);
    EXPECT_EQ(root.getDistributorChildren(), (std::vector<ParameterDistributorContainer*>{&b, &c}));
    root.removeAllChildren();
    EXPECT_TRUE(root.getDistributorChildren().empty());
    EXPECT_EQ(root.getChildCount(), 0);
}

// A child that adds another child to its parent while a broadcast walks the list.
class GrowingHolder : public ParameterHolder {
public:
    void setParameter(uint32_t kind, uint32_t index, bool notify, float newValue) override {
        ParameterHolder::setParameter(kind, index, notify, newValue);
        if (late != nullptr) {
            // parent is the root here, because the grower was added to the root.
            static_cast<ParameterDistributorContainer*>(parent)->addParameterChild(late, true);
            late = nullptr;
        }
    }
    ParameterHolder* late = nullptr;
};

TEST(ParameterDistributorContainer, ChildrenAddedDuringABroadcastAreReached) {
    ParameterHolder late;
    GrowingHolder grower;
    Root root;
    late.holdValue(kKind, 1, 0.0f);
    grower.late = &late;
    root.addParameterChild(&grower, true);
    // late joins during this broadcast and must still receive 4.0, so the walk has to see the
    // grown list.
    root.setParameter(kKind, 1, false, 4.0f);
    EXPECT_EQ(late.value(kKind, 1), 4.0f);
    root.removeAllChildren();
}

} // namespace
} // namespace TESK
