#include "reverb/cores/EfficientFDN6.h"
#include "reverb/cores/EfficientFDN6Allpass.h"
#include "tests/reverb/support/ReverbKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace TESK::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Left and right output of n steps of a network fed by the given stereo signal (zero past its end).
template <class Network>
StereoResponse run(Network& network, size_t n, const std::vector<float>& inL, const std::vector<float>& inR) {
    StereoResponse out;
    out.left.resize(n);
    out.right.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const float l = i < inL.size() ? inL[i] : 0.0f;
        const float r = i < inR.size() ? inR[i] : 0.0f;
        network.process(&out.left[i], &out.right[i], l, r);
    }
    return out;
}

std::vector<float> impulse() {
    return {1.0f};
}

std::vector<float> noise(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (float& s : x) s = uniform(random);
    return x;
}

// The largest loop gain of line k over a dense frequency grid, from the line's gain and its two band
// filters' coefficients: the one-pole low-pass is a0 / (1 + b1 e^-iw), the shelves as the network applies
// them.
double loudestLoop(const SixLineBandNetwork& n, int32_t k) {
    double loudest = 0.0;
    for (int32_t j = 0; j <= 4000; ++j) {
        const double w = M_PI * j / 4000.0;
        const std::complex<double> zInverse = std::polar(1.0, -w);
        const std::complex<double> hp = 1.0 - static_cast<double>(n.highBand[k].a0) /
                                                  (1.0 + static_cast<double>(n.highBand[k].b1) * zInverse);
        const std::complex<double> lp =
            static_cast<double>(n.lowBand[k].a0) / (1.0 + static_cast<double>(n.lowBand[k].b1) * zInverse);
        const double high = std::abs(1.0 + hp * (static_cast<double>(n.highCorrection[k]) - 1.0));
        const double low = std::abs(1.0 + lp * (static_cast<double>(n.lowCorrection[k]) - 1.0));
        loudest = std::max(loudest, static_cast<double>(n.lineGain[static_cast<size_t>(k)]) * high * low);
    }
    return loudest;
}

TEST(SixLineNetworksTest, TheSpreadCurveIsARoomSizeAndThePlainSpreadIsIgnored) {
    EfficientFDN6 six;
    EfficientFDN6Allpass allpass;
    six.setDelaySpreadCurve(true, 2.2f);
    allpass.setDelaySpreadCurve(true, 1.0f);
    const struct {
        SixLineBandNetwork* network;
        float samples[6];
    } cases[] = {
        // 2.2 times 1447, 1571, 1931, 2179, 2549, 2887, truncated.
        {&six, {3183, 3456, 4248, 4793, 5607, 6351}},
        {&allpass, {1447, 1845, 2354, 3002, 3828, 4882}},
    };
    for (const auto& c : cases) {
        c.network->setDelaySpread(true, 0.05f);
        for (int32_t k = 0; k < 6; ++k) {
            EXPECT_EQ(c.network->lineOffset[static_cast<size_t>(k)], 0.0f) << k;
            EXPECT_FLOAT_EQ(c.network->lineLength(k), c.samples[k] / 44100.0f) << k;
            // Seconds back to samples may lose the last one to rounding.
            EXPECT_NEAR(c.network->lines[static_cast<size_t>(k)].delaySamples, c.samples[k], 1.0) << k;
        }
    }
}

TEST(SixLineNetworksTest, TheTappedInputNetworkHearsOnlyTheLeftInput) {
    for (float earlySize : {0.0f, 0.5f}) {
        EfficientFDN6 six;
        six.earlySize = earlySize;
        six.setDecayTime(true, 2.0f);
        const StereoResponse rightOnly = run(six, 20000, {}, noise(5000, 3));
        EXPECT_EQ(energy(rightOnly.left, 0, 20000) + energy(rightOnly.right, 0, 20000), 0.0) << earlySize;
        const StereoResponse leftOnly = run(six, 20000, noise(5000, 3), {});
        EXPECT_GT(energy(leftOnly.left, 0, 20000), 1.0) << earlySize;
        EXPECT_GT(energy(leftOnly.right, 0, 20000), 1.0) << earlySize;
    }
}

