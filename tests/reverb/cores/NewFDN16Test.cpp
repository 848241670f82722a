#include "reverb/cores/NewFDN16.h"
#include "tests/reverb/support/ReverbKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace TESK::test {
namespace {

bool isPrime(int64_t n) {
    if (n < 2) return false;
    for (int64_t d = 2; d * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

// The network's left output for `samples` samples after a unit impulse on both inputs at sample `at`, in
// direct or tapped mode.
std::vector<float> render(NewFDN16& net, size_t samples, bool tapped, size_t at = 0) {
    std::vector<float> out(samples);
    for (size_t i = 0; i < samples; ++i) {
        const float x = i == at ? 1.0f : 0.0f;
        float l = 0.0f, r = 0.0f;
        if (tapped)
            net.tappedInputProcessSample(&l, &r, x, x);
        else
            net.processSample(&l, &r, x, x);
        out[i] = l;
    }
    return out;
}

TEST(NewFDN16Test, TableLengthsAreTheTablesTimesSize) {
    // The two tables of line lengths in seconds.
    const float tables[2][16] = {
        {0.049433f, 0.068662f, 0.073469f, 0.020045f, 0.021769f, 0.063946f, 0.03619f, 0.057506f, 0.08f,
         0.0361f, 0.050884f, 0.075556f, 0.028299f, 0.075828f, 0.08f, 0.028662f},
        {0.078005f, 0.08f, 0.079728f, 0.020771f, 0.064127f, 0.077007f, 0.021224f, 0.020136f, 0.020045f,
         0.020136f, 0.036281f, 0.08f, 0.044354f, 0.021134f, 0.079909f, 0.075646f},
    };
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        for (int32_t table : {0, 1}) {
            for (float size : {1.0f, 0.5f, 3.0f}) {
                SCOPED_TRACE(::testing::Message() << rate << " Hz, table " << table << ", size " << size);
                NewFDN16 net;
                net.setSampleRate(rate);
                net.seed = static_cast<float>(table);
                net.size = size;
                net.rebuildDelays();
                for (int32_t i = 0; i < 16; ++i) {
                    const float seconds = tables[table][i] * size;
                    EXPECT_EQ(net.lines[i].delayTime, seconds) << i;
                    EXPECT_EQ(net.lines[i].delaySamples, static_cast<uint32_t>(seconds * rate)) << i;
                }
            }
        }
    }
}

TEST(NewFDN16Test, RandomLengthsArePrimesInTheirSixteenthOfTheRange) {
    const struct {
        float seed, minDelay, maxDelay;
    } cases[] = {{0.5f, 0.03f, 0.12f}, {12345.0f, 0.01f, 0.2f}, {-7.0f, 0.0f, 0.05f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        NewFDN16 net, twin;
        for (NewFDN16* n : {&net, &twin}) {
            n->seed = c.seed;
            n->minDelay = c.minDelay;
            n->maxDelay = c.maxDelay;
            n->rebuildDelays();
        }
        // The generator written out: state = the seed's integer part, each draw (x >> 16) & 0x7fff.
        auto x = static_cast<uint32_t>(static_cast<int64_t>(c.seed));
        const double lo = std::max(static_cast<double>(c.minDelay), 66.0 / 44100.0);
        const double hi = std::max(static_cast<double>(c.maxDelay), 66.0 / 44100.0);
        for (int32_t i = 0; i < 16; ++i) {
            const double r = ((x >> 16) & 0x7fff) / 32767.0;
            x = x * 214013u + 2531011u;
            const auto target = static_cast<int64_t>(((r + i) * (hi - lo) / 16.0 + lo) * 44100.0);
            int64_t p = target;
            while (!isPrime(p)) ++p;
            EXPECT_EQ(net.lines[i].delaySamples, static_cast<uint32_t>(p)) << i;
            EXPECT_EQ(net.lines[i].delayTime, static_cast<float>(p) / 44100.0f) << i;
            EXPECT_GE(p, 67);
            // Line i starts in the i-th sixteenth of the range.
            EXPECT_GE(p, static_cast<int64_t>((lo + i * (hi - lo) / 16.0) * 44100.0)) << i;
            EXPECT_EQ(twin.lines[i].delaySamples, net.lines[i].delaySamples);
        }
    }
}

TEST(NewFDN16Test, LengthsRoundUpToPrimesUpTo19993Only) {
    const struct {
        int32_t n, expected;
    } cases[] = {{0, 2}, {2, 2}, {66, 67}, {19990, 19991}, {19993, 19993}, {19994, 19994}, {25000, 25000}};
    for (const auto& c : cases) EXPECT_EQ(NewFDN16::primeAtLeast(c.n), c.expected) << c.n;
    // Every prime up to 19993 and nothing else: 2261 of them.
    int32_t count = 0;
    for (int32_t n = 2; n <= 19993; n = NewFDN16::primeAtLeast(n) + 1) {
        ASSERT_TRUE(isPrime(NewFDN16::primeAtLeast(n))) << n;
        ++count;
    }
    EXPECT_EQ(count, 2261);
}

TEST(NewFDN16Test, TheFirstOutputSampleIsZeroWhateverTheInput) {
    for (float x : {1.0f, -3.0f, 100.0f}) {
        NewFDN16 net;
        net.seed = 0.0f;
        net.rebuildDelays();
        float l = 5.0f, r = 5.0f;
        net.processSample(&l, &r, x, -x);
        EXPECT_EQ(l, 0.0f);
        EXPECT_EQ(r, 0.0f);
    }
}

TEST(NewFDN16Test, AnEndlessDecayKeepsTheEnergyOverTenSeconds) {
    // The mixing is orthogonal, so with loop gains at (almost) 1 what circulates neither grows nor fades.
    for (bool tapped : {false, true}) {
        SCOPED_TRACE(tapped);
        NewFDN16 net;
        net.seed = 0.0f;
        net.decayTime = 1.0e30f;
        net.rebuildDelays();
        const std::vector<float> out = render(net, 44100 * 11, tapped);
        const double early = energy(out, 44100, 2 * 44100);
        const double late = energy(out, 10 * 44100, 11 * 44100);
        EXPECT_GT(early, 1e-3);
        EXPECT_NEAR(late / early, 1.0, 0.05);
    }
}

TEST(NewFDN16Test, AnImpulseInTappedModeDoesNotComeBackFromTheInputLines) {
    // Short lines put the taps within one block of the newest input sample; a window reaching past it
    // would hand the impulse back once the input line's ring came round again. The impulse sits inside a
    // block, where a window running ahead finds it before it is overwritten.
    NewFDN16 net;
    net.seed = 0.0f;
    net.size = 0.01f;
    net.decayTime = 0.03f;
    net.rebuildDelays();
    const std::vector<float> out = render(net, 44100, true, 100);
    EXPECT_GT(energy(out, 0, 4410), 1e-4);
    // The tail only ever falls, window after window: nothing is handed back.
    const size_t window = 2205;
    for (size_t from = window; from + 2 * window <= out.size(); from += window)
        EXPECT_LT(energy(out, from + window, from + 2 * window), energy(out, from, from + window)) << from;
}

TEST(NewFDN16Test, RebuildsAndProcessingNeverAllocate) {
    NewFDN16 net;
    AllocationCounter counter;
    counter.start();
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 8192; ++i) {
        if (i % 1024 == 0) {
            net.seed = static_cast<float>(i % 3);
            net.size = i % 2048 == 0 ? 1.0e6f : 0.5f;
            net.maxDelay = 1.0e9f;
            net.modSemitones1 = static_cast<float>(i % 5);
            net.modSemitones2 = 50.0f;
            net.lowDecayFactor = 3.0f;
            net.highDecayFactor = 0.5f;
            net.rebuildDelays();
        }
        if (i % 2 == 0)
            net.processSample(&l, &r, 0.5f, -0.5f);
        else
            net.tappedInputProcessSample(&l, &r, 0.5f, -0.5f);
    }
    EXPECT_EQ(counter.stop(), 0);
}

} // namespace
} // namespace TESK::test
