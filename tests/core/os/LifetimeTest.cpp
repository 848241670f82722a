#include "core/os/MacOS.h"

#include "core/hash/GlobalTables.h"

#include <gtest/gtest.h>

namespace TESK {
namespace {

class Counted : public RetainReleaseObject {};

// Created by the first instance, retained by every instance, gone with the last release.
TEST(OSLayerLifetime, ReferenceCountedLikeAHostWould) {
    ASSERT_EQ(globalOS, nullptr);
    EXPECT_FALSE(isGlobalDataReady());

    // Without a layer, counting works unlocked and creates nothing.
    Counted* object = new Counted;
    EXPECT_EQ(object->retain(true), 1);
    EXPECT_EQ(globalOS, nullptr);
    EXPECT_FALSE(isGlobalDataReady());

    globalOS = new MacOS;
    EXPECT_EQ(globalOS->getCount(), 0);
    EXPECT_TRUE(isGlobalDataReady());
    ASSERT_NE(globalSineTable, nullptr);

    EXPECT_EQ(globalOS->retain(true), 1); // first instance
    EXPECT_EQ(globalOS->retain(true), 2); // second instance
    EXPECT_EQ(object->retain(true), 2);   // counting now under section 8
    EXPECT_EQ(object->release(true), 1);
    EXPECT_EQ(globalOS->release(true), 1);
    EXPECT_NE(globalOS, nullptr);
    EXPECT_TRUE(isGlobalDataReady());

    EXPECT_EQ(globalOS->release(true), 0); // the last instance goes
    EXPECT_EQ(globalOS, nullptr);
    EXPECT_FALSE(isGlobalDataReady());
    EXPECT_EQ(globalSineTable, nullptr);
    EXPECT_EQ(globalCosineTable, nullptr);
    EXPECT_EQ(globalSineTable1024, nullptr);

    // The next instance builds everything again.
    globalOS = new MacOS;
    EXPECT_TRUE(isGlobalDataReady());
    globalOS->retain(true);
    EXPECT_EQ(object->release(true), 0);
    globalOS->release(true);
    EXPECT_EQ(globalOS, nullptr);
}

} // namespace
} // namespace TESK
