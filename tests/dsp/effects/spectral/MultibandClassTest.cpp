#include "dsp/effects/spectral/MultibandClass.h"

#include "dsp/blocks/DoubleBiquadFilter.h"
#include "tests/dsp/blocks/FilterReference.h"
#include "tests/dsp/blocks/SineFit.h"
#include "tests/dsp/effects/EffectDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace TESK {
namespace {

using test::kPi;

// The constructor prints its band table; tests that are not about it keep it out of their output.
template <int N> std::unique_ptr<MultibandClass<N>> quietly() {
    testing::internal::CaptureStdout();
    auto effect = std::make_unique<MultibandClass<N>>();
    testing::internal::GetCapturedStdout();
    return effect;
}

// One sample at a time at 44.1 kHz, the way the engine drives it.
template <int N>
void run(MultibandClass<N>& effect, const std::function<float(int64_t)>& input, int64_t from, int64_t count,
         std::vector<float>* out = nullptr) {
    for (int64_t n = from; n < from + count; ++n) {
        float l = input(n), r = input(n);
        effect.processSample(&l, &r, l, r);
        if (out != nullptr) out->push_back(l);
    }
}

std::function<float(int64_t)> sine(double frequency, double amplitude, double rate = 44100.0) {
    return
        [=](int64_t n) { return static_cast<float>(amplitude * std::sin(2.0 * kPi * frequency * n / rate)); };
}

TEST(MultibandClass, BandLayoutMatchesTheFigures) {
    struct Case {
        int bands, band;
        double lower, centre, upper; // 0: not given
    };
    const Case cases[] = {
        {16, 0, 16.006, 20.0, 24.990}, {16, 8, 0, 706.19, 0},   {16, 15, 12782.8, 15972.5, 19958.0},
        {31, 0, 17.861, 20.0, 22.394}, {31, 18, 0, 1172.84, 0}, {31, 30, 15810.8, 17703.4, 19823.6},
    };
    auto e16 = quietly<16>();
    auto e31 = quietly<31>();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bands) + " bands, band " + std::to_string(c.band));
        const double* lower = c.bands == 16 ? e16->lowerEdge : e31->lowerEdge;
        const double* centre = c.bands == 16 ? e16->centre : e31->centre;
        const double* upper = c.bands == 16 ? e16->upperEdge : e31->upperEdge;
        // Within half a unit of the last digit given.
        EXPECT_NEAR(centre[c.band], c.centre, c.centre < 100 ? 0.0005 : 0.05);
        if (c.lower > 0) {
            EXPECT_NEAR(lower[c.band], c.lower, c.lower < 100 ? 0.0005 : 0.05);
        }
        if (c.upper > 0) {
            EXPECT_NEAR(upper[c.band], c.upper, c.upper < 100 ? 0.0005 : 0.05);
        }
    }
    // Neighbouring bands share their edges.
    for (int j = 1; j < 16; ++j) EXPECT_EQ(e16->lowerEdge[j], e16->upperEdge[j - 1]);
}

template <int N> std::string expectedBandTable(const MultibandClass<N>& e) {
    std::string text;
    char line[160];
    for (int l = 0; l < N; ++l) {
        for (int m = 0; m < N; ++m) {
            const double gain = doubleBiquadMagnitudeDb(e.shelvesL[l].type, 6, e.shelvesL[l].frequency,
                                                        e.shelvesL[l].q, e.centre[m], 44100) *
                                (1.0 / 6.0);
            std::snprintf(line, sizeof line, "Band(%d): %f, Filter(%d): %f, Gain: %f\n", l, e.centre[l], m,
                          e.centre[m], gain);
            text += line;
        }
        text += "-----------\n";
    }
    return text;
}

