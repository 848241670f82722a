/*
 * Tests the routines that size and clear the rings of TimedRing and LengthRing. TimedRing grows to
 * a power of two, ten percent above its time, and unrolls its history from the current slot.
 * LengthRing caps its delay and rescales its depth, but only when its size changes.
 */
#include "dsp/blocks/RingRoutines.h"

#include <gtest/gtest.h>

#include <limits>

namespace TESK {
namespace {

TEST(RingRoutines, TimedRingHoldsTenPercentMoreThanItsTimeAndKeepsItsHistory) {
    TimedRing record;
    // The comment's 485.1 is the 0.01 s ring with ten percent added; it truncates to 485, and the
    // next power of two is 512, so the mask is 511.
    record.seconds = 0.01f; // int(485.1) = 485 -> 512
    resizeRingForTime(record);
    ASSERT_EQ(record.ringSize, 512);
    EXPECT_EQ(record.ringMask, 511);
    for (int i = 0; i < 512; ++i) record.ring[i] = static_cast<float>(i);

    const float* ring = record.ring.get();
    // A length that still rounds up to 512 leaves the buffer in place, with no new allocation.
    record.seconds = 0.0105f; // still 512: untouched
    resizeRingForTime(record);
    EXPECT_EQ(record.ring.get(), ring);

    record.position = 500;
    record.seconds = 0.02f; // 970 -> 1024, the history from slot 500 on, repeating
    resizeRingForTime(record);
    ASSERT_EQ(record.ringSize, 1024);
    // The old slot 500 becomes slot 0, and the 512 old values repeat to fill 1024, so slot 600
    // holds (500 + 600) % 512 = 76.
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(record.ring[i], static_cast<float>((500 + i) % 512)) << i;
    EXPECT_EQ(record.position, 500u);

    record.seconds = std::numeric_limits<float>::quiet_NaN();
    resizeRingForTime(record);
    // A NaN time falls back to the smallest ring, two slots.
    EXPECT_EQ(record.ringSize, 2);
    clearRing(record);
    EXPECT_EQ(record.ring[1], 0.0f);
}

TEST(RingRoutines, LengthRingPullsTheDelayBackWhenItsSizeChanges) {
    LengthRing record;
    record.length = 100; // 200 -> 256
    record.rate = 1000;
    // At rate 1000, a delay of 0.2 s is 200 samples, over the cap of 90 samples that length 100
    // allows, so it is pulled back to 0.09 s.
    record.delay = 0.2f; // 200 samples >= 90
    record.depth = 0.5f;
    resizeRingForLength(record);
    EXPECT_EQ(record.ringSize, 256);
    EXPECT_FLOAT_EQ(record.delay, 0.09f);
    EXPECT_FLOAT_EQ(record.scaledDepth, 0.5f * 16384 / 1000);

    record.delay = 0.5f; // same size: nothing runs past the size test
    resizeRingForLength(record);
    EXPECT_EQ(record.delay, 0.5f);

    // The cap is now 900 samples, so a 500 sample delay is kept.
    record.length = 1000; // 2048; delay 500 samples < 900 stays
    record.depth = 1;
    resizeRingForLength(record);
    EXPECT_EQ(record.ringSize, 2048);
    EXPECT_EQ(record.delay, 0.5f);
    EXPECT_FLOAT_EQ(record.scaledDepth, 8.192f);
}

} // namespace
} // namespace TESK