TEST(SixLineNetworksTest, EarlySizeSpreadsTheInputTapsAndDiffusionLines) {
    EfficientFDN6 six;
    six.setDelaySpreadCurve(true, 2.2f);
    const struct {
        float earlySize;
        int32_t firstTap; // input tap of line 0 (the shortest line, so the tap at the start), last tap
        int32_t lastTap;
    } cases[] = {
        {0.0f, 1, 1},
        // Line 5 is 6351 samples, line 0 3183: the tap is earlySize * 0.9439 * (6351 - 3183) samples + 1.
        {0.5f, 1, static_cast<int32_t>(0.5 * 0.9439 * (6351 - 3183)) + 1},
        {1.0f, 1, static_cast<int32_t>(0.9439 * (6351 - 3183)) + 1},
        // Beyond the largest early size the taps stay where the largest puts them.
        {50.0f, 1, static_cast<int32_t>(0.9439 * (6351 - 3183)) + 1},
        {-2.0f, 1, 1},
        {kNaN, 1, 1},
    };
    for (const auto& c : cases) {
        six.earlySize = c.earlySize;
        six.recalculate();
        EXPECT_EQ(six.inputTaps[0], c.firstTap) << c.earlySize;
        EXPECT_NEAR(six.inputTaps[5], c.lastTap, 1) << c.earlySize;
        // The input line reaches beyond the last tap.
        EXPECT_GT(six.inputLine.delaySamples, static_cast<uint32_t>(six.inputTaps[5])) << c.earlySize;
    }
}

// The energy held in the network's lines: the squares of the samples each line will still deliver.
double heldEnergy(const SixLineBandNetwork& n) {
    double sum = 0.0;
    for (const EfficientDelayLine& line : n.lines) {
        for (uint32_t j = 0; j < line.delaySamples; ++j) {
            const double x = line.buffer[(line.readIndex + j) & line.mask];
            sum += x * x;
        }
    }
    return sum;
}

TEST(SixLineNetworksTest, WithTheLargestDecayTheLoopsKeepTheirEnergy) {
    // The Householder mix with its permutation is orthogonal: at the largest decay the lines hand on what
    // they hold. A wrong sign, a lost line or a doubled one would make the held energy grow or fall.
    EfficientFDN6 six;
    six.setDecayTime(true, 1.0e6f);
    EfficientFDN6Allpass allpass;
    allpass.allpassesOn = 0.0f; // an all-pass holds energy of its own, outside the lines
    allpass.setDecayTime(true, 1.0e6f);
    run(six, 10000, impulse(), {});
    run(allpass, 10000, impulse(), impulse());
    const double sixBefore = heldEnergy(six), allpassBefore = heldEnergy(allpass);
    ASSERT_GT(sixBefore, 0.1);
    ASSERT_GT(allpassBefore, 0.1);
    run(six, 3 * 44100, {}, {});
    run(allpass, 3 * 44100, {}, {});
    // About 35 passes at the largest loop gain (0.99999) lose less than 0.1 %.
    EXPECT_NEAR(heldEnergy(six) / sixBefore, 1.0, 0.002);
    EXPECT_NEAR(heldEnergy(allpass) / allpassBefore, 1.0, 0.002);
}

