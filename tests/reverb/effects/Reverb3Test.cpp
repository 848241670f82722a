#include "reverb/effects/Reverb3.h"
#include "tests/reverb/support/ReverbKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <set>
#include <vector>

namespace TESK::test {
namespace {

// The reflections added to the output: positions in units of 8 samples at 44.1 kHz and signs.
constexpr int32_t kLeftTable[32] = {7,   40,  59,  99,  132, 150, 188, 215, 260, 262, 292,
                                    330, 374, 390, 413, 444, 487, 511, 545, 580, 588, 632,
                                    644, 688, 705, 752, 777, 790, 839, 865, 878, 914};
constexpr int32_t kRightTable[32] = {6,   51,  68,  110, 124, 158, 175, 207, 236, 269, 296,
                                     335, 352, 397, 415, 450, 482, 521, 540, 552, 609, 610,
                                     658, 678, 705, 735, 764, 806, 818, 854, 888, 907};
constexpr const char* kLeftSigns = "+++++--+-+---++---+-----+-+-++-+";
constexpr const char* kRightSigns = "--+-+--++-+--+--+-+-+--+-++--++-";
// The reflections summed into the network: positions in units of 4 samples at 44.1 kHz, plus 4 ms.
constexpr int32_t kNetworkLeftTable[64] = {
    24,   35,   62,   107,  145,  151,  190,  208,  246,  290,  293,  342,  354,  395,  417,  459,
    468,  500,  528,  573,  599,  628,  643,  690,  697,  737,  782,  796,  823,  866,  888,  916,
    956,  978,  1005, 1034, 1048, 1099, 1122, 1141, 1162, 1209, 1227, 1252, 1298, 1313, 1340, 1391,
    1402, 1447, 1460, 1484, 1529, 1541, 1582, 1620, 1652, 1676, 1698, 1721, 1756, 1793, 1806, 1841};
constexpr int32_t kNetworkRightTable[64] = {
    26,   40,   60,   105,  123,  167,  187,  209,  243,  265,  317,  322,  349,  387,  412,  437,
    477,  504,  530,  571,  589,  626,  653,  683,  725,  741,  776,  801,  826,  866,  891,  901,
    943,  975,  1007, 1033, 1061, 1094, 1120, 1141, 1185, 1203, 1240, 1261, 1289, 1317, 1335, 1371,
    1408, 1448, 1469, 1502, 1515, 1541, 1586, 1598, 1643, 1655, 1695, 1736, 1763, 1770, 1811, 1845};

// A reverb whose networks are silent (decay 0), so only the early reflections reach the output.
void reflectionsOnly(Reverb3& reverb, float preDelay) {
    reverb.decayTime = 0.0f;
    reverb.preDelay = preDelay;
    reverb.earlyReflections = 1.0f;
    reverb.dry = 0.0f;
    reverb.wet = 1.0f;
    reverb.lowPassFrequency = 1.0e6f; // as high as the filter goes: the reflections stay single samples
}

TEST(Reverb3Test, EarlyReflectionsArriveAtTheTapTableAfterThePreDelay) {
    // Each reflection of the output pair is one sample at pre-delay + tap, its sign from the table and its
    // level 10^(-3k/128) (1 for the first) times -1 dB, then -16 dB for the pre-delay.
    for (int32_t rate : {44100, 48000}) {
        for (float preDelay : {0.0f, 0.016f, 0.05f}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, pre-delay " + std::to_string(preDelay));
            Reverb3 reverb;
            reflectionsOnly(reverb, preDelay);
            const StereoResponse ir = captureImpulseResponse(reverb, static_cast<float>(rate), 0.25);
            const auto delay = static_cast<int64_t>(static_cast<double>(preDelay) * rate);
            for (int32_t side = 0; side < 2; ++side) {
                const std::vector<float>& out = side == 0 ? ir.left : ir.right;
                const int32_t* table = side == 0 ? kLeftTable : kRightTable;
                const char* signs = side == 0 ? kLeftSigns : kRightSigns;
                std::set<int64_t> expected;
                for (int32_t k = 0; k < 32; ++k) {
                    const int64_t at = delay + static_cast<int64_t>(rate) * 8 * table[k] / 44100;
                    expected.insert(at);
                    const double level = (signs[k] == '-' ? -1.0 : 1.0) * std::pow(10.0, -3.0 * k / 128.0) *
                                         std::pow(10.0, -1.0 / 20.0) * std::pow(10.0, -16.0 / 20.0);
                    EXPECT_NEAR(out[static_cast<size_t>(at)], level, 0.03 * std::abs(level))
                        << side << " tap " << k;
                }
                // Nothing else of that size: the 32 loudest samples are the taps.
                std::vector<int64_t> order(out.size());
                std::iota(order.begin(), order.end(), 0);
                std::partial_sort(
                    order.begin(), order.begin() + 32, order.end(), [&out](int64_t a, int64_t b) {
                        return std::abs(out[static_cast<size_t>(a)]) > std::abs(out[static_cast<size_t>(b)]);
                    });
                EXPECT_EQ(std::set<int64_t>(order.begin(), order.begin() + 32), expected) << side;
                // Before the first reflection only the filters' anti-denormal offsets.
                EXPECT_LT(std::abs(out[static_cast<size_t>(*expected.begin() - 1)]), 1.0e-12f) << side;
            }
            // The network's input taps, at the same rate.
            for (int32_t k = 0; k < 64; ++k) {
                EXPECT_EQ(reverb.early.tapsL1[k],
                          static_cast<int32_t>((4.0 * kNetworkLeftTable[k] + 176.4) * rate / 44100.0))
                    << k;
                EXPECT_EQ(reverb.early.tapsR1[k],
                          static_cast<int32_t>((4.0 * kNetworkRightTable[k] + 176.4) * rate / 44100.0))
                    << k;
            }
        }
    }
    // The last reflection at 48 kHz lies 7958 samples after the impulse.
    Reverb3 reverb;
    reverb.setSampleRate(48000.0f);
    EXPECT_EQ(reverb.early.tapsL2[31], 7958);
}

TEST(Reverb3Test, APreDelayChangeTakesEffectAtTheNextCheck) {
    Reverb3 reverb;
    reflectionsOnly(reverb, 0.016f);
    reverb.setSampleRate(44100.0f);
    float l = 0.0f, r = 0.0f;
    reverb.processSample(&l, &r, 0.0f, 0.0f);
    EXPECT_EQ(reverb.output.delaySamples(), 705u);
    reverb.preDelay = 0.05f;
    for (int32_t call = 2; call <= 64; ++call) {
        reverb.processSample(&l, &r, 0.0f, 0.0f);
        ASSERT_EQ(reverb.output.delaySamples(), 705u) << call;
    }
    reverb.processSample(&l, &r, 0.0f, 0.0f);
    EXPECT_EQ(reverb.output.delaySamples(), 2205u);
}

TEST(Reverb3Test, WithoutEarlyReflectionsTheNetworkGetsThePlainInput) {
    // Switched off, the early lines are never written; the output is the network's from the first sample.
    Reverb3 reverb;
    reverb.dry = 0.0f;
    reverb.preDelay = 0.0f;
    const StereoResponse ir = captureImpulseResponse(reverb, 44100.0f, 0.1);
    for (const EfficientDelayLine* line : {&reverb.early.lineL1, &reverb.early.lineR2})
        EXPECT_EQ(*std::max_element(line->buffer.get(), line->buffer.get() + line->size), 0.0f);
    EXPECT_GT(energy(ir.left, 0, ir.left.size()), 1.0e-3);
}

TEST(Reverb3Test, ChangingTheNetworkSwitchesCoresWithoutAClick) {
    // A steady low tone in, the choice moved while it plays: around the switch no sample jumps by more than
    // a third of the tone's level (a hard switch jumps by up to twice it), and the network in use follows
    // the choice.
    const struct { float from, to; } cases[] = {{0.5f, 0.01f}, {0.01f, 0.0f}, {0.0f, 0.01f}, {0.01f, 0.7f}};
    constexpr size_t kSwitch = 30000;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        Reverb3 reverb;
        reverb.dry = 0.0f;
        reverb.decayTime = 0.5f;
        reverb.networkChoice = c.from;
        reverb.setSampleRate(44100.0f);
        reverb.reset();
        std::vector<float> out(kSwitch + 4000);
        float steadyPeak = 0.0f;
        for (size_t i = 0; i < out.size(); ++i) {
            if (i == kSwitch) reverb.networkChoice = c.to;
            float l =
                0.5f * static_cast<float>(std::sin(2.0 * M_PI * 150.0 * static_cast<double>(i) / 44100.0));
            float r = l;
            reverb.processSample(&l, &r, l, r);
            out[i] = l;
            if (i > kSwitch - 8000 && i < kSwitch) steadyPeak = std::max(steadyPeak, std::abs(out[i]));
        }
        EXPECT_EQ(reverb.usesAllpassNetwork(), c.to == Reverb3::kAllpassChoice);
        ASSERT_GT(steadyPeak, 0.0f);
        float switchStep = 0.0f;
        for (size_t i = kSwitch; i < out.size(); ++i)
            switchStep = std::max(switchStep, std::abs(out[i] - out[i - 1]));
        EXPECT_LE(switchStep, steadyPeak / 3.0f);
    }
}

TEST(Reverb3Test, ANetworkComingBackDoesNotReplayAnOldTail) {
    // Loud noise through one network, then a quiet passage on the other, then back: the first network
    // starts again from what it hears now, not from the loud tail it held while idle.
    Reverb3 reverb;
    reverb.dry = 0.0f;
    reverb.decayTime = 5.0f;
    reverb.setSampleRate(44100.0f);
    reverb.reset();
    std::mt19937 random(5);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    float quietPeak = 0.0f, returnPeak = 0.0f;
    for (int32_t i = 0; i < 3 * 44100; ++i) {
        if (i == 44100) reverb.networkChoice = Reverb3::kAllpassChoice;
        if (i == 2 * 44100) reverb.networkChoice = 0.0f;
        float l = uniform(random) * (i < 44100 ? 1.0f : 0.001f);
        float r = l;
        reverb.processSample(&l, &r, l, r);
        if (i >= 2 * 44100 - 4410 && i < 2 * 44100) quietPeak = std::max(quietPeak, std::abs(l));
        if (i >= 2 * 44100) returnPeak = std::max(returnPeak, std::abs(l));
    }
    // The tapped-input network stopped while its loud tail rang; coming back it is no louder than the quiet
    // passage before.
    EXPECT_LE(returnPeak, 1.5f * quietPeak);
}

TEST(Reverb3Test, OnlyTheAllpassNetworkHearsTheRightInput) {
    for (float choice : {0.0f, 0.01f}) {
        Reverb3 reverb;
        reverb.dry = 0.0f;
        reverb.networkChoice = choice;
        const StereoResponse ir = captureImpulseResponse(reverb, 44100.0f, 0.3, 0.0f, 1.0f);
        EXPECT_EQ(energy(ir.left, 0, ir.left.size()) > 1.0e-6, choice == Reverb3::kAllpassChoice) << choice;
    }
}

} // namespace
} // namespace TESK::test
