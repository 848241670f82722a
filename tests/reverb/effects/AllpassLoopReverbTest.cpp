#include "reverb/effects/AllpassLoopReverb.h"
#include "reverb/effects/MonoAllpassLoopReverb.h"

#include "engine/script/FastMath.h"
#include "engine/vm/EffectCommands.h"
#include "tests/core/os/OsTestSupport.h"
#include "tests/dsp/effects/EffectContract.h"
#include "tests/dsp/effects/EffectDriver.h"
#include "tests/reverb/support/ReverbKit.h"
#include "tests/reverb/support/ReverbLineUp.h"
#include "tests/reverb/support/ScriptedReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace TESK::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr double kPi = 3.14159265358979323846;
// The wet output of a sample stored at block position p comes out at position p + 1 of the next block.
constexpr size_t kLag = 63;

// The effect a script line builds, at 44.1 kHz, without the rest of the engine.
std::unique_ptr<EffectBase> fromLine(const char* keyword, const std::string& arguments) {
    return effectFromLine(keyword, arguments).effect;
}

std::unique_ptr<AllpassLoopReverb> loopReverb(const std::string& arguments) {
    return std::unique_ptr<AllpassLoopReverb>(
        static_cast<AllpassLoopReverb*>(fromLine("AllpassLoopReverb", arguments).release()));
}

// An AllpassLoopReverb on decay, dry and wet and the list, installed at 44.1 kHz.
std::unique_ptr<AllpassLoopReverb> loopReverb(float decay, float dry, float wet, const std::string& list) {
    auto effect = loopReverb("1, 0, 1, " + list);
    effect->decayTime = decay;
    effect->dry = dry;
    effect->wet = wet;
    return effect;
}

Stereo render(EffectBase& effect, Stereo audio) {
    for (size_t i = 0; i < audio.size(); ++i)
        effect.processSample(&audio.left[i], &audio.right[i], audio.left[i], audio.right[i]);
    return audio;
}

TEST(AllpassLoopReverbTest, TheWorkedEchoExampleComesOutBitExact) {
    // An impulse enters on the left tap, loops through a 0.1 s line and leaves at half its size: each echo
    // the line plus one block of loop after the last, the first 63 samples later than the line alone, each
    // 10^(-3 * 0.1 / 2) weaker. The line stays 0.1 s at the host's rate.
    const struct {
        float rate;
        size_t line; // samples
    } cases[] = {{44100.0f, 4410}, {48000.0f, 4800}, {96000.0f, 9600}};
    const float g = fastPow2(static_cast<float>(-3.0 * static_cast<double>(0.1f) / 2.0) * 3.321928f);
    EXPECT_NEAR(g, std::pow(10.0, -0.15), 1e-4);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz");
        auto effect =
            loopReverb(2.0f, 0.0f, 1.0f, "kTapInLeft, 1, kLoopPoint, kDelayLine, 0.1, kTapOutLeft, 0.5");
        ASSERT_EQ(effect->elementCount, 4);
        effect->setSampleRate(c.rate);
        const size_t first = c.line + kLag;
        const size_t spacing = c.line + 64;
        const Stereo out = render(*effect, impulse(first + 3 * spacing + 10, 1.0f, 0.0f));
        float travelled = 1.0f;
        size_t next = first;
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_EQ(out.right[i], 0.0f) << i;
            if (i != next) {
                ASSERT_LT(std::fabs(out.left[i]), 1e-12f) << i;
                continue;
            }
            travelled *= g;
            ASSERT_EQ(out.left[i], travelled * 0.5f) << "echo at " << i;
            next += spacing;
        }
        EXPECT_NEAR(out.left[first], 0.354, 1e-3);
    }
}