TEST(SixLineNetworksTest, NoBandSettingLetsALoopReachOne) {
    // Factors at or below 0, infinite or NaN, crossovers the wrong way round and both bands ringing longer
    // than the mid band: every line's loop stays below 1 at every frequency.
    const struct {
        float decay, lowFactor, highFactor, lowX, highX;
    } cases[] = {
        {1.8f, 0.0f, 0.7f, 240.0f, 3600.0f},      {1.8f, -1.0f, -3.0f, 240.0f, 3600.0f},
        {1.8f, 3.0f, 3.0f, 3600.0f, 240.0f},      {20.0f, 3.0f, 3.0f, 1000.0f, 1000.0f},
        {1.0e6f, 100.0f, 100.0f, 500.0f, 600.0f}, {5.0f, kInf, kInf, 240.0f, 3600.0f},
        {5.0f, kNaN, 2.0f, kNaN, 3600.0f},        {5.0f, 1.0e30f, 1.0e-30f, -50.0f, 1.0e9f},
    };
    for (const auto& c : cases) {
        for (int32_t which = 0; which < 2; ++which) {
            std::unique_ptr<SixLineBandNetwork> n;
            if (which == 0)
                n = std::make_unique<EfficientFDN6>();
            else
                n = std::make_unique<EfficientFDN6Allpass>();
            n->setDecayTime(false, c.decay);
            n->setBands(c.lowFactor, c.highFactor, c.lowX, c.highX);
            for (int32_t k = 0; k < 6; ++k) {
                EXPECT_LT(loudestLoop(*n, k), 1.0)
                    << which << " line " << k << ": " << c.decay << " " << c.lowFactor << " " << c.highFactor
                    << " " << c.lowX << " " << c.highX;
            }
        }
    }
}

TEST(SixLineNetworksTest, BandsInTheRightOrderKeepTheirDecayUntouched) {
    // Both bands longer than the mid band with crossovers far apart loop below 1 as they are: the guard
    // must leave those lines their own gain.
    EfficientFDN6 n;
    n.setDecayTime(true, 1.8f);
    std::vector<float> plain(n.lineGain);
    n.setBands(3.0f, 3.0f, 240.0f, 3600.0f);
    for (int32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(n.lineGain[static_cast<size_t>(k)], plain[static_cast<size_t>(k)]) << k;
        EXPECT_LT(loudestLoop(n, k), 1.0) << k;
    }
}

TEST(SixLineNetworksTest, ModulationReachesTheLineModulatorsWithin128StepsCappedAndFinite) {
    EfficientFDN6Allpass n;
    float l = 0.0f, r = 0.0f;
    n.process(&l, &r, 0.0f, 0.0f); // the first step hands the defaults over
    EXPECT_EQ(n.modulators[0].rate2, 5.0f);
    const struct {
        float depth1, expected;
    } cases[] = {{0.002f, 0.002f},
                 {10.0f, EfficientFDN6Allpass::kMaxModulationDepth},
                 {kNaN, 0.025f},
                 {-1.0f, 0.0f},
                 {kInf, 0.0f}};
    for (const auto& c : cases) {
        const float before = n.modulators[3].depth1;
        n.modDepth1 = c.depth1;
        n.clear(); // does not bring the hand-over forward
        for (int32_t step = 1; step < 128; ++step) {
            n.process(&l, &r, 0.1f, 0.1f);
            ASSERT_EQ(n.modulators[3].depth1, before) << c.depth1 << " step " << step;
        }
        n.process(&l, &r, 0.1f, 0.1f);
        for (const Modulator2& m : n.modulators) EXPECT_EQ(m.depth1, c.expected) << c.depth1;
    }
}

TEST(SixLineNetworksTest, ProcessingNeverAllocatesWhateverTheSettings) {
    EfficientFDN6 six;
    EfficientFDN6Allpass allpass;
    six.setDelaySpreadCurve(true, 2.2f);
    AllocationCounter counter;
    counter.start();
    float l = 0.0f, r = 0.0f;
    for (int32_t i = 0; i < 30000; ++i) {
        if (i % 700 == 0) {
            six.earlySize = static_cast<float>(i % 3) * 0.6f;
            six.lineAllpasses = static_cast<float>(i % 2);
            six.setDecayTime(false, 0.5f + static_cast<float>(i % 5));
            six.setBands(2.0f, 0.5f, 300.0f, 4000.0f);
            allpass.modDepth1 = i % 1400 == 0 ? 1.0f : 0.01f;
            allpass.modDepth2 = 0.003f * static_cast<float>(i % 4);
            allpass.setBands(0.5f, 2.0f, 200.0f, 5000.0f);
        }
        six.process(&l, &r, 0.3f, -0.3f);
        allpass.process(&l, &r, 0.3f, -0.3f);
    }
    EXPECT_EQ(counter.stop(), 0);
}

} // namespace
} // namespace TESK::test
