/*
 * Tests SimpleDelayLine's length: the nominal 44.1 kHz length is scaled to the sample rate and the
 * offset in seconds is added. The length has a floor of 1 and a ceiling of kMaxLength. Both
 * setLength and clear must leave the line consistent and rewound. A resize keeps the history
 * starting at the current position.
 */
#include "dsp/blocks/SimpleDelayLine.h"

#include <gtest/gtest.h>

#include <limits>

namespace TESK {
namespace {

// Builds a line through setLength only, the path that allocates and sizes the buffer.
SimpleDelayLine lineOf(int32_t samples44k, float offsetSeconds, float rate) {
    SimpleDelayLine line;
    line.samples44k = samples44k;
    line.offsetSeconds = offsetSeconds;
    line.sampleRate = rate;
    line.setLength();
    return line;
}

// The state both setLength and clear must leave: the cursor at slot 0, and lastIndex and last both
// on the final slot.
void expectConsistent(const SimpleDelayLine& line) {
    EXPECT_EQ(line.lastIndex, line.length - 1);
    EXPECT_EQ(line.position, 0);
    EXPECT_EQ(line.current, line.buffer.get());
    EXPECT_EQ(line.last, line.buffer.get() + line.length - 1);
}

TEST(SimpleDelayLine, LengthFollowsTheNominalLengthOffsetAndRate) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int32_t samples44k;
        float offset, rate;
        int32_t length;
    };
    // For example, 801 samples plus 0.001 s at 44100 Hz gives 801 + 44.1, so 845. A zero, negative
    // or NaN input gives one slot, and a huge offset stops at kMaxLength.
    const Case cases[] = {
        {100, 0, 88200, 200},   {441, 0, 44100, 441},
        {0, 0.01f, 48000, 480}, {801, 0.001f, 44100, 845},
        {0, 0, 44100, 1},       {-50, 0, 44100, 1},
        {100, -1, 44100, 1},    {100, kNaN, 44100, 1},
        {100, 0, kNaN, 1},      {100, 1e30f, 44100, SimpleDelayLine::kMaxLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.samples44k << " + " << c.offset << " s at " << c.rate);
        const SimpleDelayLine line = lineOf(c.samples44k, c.offset, c.rate);
        EXPECT_EQ(line.length, c.length);
        expectConsistent(line);
        // Checks at most 1000 slots, so the kMaxLength case stays fast.
        for (int32_t i = 0; i < std::min(line.length, 1000); ++i) ASSERT_EQ(line.buffer[i], 0.0f);
    }
}

TEST(SimpleDelayLine, ANewLengthKeepsTheHistoryFromTheCurrentSlot) {
    SimpleDelayLine line = lineOf(100, 0, 44100);
    for (int32_t i = 0; i < 100; ++i) line.buffer[i] = static_cast<float>(i);
    line.position = 30;
    line.current = line.buffer.get() + 30;

    // Doubling the rate doubles the length to 200. The 100 old values, read from slot 30 on, fill
    // it twice.
    line.sampleRate = 88200; // 200: the history from slot 30 on, then once more
    line.setLength();
    ASSERT_EQ(line.length, 200);
    expectConsistent(line);
    for (int32_t i = 0; i < 200; ++i) ASSERT_EQ(line.buffer[i], static_cast<float>((30 + i) % 100)) << i;

    line.position = 150;
    // Slot 150 of the 200 slot buffer holds (30 + 150) % 100 = 80, so the 50 kept samples start at
    // value 80.
    line.sampleRate = 22050; // 50: cut after 50 samples from slot 150
    line.setLength();
    ASSERT_EQ(line.length, 50);
    for (int32_t i = 0; i < 50; ++i) ASSERT_EQ(line.buffer[i], static_cast<float>((180 + i) % 100)) << i;

    const float* ring = line.buffer.get();
    line.position = 7;
    // An unchanged length returns early, so even a position out of step with current is left as it
    // is.
    line.setLength(); // same length: nothing changes, not even the position
    EXPECT_EQ(line.buffer.get(), ring);
    EXPECT_EQ(line.position, 7);
}

TEST(SimpleDelayLine, ClearZeroesAndRewinds) {
    SimpleDelayLine empty;
    // A line that never had setLength called has no buffer, and clear leaves current null.
    empty.clear();
    EXPECT_EQ(empty.current, nullptr);

    SimpleDelayLine line = lineOf(10, 0, 44100);
    line.buffer[4] = 1;
    line.position = 4;
    line.clear();
    EXPECT_EQ(line.buffer[4], 0.0f);
    expectConsistent(line);
}

} // namespace
} // namespace TESK