// The numbers an element of the built network holds, in the order its line gives them.
std::vector<float> elementNumbers(const AllpassLoopReverb& effect, int32_t i) {
    const Allpass& stage = effect.allpasses[i];
    const OnePoleFilter& filter = effect.filters[i];
    switch (effect.elementCodes[i]) {
        case AllpassLoopReverb::kAllpass:
        case AllpassLoopReverb::kInputAllpassL:
        case AllpassLoopReverb::kInputAllpassR:
            return {stage.line.delayTime, stage.gain};
        case AllpassLoopReverb::kModulatedAllpass:
            return {stage.line.delayTime, stage.gain, stage.modulator.depth, stage.modulator.rate};
        case AllpassLoopReverb::kDelayLine:
        case AllpassLoopReverb::kInputDelayLineL:
        case AllpassLoopReverb::kInputDelayLineR:
            return {effect.lines[i].delayTime};
        case AllpassLoopReverb::kHighShelfFilter:
        case AllpassLoopReverb::kLowShelfFilter:
            return {filter.cutoff, filter.mixGain};
        case AllpassLoopReverb::kHighCutFilter:
        case AllpassLoopReverb::kLowCutFilter:
            return {filter.cutoff};
        case AllpassLoopReverb::kBitCrusher:
            return {effect.elementValue1[i], effect.elementValue2[i]};
        case AllpassLoopReverb::kLoopPoint:
            return {};
        default:
            return {effect.elementValue1[i]};
    }
}

