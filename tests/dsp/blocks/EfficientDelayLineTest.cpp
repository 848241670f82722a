/*
 * Tests EfficientDelayLine, a ring of power-of-two size addressed by unsigned indices masked on
 * use, and the free function exchangeRingBlock that delays a block in place. resize() derives
 * delaySamples and size from delayTime plus modulationHeadroom, margin and sampleRate, so those
 * fields must be set before it is called. clear(), fill() and resize() set readIndex to writeIndex
 * - delaySamples with unsigned wrap. Callers write at writeIndex and then read at readIndex, each
 * stepping by one, so a sample returns exactly delaySamples later.
 */
#include "dsp/blocks/EfficientDelayLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace TESK {
namespace {

// Sets every field that resize() reads, then sizes the ring.
EfficientDelayLine lineFor(float delayTime, float headroom, uint32_t margin, float rate) {
    EfficientDelayLine line;
    line.delayTime = delayTime;
    line.modulationHeadroom = headroom;
    line.margin = margin;
    line.sampleRate = rate;
    line.resize();
    return line;
}

TEST(EfficientDelayLine, ResizeSizesTheRingForDelayAndMargin) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr uint32_t kMax = EfficientDelayLine::kMaxDelaySamples;
    struct Case {
        float delayTime, headroom;
        uint32_t margin;
        float rate;
        uint32_t size, delaySamples;
    };
    // The delay is truncated, not rounded: (delayTime + headroom)·rate, for example 0.02·44100 =
    // 882. The size is the smallest power of two of at least 2 that holds delay + margin, so 882
    // gives 1024. Negative or NaN input gives a delay of 0, and huge input caps both values at
    // kMax.
    const Case cases[] = {
        {0.01f, 0, 0, 44100, 512, 441},
        {1, 0, 0, 512, 512, 512},  // the loop stops at size >= D
        {1, 0, 1, 512, 1024, 512}, // one more sample of margin doubles it
        {0.5f, 0.5f, 0, 512, 512, 512},
        {0, 0, 0, 44100, 2, 0},
        {0, 0, 6, 44100, 8, 0},
        {0, 0.02f, 0, 44100, 1024, 882},
        // Expression-fed absurdities: no hang, no unbounded allocation, no undefined conversion.
        {-3, 0, 0, 44100, 2, 0},
        {kNaN, 0, 0, 44100, 2, 0},
        {1, 0, 0, kNaN, 2, 0},
        {1e30f, 0, 0, 44100, kMax, kMax},
        {kInf, 0, 0, 44100, kMax, kMax},
        {1e30f, 0, 100, 44100, kMax, kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.delayTime << " s + " << c.headroom << " s, margin " << c.margin
                                          << " at " << c.rate);
        const EfficientDelayLine line = lineFor(c.delayTime, c.headroom, c.margin, c.rate);
        ASSERT_NE(line.buffer, nullptr);
        EXPECT_EQ(line.size, c.size);
        EXPECT_EQ(line.mask, c.size - 1);
        EXPECT_EQ(line.delaySamples, c.delaySamples);
        // The ring starts at writeIndex 0, so readIndex wraps to 0 - delay.
        EXPECT_EQ(line.readIndex, 0u - c.delaySamples);
    }
}