TEST(MultibandClass, ConstructionPrintsTheBandTable) {
    testing::internal::CaptureStdout();
    auto e16 = std::make_unique<MultibandClass16>();
    const std::string printed16 = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    auto e31 = std::make_unique<MultibandClass31>();
    const std::string printed31 = testing::internal::GetCapturedStdout();

    EXPECT_EQ(std::count(printed16.begin(), printed16.end(), '\n'), 16 * 16 + 16);
    EXPECT_EQ(std::count(printed31.begin(), printed31.end(), '\n'), 31 * 31 + 31);
    EXPECT_EQ(printed16, expectedBandTable(*e16));
    EXPECT_EQ(printed31, expectedBandTable(*e31));
    EXPECT_EQ(printed16.rfind("Band(0): 20.000000, Filter(0): 20.000000, Gain: ", 0), 0u);

    // A change of rate rebuilds the table but prints nothing.
    testing::internal::CaptureStdout();
    e16->setSampleRate(48000.0f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The table is built from one design per shelf and gain; every entry must still be exactly what one
// magnitude evaluation per entry gives, at the construction rate and after a change of rate.
template <int N> void expectTableEqualsOneDesignPerEntry(const MultibandClass<N>& e, int gainStride) {
    const double rate = e.sampleRate;
    int mismatches = 0;
    for (int j = 0; j < N; ++j) {
        const DoubleBiquadFilter& shelf = e.shelvesL[j];
        for (int g = 0; g < MultibandClass<N>::kGainSteps; g += (g < 8 ? 1 : gainStride)) {
            const int a = std::max(g, 1);
            for (int l = 0; l < N; ++l) {
                const double expected =
                    doubleBiquadMagnitudeDb(shelf.type, a, shelf.frequency, shelf.q, e.centre[l], rate) / a;
                if (e.interaction(j, l, g) != expected && ++mismatches < 5) {
                    ADD_FAILURE() << "shelf " << j << " band " << l << " gain " << g << ": "
                                  << e.interaction(j, l, g) << " != " << expected;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(MultibandClass, InteractionTableEqualsOneDesignPerEntry) {
    auto e16 = quietly<16>();
    expectTableEqualsOneDesignPerEntry(*e16, 1);
    e16->setSampleRate(48000.0f);
    EXPECT_EQ(e16->sampleRate, 48000);
    expectTableEqualsOneDesignPerEntry(*e16, 1);

    auto e31 = quietly<31>();
    expectTableEqualsOneDesignPerEntry(*e31, 7);
    e31->setSampleRate(96000.0f);
    expectTableEqualsOneDesignPerEntry(*e31, 7);
}

// The table against the textbook shelf: entry * g is the shelf's response in dB at the band centre. The
// table's single-precision formula loses about 0.1 dB to cancellation below 60 Hz, so the check starts at
// band 3 (76 Hz).
TEST(MultibandClass, InteractionTableFollowsTheShelfResponse) {
    auto e = quietly<16>();
    const double rate = 44100;
    for (int j : {1, 3, 8, 15}) {
        const DoubleBiquadFilter& shelf = e->shelvesL[j];
        for (int g : {1, 6, 24, 60}) {
            const double slope = test::shelfSlopeForQ(g, shelf.frequency, shelf.q, rate);
            const test::Coefficients c = test::textbookDesign(shelf.type, g, shelf.frequency, 1, rate, slope);
            for (int l = 3; l < 16; ++l) {
                const double exact = test::toDb(std::abs(test::responseOf(c, 2 * kPi * e->centre[l] / rate)));
                EXPECT_NEAR(e->interaction(j, l, g) * g, exact, 0.03)
                    << "shelf " << j << " gain " << g << " band " << l;
            }
        }
    }
}

// Band j of the split is the low-pass at its upper edge after the high-pass at its lower edge (band 0 and
// the last band have only one of them); with an instant attack and a long hold, each band's envelope
// settles on the input amplitude times that response.
TEST(MultibandClass, BandEnvelopesFollowTheAnalyticBandResponse) {
    const double rate = 44100, amplitude = 0.5;
    for (double frequency : {97.0, 1003.0, 4999.0, 15001.0}) {
        SCOPED_TRACE(frequency);
        auto e = quietly<16>();
        e->attackTime = 0.0f;
        e->releaseTime = 1.0e4f;
        const auto input = sine(frequency, amplitude);
        run(*e, input, 0, 13230);
        std::fill(std::begin(e->envelopeL), std::end(e->envelopeL), 0.0);
        run(*e, input, 13230, 8820);
        const double w = 2 * kPi * frequency / rate;
        for (int j = 0; j < 16; ++j) {
            std::complex<double> h = 1.0;
            if (j < 15) h *= test::responseOf(test::textbookDesign(1, 0, e->upperEdge[j], 1, rate), w);
            if (j > 0) h *= test::responseOf(test::textbookDesign(2, 0, e->lowerEdge[j], 1, rate), w);
            const double expected = amplitude * std::abs(h);
            if (expected < 1e-3 * amplitude) continue;
            EXPECT_NEAR(test::toDb(e->envelopeL[j]), test::toDb(expected), 0.05) << "band " << j;
        }
    }
}

TEST(MultibandClass, SignalUnderItsTargetsPassesUnchanged) {
    auto e = quietly<16>();
    e->inputGain = 2.0f;
    e->outputGain = 0.25f;
    // About 50 dB under every band's threshold.
    const auto input = [](int64_t n) {
        return static_cast<float>(1e-3 * std::sin(0.031 * n) + 1e-3 * std::sin(0.37 * n) +
                                  5e-4 * std::sin(1.9 * n));
    };
    std::vector<float> out;
    run(*e, input, 0, 44100, &out);
    double worst = 0;
    for (int64_t n = 0; n < 44100; ++n) worst = std::max(worst, std::fabs(out[n] - 0.5 * input(n)));
    EXPECT_LT(worst, 1e-8);
    for (int j = 0; j < 16; ++j) {
        EXPECT_NEAR(e->shelfGainL[j], 0.0, 1e-3) << j;
        EXPECT_EQ(e->bandGainL[j], 1.0) << j;
    }
}

// The gain computer, set up through the envelope it reads: the band's excess over threshold x target is
// raised to slope - 1 and what remains over the threshold is limited softly to the ceiling (hard at 0).
TEST(MultibandClass, BandGainCompressesTheExcessAndLimitsItToTheCeiling) {
    struct Case {
        float slope, ceiling, threshold;
        double excessDb;   // envelope over threshold x target
        double expectedDb; // band gain, exact maths
    };
    auto expected = [](double slope, double ceiling, double excess) {
        double gain = (slope - 1) * excess; // dB
        const double left = excess + gain;
        if (left > 0) gain += (ceiling > 0 ? ceiling * std::tanh(left / ceiling) : 0.0) - left;
        return gain;
    };
    const Case cases[] = {
        {1.0f, 24.0f, 0.5f, 40.0, expected(1, 24, 40)},    // ends about 22.3 dB over the threshold
        {0.5f, 0.0f, 0.5f, 20.0, expected(0.5, 0, 20)},    // halved, then limited hard to the threshold
        {0.5f, 24.0f, 0.25f, 12.0, expected(0.5, 24, 12)}, //
        {1.0f, 24.0f, 0.5f, -3.0, 0.0},                    // under the threshold: 0 dB
        {0.0f, 6.0f, 1.0f, 30.0, expected(0, 6, 30)},
    };
    EXPECT_NEAR(40.0 + expected(1, 24, 40), 22.3, 0.05);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slope) + " " + std::to_string(c.ceiling) + " " +
                     std::to_string(c.excessDb));
        auto e = quietly<16>();
        e->slope = c.slope;
        e->ceiling = c.ceiling;
        e->threshold = c.threshold;
        const int band = 5;
        const double target = std::pow(10.0, e->targetLevel[band] / 20.0);
        e->envelopeL[band] = c.threshold * target * std::pow(10.0, c.excessDb / 20.0);
        float l = 0, r = 0;
        e->processSample(&l, &r, 0, 0); // sample 0 runs the control step before it touches the envelope
        EXPECT_NEAR(test::toDb(e->bandGainL[band]), c.expectedDb, 0.05);
    }
}

// A hot sine at one band's centre: the shelves pull that band down towards the gain it asks for, no shelf
// moving by more than its slew limit 20 log10(lowerEdge x slewRate x 64 / rate + 1) dB per control step.
TEST(MultibandClass, HotBandIsPulledDownNoFasterThanTheSlewLimit) {
    struct Case {
        int band;
        float slewRate;
    };
    const double rate = 44100, amplitude = 0.9;
    for (const Case& c : {Case{0, 0.5f}, Case{15, 0.05f}}) {
        SCOPED_TRACE("band " + std::to_string(c.band));
        auto e = quietly<16>();
        e->slewRate = c.slewRate;
        double limit[16];
        for (int w = 0; w < 16; ++w) limit[w] = 20 * std::log10(e->lowerEdge[w] * c.slewRate * 64 / rate + 1);
        if (c.slewRate == 0.5f) {
            EXPECT_NEAR(limit[0], 0.1, 0.005);
            EXPECT_NEAR(limit[15], 20.2, 0.05);
        }
        const double frequency = e->centre[c.band];
        const auto input = sine(frequency, amplitude);
        double previous[16] = {};
        double ownShelfLargestStep = 0;
        std::vector<float> out;
        for (int step = 0; step < 2100; ++step) { // 3 s of control steps
            run(*e, input, step * 64, 64, step >= 1400 ? &out : nullptr);
            for (int w = 0; w < 16; ++w) {
                const double moved = std::fabs(e->shelfGainL[w] - previous[w]);
                ASSERT_LE(moved, limit[w] * (1 + 1e-4) + 1e-6) << "step " << step << " shelf " << w;
                if (w == c.band) ownShelfLargestStep = std::max(ownShelfLargestStep, moved / limit[w]);
                previous[w] = e->shelfGainL[w];
            }
        }
        EXPECT_GT(ownShelfLargestStep, 0.99); // the limit was reached, so it is what held the shelf back

        // The output at the band's centre has come down by well over 10 dB, and not past what it asked for.
        const double wanted = test::toDb(e->bandGainL[c.band]);
        const double measured =
            test::toDb(test::fittedAmplitude([&](int n) { return out[n]; }, 2 * kPi * frequency / rate, 0,
                                             static_cast<int>(out.size())) /
                       amplitude);
        EXPECT_LT(measured, -10.0);
        EXPECT_GT(measured, wanted - 0.5);
    }
}

// A wanted curve the shelves cannot reach (one band 50 dB over its target among quiet neighbours) would
// run the shelves away without bound; they stay within +-24 dB, the output within the input's level.
TEST(MultibandClass, UnreachableCurveKeepsTheShelvesBounded) {
    for (int bands : {16, 31}) {
        SCOPED_TRACE(bands);
        std::unique_ptr<EffectBase> owner;
        double* shelfGain;
        double frequency;
        if (bands == 16) {
            auto e = quietly<16>();
            e->targetLevel[8] = -50.0f;
            frequency = e->centre[8], shelfGain = e->shelfGainL;
            owner = std::move(e);
        } else {
            auto e = quietly<31>();
            e->targetLevel[15] = -50.0f;
            frequency = e->centre[15], shelfGain = e->shelfGainL;
            owner = std::move(e);
        }
        const auto input = sine(frequency, 0.9);
        double peak = 0;
        for (int64_t n = 0; n < 3 * 44100; ++n) {
            float l = input(n), r = l;
            owner->processSample(&l, &r, l, r);
            peak = std::max(peak, static_cast<double>(std::fabs(l)));
        }
        EXPECT_LE(peak, 1.8); // within 6 dB of the input; run away, it reaches 1e11 in three seconds
        for (int j = 0; j < bands; ++j) EXPECT_LE(std::fabs(shelfGain[j]), 24.0) << j;
    }
}

// A threshold of 0 must not divide by zero: silence asks for no gain change, and a signal is compressed
// to finite shelf gains.
TEST(MultibandClass, ZeroThresholdKeepsTheGainComputerFinite) {
    auto e = quietly<31>();
    e->threshold = 0.0f;
    run(
        *e, [](int64_t) { return 0.0f; }, 0, 4410);
    for (int j = 0; j < 31; ++j) {
        EXPECT_EQ(e->bandGainL[j], 1.0) << j;
        EXPECT_NEAR(e->shelfGainL[j], 0.0, 1e-3) << j;
    }
    std::vector<float> out;
    run(*e, sine(1000, 0.3), 4410, 44100, &out);
    for (float v : out) ASSERT_TRUE(std::isfinite(v));
    for (int j = 0; j < 31; ++j) {
        EXPECT_TRUE(std::isfinite(e->bandGainL[j]) && std::isfinite(e->shelfGainL[j])) << j;
    }
}

TEST(MultibandClass, ArgumentsAndDefaults) {
    auto e16 = quietly<16>();
    auto e31 = quietly<31>();
    EXPECT_STREQ(e16->displayName.getText(), "MultibandClass<>");
    EXPECT_STREQ(e31->displayName.getText(), "MultibandClass<>");
    EXPECT_EQ(e16->argumentCount(), 24);
    EXPECT_EQ(e31->argumentCount(), 7);
    EXPECT_EQ(MultibandClass16::kMinimumArgumentCount, 7);
    float* const order[] = {&e16->inputGain,   &e16->threshold,  &e16->slope,    &e16->attackTime,
                            &e16->releaseTime, &e16->outputGain, &e16->slewRate, &e16->ceiling};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(e16->argumentField(k), order[k]) << k;
    for (int k = 0; k < 16; ++k) EXPECT_EQ(e16->argumentField(8 + k), &e16->targetLevel[k]) << k;
    EXPECT_EQ(e16->argumentField(24), nullptr);
    EXPECT_EQ(e16->argumentField(-1), nullptr);
    EXPECT_EQ(e31->argumentField(6), &e31->slewRate);
    EXPECT_EQ(e31->argumentField(7), nullptr);

    EXPECT_EQ(e16->targetLevel[0], -37.3f);
    EXPECT_EQ(e16->targetLevel[15], -40.3f);
    EXPECT_EQ(e31->targetLevel[0], -48.0f);
    EXPECT_EQ(e31->targetLevel[16], -20.9f);
    EXPECT_EQ(e31->targetLevel[30], -43.2f);
    EXPECT_EQ(e16->ceiling, 24.0f);
    EXPECT_FALSE(e16->isTransparent());
    EXPECT_FALSE(e31->isTransparent());
}

// reset flattens the shelves and empties the envelopes but keeps the control schedule.
TEST(MultibandClass, ResetFlattensButKeepsTheSchedule) {
    auto e = quietly<16>();
    run(*e, sine(12000, 0.9), 0, 10000);
    ASSERT_LT(*std::min_element(std::begin(e->shelfGainL), std::end(e->shelfGainL)), -1.0);
    const int32_t counter = e->sampleCounter;
    e->reset();
    EXPECT_EQ(e->sampleCounter, counter);
    for (int j = 0; j < 16; ++j) {
        EXPECT_EQ(e->shelfGainL[j], 0.0);
        EXPECT_EQ(e->envelopeR[j], 0.0);
        EXPECT_EQ(e->previousShelfGainR[j], 0.0);
    }
    // Once the next control step has flattened the shelves, silence in gives silence out and a quiet
    // signal passes at its level.
    run(
        *e, [](int64_t) { return 0.0f; }, 0, 200);
    std::vector<float> out;
    run(*e, sine(3000, 1e-3), 0, 4410, &out);
    const double w = 2 * kPi * 3000 / 44100;
    EXPECT_NEAR(test::fittedAmplitude([&](int n) { return out[n]; }, w, 2000, 2410), 1e-3, 1e-6);
}

} // namespace
} // namespace TESK