TEST(AllpassLoopReverbTest, ElementLinesBuildTheirElementsOrNothing) {
    struct Element {
        int32_t code;
        std::vector<float> numbers; // modulated allpass: delay, g, depth, rate (the phase moves on)
    };
    const struct {
        const char* list;
        std::vector<Element> elements;
    } cases[] = {
        // Each keyword with its numbers.
        {"kAllpass, 0.01, 0.5", {{0, {0.01f, 0.5f}}}},
        {"kDelayLine, 0.2", {{1, {0.2f}}}},
        {"kModulatedAllpass, 0.02, -0.6, 1, 0.001, 0.5", {{2, {0.02f, -0.6f, 0.001f, 0.5f}}}},
        {"kLoopPoint", {{3, {}}}},
        {"kTapInLeft, 0.7", {{4, {0.7f}}}},
        {"kTapInRight, -0.7", {{5, {-0.7f}}}},
        {"kTapOutLeft, 2", {{6, {2.0f}}}},
        {"kTapOutRight, 0.25", {{7, {0.25f}}}},
        {"kInputAllpassL, 0.003, 0.4", {{8, {0.003f, 0.4f}}}},
        {"kInputAllpassR, 0.004, 0.3", {{9, {0.004f, 0.3f}}}},
        {"kInputDelayLineL, 0.05", {{10, {0.05f}}}},
        {"kInputDelayLineR, 0.06", {{11, {0.06f}}}},
        // Shelf gains are cuts only, and read as power ratios: -12 dB keeps 10^-1.2 of the amplitude.
        {"kHighShelfFilter, 3000, -12", {{12, {3000.0f, 0.0630957f}}}},
        {"kLowShelfFilter, 200, 6", {{13, {200.0f, 1.0f}}}},
        {"kHighCutFilter, 5000", {{14, {5000.0f}}}},
        {"kLowCutFilter, 80", {{15, {80.0f}}}},
        {"kHarmonicEnhancer, 0.3", {{16, {0.3f}}}},
        {"kBitCrusher, 8, 0.5", {{17, {8.0f, 0.5f}}}},
        // Too few numbers: the keyword is skipped alone and what follows is read as codes (0.05 is code 0,
        // which lacks its numbers too; 0.01 is an allpass of 0.5 s, gain 0).
        {"kAllpass, 0.05", {}},
        {"kModulatedAllpass, 0.01, 0.5, 0, 0.001", {{0, {0.5f, 0.0f}}}},
        {"kBitCrusher, 4", {}},
        {"kLoopPoint, kTapOutLeft", {{3, {}}}},
        // Unknown words are numbers (0 for text): "kbitcrusher" is code 0 with the numbers 3 and 3.
        {"kbitcrusher, 3, kLoopPoint", {{0, {3.0f, 0.99f}}}},
        {"Allpass, kLoopPoint", {{3, {}}}},
        // Numbers in place of keywords, rounded by adding 0.5 and truncating towards zero.
        {"3, 2.6, 17.4, 4, 1", {{3, {}}, {3, {}}, {17, {4.0f, 1.0f}}}},
        {"-0.4, 0.01, 0.2, -1, 0.02, 0.3", {{0, {0.01f, 0.2f}}, {0, {0.02f, 0.3f}}}},
        {"17.5, -1.6, 18, 1e30, -1e30, 3", {{3, {}}}},
        // Values the network cannot take: negative and huge delays and depths are held within 0 .. 10 s,
        // allpass coefficients within +-0.99; an element with a number that is not a number or infinite is
        // left out whole, and reading goes on after it.
        {"kDelayLine, -0.1, kDelayLine, 1e9", {{1, {0.0f}}, {1, {10.0f}}}},
        {"kAllpass, 0.01, 1.5, kInputAllpassL, 0.01, -7", {{0, {0.01f, 0.99f}}, {8, {0.01f, -0.99f}}}},
        {"kModulatedAllpass, 0.01, 0.5, 0, 1e9, 1", {{2, {0.01f, 0.5f, 10.0f, 1.0f}}}},
        {"kDelayLine, nan, kLoopPoint, kTapOutLeft, inf, kAllpass, 0.01, -inf, kTapInLeft, 1",
         {{3, {}}, {4, {1.0f}}}},
        {"nan, kLoopPoint", {{3, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        for (const char* keyword : {"AllpassLoopReverb", "MonoAllpassLoopReverb"}) {
            std::unique_ptr<EffectBase> built = fromLine(keyword, std::string("1, 0, 1, ") + c.list);
            ASSERT_NE(built, nullptr);
            const AllpassLoopReverb& effect =
                std::string(keyword) == "AllpassLoopReverb"
                    ? static_cast<const AllpassLoopReverb&>(*built)
                    : *static_cast<const MonoAllpassLoopReverb&>(*built).rightNetwork;
            ASSERT_EQ(effect.elementCount, static_cast<int32_t>(c.elements.size()));
            for (int32_t i = 0; i < effect.elementCount; ++i) {
                const Element& expected = c.elements[static_cast<size_t>(i)];
                EXPECT_EQ(effect.elementCodes[i], expected.code) << "element " << i;
                const std::vector<float> numbers = elementNumbers(effect, i);
                ASSERT_EQ(numbers.size(), expected.numbers.size()) << "element " << i;
                for (size_t k = 0; k < numbers.size(); ++k)
                    EXPECT_NEAR(numbers[k], expected.numbers[k], 1e-4 * std::fabs(expected.numbers[k]))
                        << "element " << i << ", number " << k;
            }
            // It runs: noise through whatever was built stays finite.
            const NoiseReport report = runNoise(*built, 44100.0f, 0.05, 1.0f, 5, 0.05);
            EXPECT_TRUE(report.finite) << "noise seed " << report.seed << ", sample " << report.firstBad;
        }
    }
}

TEST(AllpassLoopReverbTest, ALineTakesThreeArgumentsOrMoreAndKeepsSixtyFourElements) {
    std::string seventy;
    for (int i = 0; i < 70; ++i) seventy += ", kTapOutLeft, 0.1";
    std::string sixtyFour;
    for (int i = 0; i < 64; ++i) sixtyFour += ", kLoopPoint";
    const struct {
        std::string script;
        int32_t effects;
        int32_t elements; // of the first effect
        size_t logLines;
    } cases[] = {
        {"AllpassLoopReverb(2, 0)", 0, 0, 0},
        {"AllpassLoopReverb(2, 0, 1)", 1, 0, 0},
        {"MonoAllpassLoopReverb(2)", 0, 0, 0},
        {"MonoAllpassLoopReverb(2, 0, 1, kLoopPoint)", 1, 1, 0},
        {"AllpassLoopReverb(2, 0, 1" + sixtyFour + ")", 1, 64, 0},
        // Beyond 64 the rest is ignored, with one log line however many lines do it.
        {"AllpassLoopReverb(2, 0, 1" + seventy + ")\nMonoAllpassLoopReverb(2, 0, 1" + seventy + ")", 2, 64,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        LogCapture log;
        ScriptedReverb plugin(c.script, 44100);
        AudioBuild* build = plugin.vm->getAudioEngine().installedBuild();
        ASSERT_NE(build, nullptr);
        ASSERT_EQ(build->effectCount(), c.effects);
        EXPECT_EQ(log.count("lists more elements than the effect holds"), c.logLines);
        if (c.effects == 0) continue;
        EffectBase* first = build->effects[0];
        const auto* single = dynamic_cast<AllpassLoopReverb*>(first);
        const auto* mono = dynamic_cast<MonoAllpassLoopReverb*>(first);
        ASSERT_TRUE(single != nullptr || mono != nullptr);
        EXPECT_EQ(single != nullptr ? single->elementCount : mono->leftNetwork->elementCount, c.elements);
        EXPECT_EQ(first->argumentCount(), 3);
    }
}

TEST(AllpassLoopReverbTest, ArgumentsBindDecayDryAndWetInScriptOrder) {
    AllpassLoopReverb single;
    MonoAllpassLoopReverb mono;
    const float* expectedSingle[] = {&single.decayTime, &single.dry, &single.wet};
    const float* expectedMono[] = {&mono.decayTime, &mono.dry, &mono.wet};
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(single.argumentField(k), expectedSingle[k]) << k;
        EXPECT_EQ(mono.argumentField(k), expectedMono[k]) << k;
    }
    EXPECT_EQ(single.argumentField(3), nullptr);
    EXPECT_EQ(mono.argumentField(3), nullptr);
}

TEST(AllpassLoopReverbTest, TheWetPathLagsSixtyThreeSamplesAndTheDryPathNone) {
    const Stereo input = noise(1000, 17);
    // No elements: only the dry input.
    {
        auto effect = loopReverb(2.0f, 0.7f, 1.0f, "");
        const Stereo out = render(*effect, input);
        for (size_t i = 0; i < input.size(); ++i) {
            ASSERT_EQ(out.left[i], input.left[i] * 0.7f) << i;
            ASSERT_EQ(out.right[i], input.right[i] * 0.7f) << i;
        }
    }
    // Taps straight through, crossed over: the input 63 samples late on the other side.
    auto effect =
        loopReverb(2.0f, 0.0f, 1.0f, "kTapInLeft, 1, kTapOutRight, 1, kTapInRight, 1, kTapOutLeft, 1");
    const Stereo out = render(*effect, input);
    for (size_t i = 0; i < input.size(); ++i) {
        const float left = i >= kLag ? input.left[i - kLag] : 0.0f;
        const float both = i >= kLag ? input.left[i - kLag] + input.right[i - kLag] : 0.0f;
        ASSERT_NEAR(out.right[i], left, 1e-12f) << i;
        ASSERT_NEAR(out.left[i], both, 1e-12f) << i;
    }
}

TEST(AllpassLoopReverbTest, WaveshapingElementsFollowTheirFormulas) {
    const struct {
        const char* list;
        float (*reference)(float);
    } cases[] = {
        // The grid position x * v + 131072 is a float, truncated.
        {"kBitCrusher, 4, 1", [](float x) { return (std::trunc(x * 4.0f + 131072.0f) - 131072.0f) / 4.0f; }},
        {"kBitCrusher, 4, 0.5",
         [](float x) { return 0.5f * ((std::trunc(x * 4.0f + 131072.0f) - 131072.0f) / 4.0f) + 0.5f * x; }},
        // A grid finer than an integer can count leaves the signal as it is.
        {"kBitCrusher, 1e30, 1", [](float x) { return x; }},
        {"kBitCrusher, 0, 1", [](float x) { return x; }},
        {"kHarmonicEnhancer, 0.5", [](float x) { return std::max(x, 0.0f); }},
        {"kHarmonicEnhancer, 1", [](float x) { return std::fabs(x); }},
    };
    const Stereo input = noise(2000, 23, 0.9f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        auto effect =
            loopReverb(2.0f, 0.0f, 1.0f, std::string("kTapInLeft, 1, ") + c.list + ", kTapOutLeft, 1");
        const Stereo out = render(*effect, input);
        for (size_t i = kLag; i < input.size(); ++i)
            ASSERT_NEAR(out.left[i], c.reference(input.left[i - kLag]), 1e-6f) << i;
    }
}

TEST(AllpassLoopReverbTest, FilterElementsHaveTheResponseOfTheirOnePole) {
    // Steady-state gain for a sine against the analytic response of y = a x - b y', a = 1 - p, b = -p,
    // p = exp(-2 pi fc / rate): cut filters y or x - y, shelves x + (m - 1)(x - y) or x + (m - 1) y.
    const struct {
        const char* keyword;
        double cutoff, gainDb, frequency;
    } cases[] = {
        {"kHighCutFilter", 1000, 0, 200},     {"kHighCutFilter", 1000, 0, 5000},
        {"kLowCutFilter", 1000, 0, 200},      {"kLowCutFilter", 1000, 0, 5000},
        {"kHighShelfFilter", 2000, -12, 300}, {"kHighShelfFilter", 2000, -12, 12000},
        {"kLowShelfFilter", 300, -6, 100},    {"kLowShelfFilter", 300, -6, 8000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.keyword << " " << c.cutoff << " Hz at " << c.frequency << " Hz");
        std::string list = std::string("kTapInLeft, 1, ") + c.keyword + ", " + std::to_string(c.cutoff);
        if (std::string(c.keyword).find("Shelf") != std::string::npos)
            list += ", " + std::to_string(c.gainDb);
        auto effect = loopReverb(2.0f, 0.0f, 1.0f, list + ", kTapOutLeft, 1");

        const double omega = 2.0 * kPi * c.frequency / 44100.0;
        Stereo input(44100 / 2);
        for (size_t i = 0; i < input.size(); ++i) input.left[i] = static_cast<float>(std::sin(omega * i));
        const Stereo out = render(*effect, input);
        // Amplitude over the second half, by correlation with the sine and cosine.
        std::complex<double> sum;
        const size_t from = input.size() / 2;
        for (size_t i = from; i < input.size(); ++i)
            sum += static_cast<double>(out.left[i]) * std::polar(1.0, -omega * static_cast<double>(i - kLag));
        const double measured = 2.0 * std::abs(sum) / static_cast<double>(input.size() - from);

        const double p = std::exp(-2.0 * kPi * c.cutoff / 44100.0);
        const std::complex<double> lowPass = (1.0 - p) / (1.0 - p * std::polar(1.0, -omega));
        const double m = std::pow(10.0, std::min(c.gainDb, 0.0) / 10.0);
        const std::string keyword = c.keyword;
        const std::complex<double> response = keyword == "kHighCutFilter"  ? lowPass
                                              : keyword == "kLowCutFilter" ? 1.0 - lowPass
                                              : keyword == "kHighShelfFilter"
                                                  ? 1.0 + (m - 1.0) * (1.0 - lowPass)
                                                  : 1.0 + (m - 1.0) * lowPass;
        EXPECT_NEAR(measured, std::abs(response), 2e-3 + 1e-2 * std::abs(response));
    }
}

TEST(AllpassLoopReverbTest, ElementGainsFallSixtyDecibelsInTheDecayTime) {
    const float decays[] = {0.5f, 2.0f, 10.0f, 0.001f, 0.0f};
    for (float decay : decays) {
        SCOPED_TRACE(::testing::Message() << "decay " << decay);
        auto effect = loopReverb(decay, 0.0f, 1.0f,
                                 "kAllpass, 0.013, 0.5, kDelayLine, 0.071, kModulatedAllpass, 0.023, 0.5, 0, "
                                 "0.001, 1, kTapOutLeft, 1");
        float l = 0.0f, r = 0.0f;
        effect->processSample(&l, &r, 0.0f, 0.0f); // the gains follow the decay at the next sample
        const double delays[] = {0.013, 0.071, 0.023};
        for (int32_t i = 0; i < 3; ++i) {
            const double expected = decay > 0.001f ? std::pow(10.0, -3.0 * delays[i] / decay) : 0.0;
            EXPECT_NEAR(effect->elementGain[i], expected, 1e-3 * expected + 1e-7) << "element " << i;
        }
        EXPECT_EQ(effect->elementGain[3], decay > 0.001f ? 1.0f : 0.0f);
    }
}

// Loops the elements cannot make decay: only unit-gain elements, no delay, two loop points, an enhancer
// that amplifies, an allpass asking for a coefficient of 1. Each must stay bounded and, but for the allpass
// held at 0.99 (whose resonances ring for long by design), have fallen far four decay times after the input
// stopped.
TEST(AllpassLoopReverbTest, NoLoopGrowsWithoutBoundAndEveryLoopDecays) {
    const struct {
        const char* list;
        bool decays;
    } cases[] = {
        {"kLoopPoint, kTapInLeft, 1, kTapOutLeft, 1", true},
        {"kLoopPoint, kAllpass, 0, 0.7, kDelayLine, -1, kTapInLeft, 1, kTapOutLeft, 1", true},
        {"kLoopPoint, kLoopPoint, kDelayLine, 0.01, kTapInLeft, 1, kTapOutLeft, 1", true},
        {"kLoopPoint, kHarmonicEnhancer, 3, kDelayLine, 0.02, kTapInLeft, 1, kTapOutLeft, 1", true},
        {"kLoopPoint, kAllpass, 0.001, 0.7, kLowShelfFilter, 500, -3, kTapInLeft, 1, kTapOutLeft, 1", true},
        {"kLoopPoint, kAllpass, 0.001, 1, kAllpass, 0.003, -1, kTapInLeft, 1, kTapOutLeft, 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        auto effect = loopReverb(1.0f, 0.0f, 1.0f, c.list);
        const NoiseReport report = runNoise(*effect, 44100.0f, 5.0, 1.0f, 11, 0.0);
        EXPECT_TRUE(report.finite) << "noise seed " << report.seed << ", sample " << report.firstBad;
        EXPECT_LT(report.peak, 1.0e3f) << "noise seed " << report.seed;
        Stereo tail(4 * 44100);
        tail = render(*effect, tail);
        for (size_t i = 0; i < tail.size(); ++i) {
            ASSERT_TRUE(std::isfinite(tail.left[i])) << i;
            if (c.decays && i >= tail.size() - 4410) {
                ASSERT_LT(std::fabs(tail.left[i]), 1e-6f) << i;
            }
        }
    }
    // A loop of unit-gain elements decays at the decay time: the loop point applies the decay of its block.
    for (float decay : {0.5f, 2.0f}) {
        auto effect = loopReverb(decay, 0.0f, 1.0f, "kLoopPoint, kTapInLeft, 1, kTapOutLeft, 1");
        const Stereo ir = render(*effect, impulse(static_cast<size_t>(decay * 1.2f * 44100.0f), 1.0f, 0.0f));
        EXPECT_NEAR(measureRT60(ir.left, 44100.0), decay, 0.05 * decay);
    }
}

TEST(AllpassLoopReverbTest, MonoKeepsTheChannelsApart) {
    const std::string list = "kTapInLeft, 1, kTapInRight, 0.5, kLoopPoint, kAllpass, 0.011, 0.6, kDelayLine, "
                             "0.037, kHighCutFilter, 6000, kTapOutLeft, 1, kTapOutRight, 0.8";
    auto mono = fromLine("MonoAllpassLoopReverb", "2, 0, 1, " + list);
    const Stereo input = noise(20000, 41);
    Stereo leftOnly = input;
    std::fill(leftOnly.right.begin(), leftOnly.right.end(), 0.0f);
    const Stereo out = render(*mono, leftOnly);
    // The right side gives what it gives without any input (the anti-denormal offset, far below hearing).
    const Stereo quiet = render(*fromLine("MonoAllpassLoopReverb", "2, 0, 1, " + list), Stereo(input.size()));
    EXPECT_EQ(out.right, quiet.right);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_LT(std::fabs(out.right[i]), 1e-12f) << i;

    // Each side is one network with its channel on both input taps and only its left output taps.
    auto single = loopReverb(2.0f, 0.0f, 1.0f, list);
    Stereo doubled = input;
    doubled.right = input.left;
    const Stereo reference = render(*single, doubled);
    auto mono2 = fromLine("MonoAllpassLoopReverb", "2, 0, 1, " + list);
    const Stereo both = render(*mono2, input);
    EXPECT_EQ(both.left, reference.left);
    EXPECT_GT(energy(both.left, 0, both.size()), 1.0);
}

TEST(AllpassLoopReverbTest, ResetLeavesNothingOfTheTail) {
    // Filters and modulated allpasses in the loop too: their memories would otherwise bring the tail back.
    auto effect =
        loopReverb(5.0f, 0.0f, 1.0f,
                   "kTapInLeft, 1, kTapInRight, 1, kLoopPoint, kModulatedAllpass, 0.013, 0.6, 0, 0.002, "
                   "1, kHighCutFilter, 3000, kLowCutFilter, 50, kDelayLine, 0.05, kTapOutLeft, 1, "
                   "kInputAllpassR, 0.01, 0.5, kTapOutRight, 1");
    runNoise(*effect, 44100.0f, 0.5, 1.0f, 3, 0.0);
    effect->reset();
    const Stereo out = render(*effect, Stereo(44100));
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_LT(std::fabs(out.left[i]), 1e-9f) << i;
        ASSERT_LT(std::fabs(out.right[i]), 1e-9f) << i;
    }
}

TEST(AllpassLoopReverbTest, TheBlockFormGivesThePerSampleOutputForAnySplit) {
    const std::string list =
        "kTapInLeft, 1, kTapInRight, -0.5, kLoopPoint, kModulatedAllpass, 0.013, 0.6, 0, "
        "0.002, 1, kDelayLine, 0.021, kBitCrusher, 64, 0.3, kTapOutLeft, 1, kTapOutRight, 1";
    const Stereo input = noise(5000, 99);
    for (const char* keyword : {"AllpassLoopReverb", "MonoAllpassLoopReverb"}) {
        SCOPED_TRACE(keyword);
        auto render = [&](const std::vector<size_t>& splits) {
            auto effect = fromLine(keyword, "0.8, 0.3, 0.9, " + list);
            if (splits.empty()) return test::render(*effect, input);
            return test::processInBlocks(*effect, input, splits, true);
        };
        const Stereo perSample = render({});
        for (const auto& splits : std::vector<std::vector<size_t>>{{5000}, {1}, {7, 64, 1, 200}, {63, 65}}) {
            const Stereo blocks = render(splits);
            EXPECT_EQ(blocks.left, perSample.left);
            EXPECT_EQ(blocks.right, perSample.right);
        }
    }
}

TEST(AllpassLoopReverbTest, InputThatIsNotFiniteEntersAsSilenceOnTheDryPathToo) {
    // With the dry path open or at its default of 0 (a NaN times 0 is still NaN), per sample and in blocks,
    // samples that are not finite give exactly what silence in their place gives.
    const std::string list = "kTapInLeft, 1, kTapInRight, 1, kLoopPoint, kAllpass, 0.011, 0.6, kDelayLine, "
                             "0.037, kTapOutLeft, 1, kTapOutRight, 1";
    Stereo input = noise(3000, 17);
    Stereo silenced = input;
    const struct {
        size_t at;
        float left, right;
    } bad[] = {{10, kNaN, 0.5f}, {700, kInf, -kInf}, {701, -kInf, kNaN}, {2000, 0.25f, kInf}};
    for (const auto& b : bad) {
        input.left[b.at] = b.left;
        input.right[b.at] = b.right;
        silenced.left[b.at] = std::isfinite(b.left) ? b.left : 0.0f;
        silenced.right[b.at] = std::isfinite(b.right) ? b.right : 0.0f;
    }
    for (const char* keyword : {"AllpassLoopReverb", "MonoAllpassLoopReverb"}) {
        for (const char* dry : {"0", "0.5"}) {
            for (bool blocks : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << keyword << ", dry " << dry << (blocks ? ", blocks" : ""));
                auto run = [&](const Stereo& audio) {
                    auto effect = fromLine(keyword, std::string("1, ") + dry + ", 1, " + list);
                    return blocks ? processInBlocks(*effect, audio, {512, 300, 2188}, true)
                                  : render(*effect, audio);
                };
                const Stereo out = run(input);
                const Stereo expected = run(silenced);
                EXPECT_EQ(out.left, expected.left);
                EXPECT_EQ(out.right, expected.right);
            }
        }
    }
}

TEST(AllpassLoopReverbTest, ProcessingNeverAllocatesAndAnyArgumentValueKeepsTheOutputFinite) {
    const std::string list = "kTapInLeft, 1, kLoopPoint, kModulatedAllpass, 0.013, 0.6, 0, 0.002, 1, "
                             "kDelayLine, 0.05, kHighShelfFilter, 4000, -3, kTapOutLeft, 1, kTapOutRight, 1";
    const float bad[] = {kNaN, kInf, -kInf, 0.0f, -1.0f, 1.0e30f};
    for (const char* keyword : {"AllpassLoopReverb", "MonoAllpassLoopReverb"}) {
        for (int32_t field = 0; field < 3; ++field) {
            for (float value : bad) {
                SCOPED_TRACE(::testing::Message() << keyword << " argument " << field + 1 << " = " << value);
                auto effect = fromLine(keyword, "1, 0.5, 1, " + list);
                Stereo audio = noise(4410, 5);
                audio.left[100] = kNaN; // input that is not finite enters as silence
                AllocationCounter counter;
                counter.start();
                for (size_t i = 0; i < audio.size(); ++i) {
                    if (i == 1000) *effect->argumentField(field) = value;
                    effect->processSample(&audio.left[i], &audio.right[i], audio.left[i], audio.right[i]);
                }
                EXPECT_EQ(counter.stop(), 0);
                for (size_t i = 1000; i < audio.size(); ++i) {
                    ASSERT_TRUE(std::isfinite(audio.left[i])) << i;
                    ASSERT_TRUE(std::isfinite(audio.right[i])) << i;
                }
            }
        }
    }
}

} // namespace
} // namespace TESK::test