TEST(EfficientDelayLine, ResizeKeepsTheRingWhileItsSizeHoldsAndClearsItWhenItChanges) {
    EfficientDelayLine line = lineFor(0.01f, 0, 0, 44100); // 512
    for (uint32_t i = 0; i < 100; ++i)
        line.buffer[(line.writeIndex++) & line.mask] = static_cast<float>(i + 1);
    const float* ring = line.buffer.get();

    // 0.009·44100 = 396.9, which truncates to 396. That still fits in 512 floats, so the same
    // buffer and its contents stay.
    line.delayTime = 0.009f; // 396 samples: still 512
    line.resize();
    EXPECT_EQ(line.buffer.get(), ring);
    EXPECT_EQ(line.delaySamples, 396u);
    // readIndex is recomputed from the current writeIndex of 100, and 100 - 396 wraps.
    EXPECT_EQ(line.readIndex, 100u - 396u);
    for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(line.buffer[i], static_cast<float>(i + 1));

    line.delayTime = 0.02f; // 882: 1024
    line.resize();
    EXPECT_EQ(line.size, 1024u);
    EXPECT_EQ(line.writeIndex, 100u); // masked on use, not moved
    // A new size brings a fresh, zeroed ring.
    for (uint32_t i = 0; i < line.size; ++i) ASSERT_EQ(line.buffer[i], 0.0f);

    line.sampleRate = 0; // nothing at all changes, not even the delay
    line.delayTime = 0.001f;
    line.resize();
    EXPECT_EQ(line.size, 1024u);
    EXPECT_EQ(line.delaySamples, 882u);
}

TEST(EfficientDelayLine, ClearAndFillResetTheIndicesWithOrWithoutARing) {
    EfficientDelayLine empty;
    // With no ring, clear() still resets both indices, and windowMax() answers 0.
    empty.delaySamples = 5;
    empty.writeIndex = 77;
    empty.clear();
    EXPECT_EQ(empty.buffer, nullptr);
    EXPECT_EQ(empty.writeIndex, 0u);
    EXPECT_EQ(empty.readIndex, 0u - 5u);
    EXPECT_EQ(empty.windowMax(), 0.0f);

    EfficientDelayLine line = lineFor(0, 0, 0, 1000); // 2 floats
    line.delayTime = 0.005f;                          // 5 samples: 8 floats
    line.resize();
    line.writeIndex = 9;
    // fill() writes the value into every slot and resets the indices the way clear() does.
    line.fill(-0.25f);
    EXPECT_EQ(line.writeIndex, 0u);
    EXPECT_EQ(line.readIndex, 0u - 5u);
    for (uint32_t i = 0; i < line.size; ++i) ASSERT_EQ(line.buffer[i], -0.25f);
    line.clear();
    for (uint32_t i = 0; i < line.size; ++i) ASSERT_EQ(line.buffer[i], 0.0f);
}

TEST(EfficientDelayLine, WindowMaximaLookAtSlotZeroAndTheDelayWindow) {
    EfficientDelayLine line = lineFor(0.004f, 0, 0, 1000); // 4 samples, 4 floats
    line.clear();                                          // readIndex = -4: slots 0, 1, 2 of the window
    line.buffer[0] = -0.5f;
    line.buffer[1] = -3.0f;
    line.buffer[2] = -0.75f;
    line.buffer[3] = 9.0f; // outside the window: j runs to delaySamples - 2
    // Inside the window, the largest of -0.5, -3 and -0.75 is -0.5, and the largest magnitude is
    // 3. Slot 3 holds 9 and is ignored.
    EXPECT_EQ(line.windowMax(), -0.5f);
    EXPECT_EQ(line.windowMaxAbs(), 3.0f);

    line.delayTime = 0.001f; // one sample: only slot 0
    // A delay of 1 plus a margin of 3 is 4, so the ring keeps its size and contents.
    line.margin = 3;         // same ring
    line.resize();
    EXPECT_EQ(line.windowMax(), -0.5f);
    EXPECT_EQ(line.windowMaxAbs(), 0.5f);
}

// The owners' convention: write at writeIndex, then a fixed read at readIndex; both step.
TEST(EfficientDelayLine, AnImpulseComesBackAfterExactlyDelaySamples) {
    // Delays of 0, 1, 441 and 511 samples. At 0 the read returns the sample just written, and 511
    // fills a ring of 512.
    for (const float delayTime : {0.0f, 1.0f / 44100, 0.01f, 511.0f / 44100}) {
        EfficientDelayLine line = lineFor(delayTime, 0, 0, 44100);
        const uint32_t delay = line.delaySamples;
        SCOPED_TRACE(delay);
        for (uint32_t t = 0; t < 2000; ++t) {
            line.buffer[(line.writeIndex++) & line.mask] = t == 7 ? 1.0f : 0.0f;
            const float out = line.buffer[(line.readIndex++) & line.mask];
            ASSERT_EQ(out, t == 7 + delay ? 1.0f : 0.0f) << "sample " << t;
        }
    }
}

// Each output sample of exchangeRingBlock is the input delaySamples earlier, for every delay, ring size and
// way of splitting the signal into blocks; the reference is plain indexing into the whole input.
TEST(EfficientDelayLine, ExchangeRingBlockDelaysExactlyWhateverTheBlockSplit) {
    struct Case {
        float delayTime; // at a rate of 1000 samples per second: milliseconds are samples
        uint32_t margin;
        uint32_t gap; // ring size - delay: below 16 the per-sample path runs
    };
    // For example, 0.010 s with margin 100 needs 110 floats, gets 128, and leaves a gap of 118.
    // 0.064 s fills 64 exactly, for a gap of 0.
    const Case cases[] = {
        {0.000f, 0, 2},  {0.000f, 40, 64}, {0.003f, 0, 1}, {0.060f, 0, 4},     {0.064f, 0, 0},
        {0.050f, 0, 14}, {0.048f, 0, 16},  {0.010f, 0, 6}, {0.010f, 100, 118}, {0.100f, 200, 412},
    };
    const int kTotal = 5000; // several rebasings of the indices for the small rings
    // Printed in each trace, so a failing case can be reproduced.
    const unsigned seed = 20240611;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::vector<float> input(kTotal);
    for (float& x : input) x = sample(random);

    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "gap " << c.gap << ", seed " << seed);
        // Three ways to split: one block, 5000 single samples, and random sizes from 0 to 149.
        std::vector<std::vector<int>> splits = {{kTotal}, std::vector<int>(kTotal, 1)};
        std::vector<int> uneven;
        for (int done = 0, k = 0; done < kTotal; ++k) {
            // Drawn from the same generator, so each case gets a different split that is still
            // fixed by the seed.
            const int n = std::min(kTotal - done, static_cast<int>(random() % 150));
            uneven.push_back(n); // includes empty blocks
            done += n;
        }
        splits.push_back(uneven);
        for (const auto& split : splits) {
            EfficientDelayLine line = lineFor(c.delayTime, 0, c.margin, 1000);
            const uint32_t delay = line.delaySamples;
            // Confirms that resize produced the gap the case table names.
            ASSERT_EQ(line.size - delay, c.gap);
            std::vector<float> signal = input;
            int at = 0;
            for (int n : split) {
                exchangeRingBlock(line, signal.data() + at, n);
                at += n;
            }
            for (int t = 0; t < kTotal; ++t) {
                // The first delay samples come out 0 because the new ring is zeroed.
                const float expected = t >= static_cast<int>(delay) ? input[t - delay] : 0.0f;
                ASSERT_EQ(signal[t], expected)
                    << "sample " << t << ", delay " << delay << ", " << split.size() << " blocks";
            }
            // The wrapped difference between the indices must still equal the delay after every
            // block.
            EXPECT_EQ(line.writeIndex - line.readIndex, delay); // rebasing keeps the delay
        }
    }
}

TEST(EfficientDelayLine, ExchangeRingBlockWithoutARingLeavesTheBlock) {
    EfficientDelayLine line;
    float block[3] = {1, 2, 3};
    // With no ring allocated, the block must come back unchanged.
    exchangeRingBlock(line, block, 3);
    EXPECT_EQ(block[2], 3.0f);
}

TEST(EfficientDelayLine, MovesKeepTheRing) {
    EfficientDelayLine line = lineFor(0.01f, 0, 0, 44100);
    line.buffer[3] = 0.5f;
    // The moved-to line must own the same ring contents and size.
    const EfficientDelayLine moved = std::move(line);
    EXPECT_EQ(moved.buffer[3], 0.5f);
    EXPECT_EQ(moved.size, 512u);
}

} // namespace
} // namespace TESK
