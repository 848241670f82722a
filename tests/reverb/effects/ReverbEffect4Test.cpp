#include "reverb/effects/ReverbEffect4.h"
#include "tests/reverb/support/ReverbKit.h"
#include "tests/reverb/support/ScriptedReverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace TESK::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Two diffusion stages, the first loop over stages 3 and 4 (both decaying in one second), slow modulation.
constexpr const char* kRoom =
    "0, 1.0, 1.0, 0, 0.005, 0.012, 0.007, 0.017, 0, 0, 0.03, 0.07, 0.04, 0.09, 0, 0, "
    "0.0005, 0.7, 0.0003, 1.3, 0, 0";

std::vector<float> engineFingerprint(const FDNReverbClass<4>& engine) {
    std::vector<float> values;
    for (const auto& m : engine.modulators)
        values.insert(values.end(), {m.depth1, m.rate1, m.depth2, m.rate2});
    values.insert(values.end(), std::begin(engine.tapper.tapGain), std::end(engine.tapper.tapGain));
    for (const auto& stage : engine.stages) {
        values.insert(values.end(), std::begin(stage.gain), std::end(stage.gain));
        for (const auto& line : stage.lines) values.push_back(line.delayTime);
    }
    return values;
}

TEST(ReverbEffect4Test, OnlyALineOfTwentyTwoArgumentsBuildsTheEffect) {
    const std::string twentyOne = "1, 2, 2, 2, 0.01, 0.02, 0.01, 0.02, 0.01, 0.02, 0.03, 0.05, 0.04, 0.06, "
                                  "0.05, 0.07, 0, 1, 0, 1, 0";
    const struct {
        std::string arguments;
        int32_t effects;
    } cases[] = {{twentyOne, 0}, {twentyOne + ", 0", 1}, {twentyOne + ", 0, 0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        ScriptedReverb plugin("ReverbEffect4(" + c.arguments + ")", 44100);
        AudioBuild* build = plugin.vm->getAudioEngine().installedBuild();
        ASSERT_NE(build, nullptr);
        ASSERT_EQ(build->effectCount(), c.effects);
        if (c.effects == 1) {
            EXPECT_NE(dynamic_cast<ReverbEffect4*>(build->effects[0]), nullptr);
        }
    }
}

TEST(ReverbEffect4Test, ArgumentsBindInScriptOrder) {
    ReverbEffect4 effect;
    EXPECT_FALSE(effect.isTransparent());
    ASSERT_EQ(effect.argumentCount(), 22);
    // dry, decay times 16..18, stage delays 4..15, modulation 0..3, loop levels 19 and 20.
    const int params[] = {16, 17, 18, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 19, 20};
    EXPECT_EQ(effect.argumentField(0), &effect.dry);
    for (int32_t k = 1; k < 22; ++k) EXPECT_EQ(effect.argumentField(k), &effect.params[params[k - 1]]) << k;
    EXPECT_EQ(effect.argumentField(22), nullptr);
    EXPECT_EQ(effect.argumentField(-1), nullptr);
}

TEST(ReverbEffect4Test, TheTailDecaysInTheDecayTimeAtEveryHostRate) {
    for (int32_t rate : {44100, 96000}) {
        SCOPED_TRACE(rate);
        ScriptedReverb plugin(std::string("ReverbEffect4(") + kRoom + ")", rate);
        const StereoResponse ir = plugin.impulse(1.4);
        EXPECT_NEAR(measureRT60(ir.left, rate), 1.0, 0.2);
        EXPECT_NEAR(measureRT60(ir.right, rate), 1.0, 0.2);
        // The engines differ by their modulators alone, which is enough to part the tails.
        EXPECT_LT(std::abs(tailCorrelation(ir.left, ir.right, rate / 2, ir.left.size())), 0.5);
    }
}

TEST(ReverbEffect4Test, WithTheLoopSilencedTheOutputIsTheEarlyTapsAndTheInputIsNeverReplaced) {
    // Every stage delay 0, stage 4 decaying in 0 s: the first loop gives nothing, so the output is -1/8 of
    // the sum of the rotated taps, which is +1/8 of the taps' sum: 1 ms of four taps at 0, 11, 25 and 44
    // samples, each falling 60 dB in 2 s.
    ReverbEffect4 effect;
    effect.dry = 0.0f;
    effect.params[16] = 2.0f;
    effect.params[17] = 0.0f;
    effect.params[0] = 0.0f;
    effect.params[2] = 0.0f;
    const StereoResponse ir = captureImpulseResponse(effect, 44100.0f, 0.01, 1.0f, 0.0f);
    for (size_t n = 0; n < ir.left.size(); ++n) {
        double expected = 0.0;
        for (int tap : {0, 11, 25, 44})
            if (static_cast<int>(n) == tap) expected = 0.125 * std::pow(10.0, -3.0 * tap / 44100.0 / 2.0);
        ASSERT_NEAR(ir.left[n], expected, 1e-5) << n;
        ASSERT_EQ(ir.right[n], 0.0f) << n;
    }
    // Silence in, silence out, past the four-second mark and with the dry path open.
    ReverbEffect4 quiet;
    quiet.setSampleRate(44100.0f);
    quiet.reset();
    for (int n = 0; n < 180000; ++n) {
        float l = 0.0f, r = 0.0f;
        quiet.processSample(&l, &r, 0.0f, 0.0f);
        ASSERT_EQ(l, 0.0f) << n;
        ASSERT_EQ(r, 0.0f) << n;
    }
}

TEST(ReverbEffect4Test, ParametersReachTheEnginesAtTheNextMultipleOf1024) {
    // Which argument, a new value for it, and whether the engines rebuild for it (levels are read live).
    const struct {
        int32_t argument;
        float value;
        bool rebuilds;
    } cases[] = {
        {1, 3.0f, true},    {2, 0.5f, true},   {3, 1.5f, true},    {4, 0.002f, true}, {5, 0.02f, true},
        {6, 0.004f, true},  {7, 0.03f, true},  {8, 0.001f, true},  {9, 0.01f, true},  {10, 0.02f, true},
        {11, 0.11f, true},  {12, 0.05f, true}, {13, 0.13f, true},  {14, 0.06f, true}, {15, 0.12f, true},
        {16, 0.001f, true}, {17, 2.5f, true},  {18, 0.002f, true}, {19, 0.3f, true},  {20, 0.5f, false},
        {21, 0.7f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("argument " + std::to_string(c.argument));
        ReverbEffect4 effect;
        effect.params[5] = 0.01f;
        effect.params[11] = 0.05f;
        effect.params[13] = 0.07f;
        effect.params[15] = 0.09f;
        effect.setSampleRate(44100.0f);
        float* field = effect.argumentField(c.argument);
        const int32_t param = static_cast<int32_t>(field - effect.params);
        float l = 0.0f, r = 0.0f;
        for (int n = 0; n < 1000; ++n) effect.processSample(&l, &r, 0.1f, 0.1f);
        const std::vector<float> before = engineFingerprint(effect.left);
        const float old = effect.left.params[param];
        *field = c.value;
        for (int n = 1000; n < 1024; ++n) {
            effect.processSample(&l, &r, 0.1f, 0.1f);
            ASSERT_EQ(effect.left.params[param], old) << n;
            ASSERT_EQ(engineFingerprint(effect.left), before) << n;
        }
        effect.processSample(&l, &r, 0.1f, 0.1f); // sample 1024
        EXPECT_EQ(effect.left.params[param], c.value);
        EXPECT_EQ(effect.right.params[param], c.value);
        EXPECT_EQ(engineFingerprint(effect.left) != before, c.rebuilds);
        EXPECT_EQ(engineFingerprint(effect.right), engineFingerprint(effect.left));
    }
    // dry acts on the very sample: against a twin left at 1, the output moves by the change times the input.
    ReverbEffect4 changed, twin;
    changed.setSampleRate(44100.0f);
    twin.setSampleRate(44100.0f);
    float l = 0.0f, r = 0.0f, twinL = 0.0f, twinR = 0.0f;
    changed.processSample(&l, &r, 0.0f, 0.0f);
    twin.processSample(&twinL, &twinR, 0.0f, 0.0f);
    changed.dry = 3.0f;
    changed.processSample(&l, &r, 1.0f, 0.0f);
    twin.processSample(&twinL, &twinR, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(l - twinL, 2.0f);
}

TEST(ReverbEffect4Test, ResetGivesExactSilence) {
    ReverbEffect4 effect;
    for (int32_t k = 1; k < 22; ++k) *effect.argumentField(k) = 0.0f;
    effect.dry = 0.0f;
    // Every stage and all three loops running, modulated.
    const float settings[] = {0.001f, 0.7f,   0.0005f, 1.1f,  0.003f, 0.01f, 0.004f,
                              0.012f, 0.002f, 0.009f,  0.03f, 0.07f,  0.04f, 0.09f,
                              0.05f,  0.11f,  2.0f,    1.5f,  1.0f,   0.5f,  0.4f};
    std::copy(std::begin(settings), std::end(settings), effect.params);
    runNoise(effect, 44100.0f, 0.3, 1.0f, 11, 0.0);
    EXPECT_EQ(firstSoundAfterReset(effect, 20000), -1);
}

TEST(ReverbEffect4Test, ProcessingNeverAllocatesWhateverTheArgumentsDo) {
    ReverbEffect4 effect;
    effect.setSampleRate(48000.0f);
    AllocationCounter counter;
    counter.start();
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 16384; ++i) {
        if (i % 1024 == 0) {
            const bool odd = (i / 1024) % 2 != 0;
            for (int32_t p = 0; p < 21; ++p) effect.params[p] = odd ? 1.0e30f : 0.01f * static_cast<float>(p);
        }
        effect.processSample(&l, &r, 0.5f, -0.5f);
    }
    EXPECT_EQ(counter.stop(), 0);
}

TEST(ReverbEffect4Test, StaysFiniteAndBoundedThroughThirtySecondsOfNoiseAtTheExtremes) {
    ReverbEffect4 effect;
    // Endless decays, every stage at its longest or of no length, the deepest and fastest modulation.
    const float settings[] = {1.0e30f, 1.0e30f, 1.0e30f, 1.0e30f, 0.0f,    1.0e30f, -1.0f,
                              1.0e30f, 0.0f,    1.0e30f, -5.0f,   -5.0f,   0.0f,    1.0e30f,
                              0.3f,    0.3f,    1.0e30f, 1.0e30f, 1.0e30f, 1.0f,    1.0f};
    std::copy(std::begin(settings), std::end(settings), effect.params);
    const NoiseReport report = runNoise(effect, 44100.0f, 30.0);
    EXPECT_TRUE(report.finite) << "noise seed " << report.seed << ", sample " << report.firstBad;
    EXPECT_LT(report.peak, 1.0e4f) << "noise seed " << report.seed;
}

TEST(ReverbEffect4Test, AbsurdArgumentsThroughTheEngineNeverHandTheHostANonFiniteSample) {
    // Two seconds of noise with some arguments at 1e30, then the arguments back at a room whose three loops
    // all run (each decaying in one second) and silence: not one output sample may be infinite or NaN, what
    // is left must die away in the room's decay, and an impulse then rings as long as in a fresh instance.
    const std::vector<std::string> room = {
        "0",    "1",    "1",    "1",    "0.005", "0.012",  "0.007", "0.017",  "0",   "0",   "0.03",
        "0.07", "0.04", "0.09", "0.05", "0.11",  "0.0005", "0.7",   "0.0003", "1.3", "0.5", "0.4"};
    std::vector<int32_t> all;
    for (int32_t a = 1; a <= ReverbEffect4::kArgumentCount; ++a) all.push_back(a);
    const struct {
        const char* name;
        std::vector<int32_t> arguments; // 1-based, as the script counts them
    } cases[] = {
        {"decay times and loop levels", {2, 3, 4, 21, 22}},
        {"every argument", all},
        {"loop levels", {21, 22}},
        {"decay times", {2, 3, 4}},
        {"decay times, dry and modulation", {1, 2, 3, 4, 17, 18, 19, 20}},
    };
    constexpr int32_t kRate = 48000;
    std::string roomLine;
    for (const std::string& argument : room) roomLine += (roomLine.empty() ? "" : ", ") + argument;
    // The three loops in a row ring a little longer than each one's second.
    const double fresh =
        measureRT60(ScriptedReverb("ReverbEffect4(" + roomLine + ")", kRate).impulse(1.5).left, kRate);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string line = "ReverbEffect4(";
        for (int32_t a = 1; a <= ReverbEffect4::kArgumentCount; ++a) {
            if (a > 1) line += ", ";
            line += room[static_cast<size_t>(a - 1)];
            if (std::find(c.arguments.begin(), c.arguments.end(), a) != c.arguments.end())
                line += " + absurd * 1e30";
        }
        ScriptedReverb plugin("Variable(absurd, smallerthan(time_seconds, 2))\n" + line + ")\n", kRate);
        AudioBuild* build = plugin.vm->getAudioEngine().installedBuild();
        ASSERT_NE(build, nullptr);
        ASSERT_EQ(build->effectCount(), 1);
        auto* effect = dynamic_cast<ReverbEffect4*>(build->effects[0]);
        ASSERT_NE(effect, nullptr);

        std::vector<float> out;
        int64_t nonFinite = 0;
        uint32_t noise = 2024;
        auto render = [&](double seconds, bool withNoise, bool impulse) {
            const auto n = static_cast<int32_t>(seconds * kRate);
            for (int32_t done = 0; done < n; done += 512) {
                testing::StereoBuffers buffers(std::min(512, n - done));
                for (int32_t i = 0; i < buffers.frames() && withNoise; ++i) {
                    noise = noise * 1664525u + 1013904223u;
                    buffers.inL[i] = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
                    buffers.inR[i] = -buffers.inL[i];
                }
                if (impulse && done == 0) buffers.inL[0] = buffers.inR[0] = 1.0f;
                plugin.process(buffers);
                for (int32_t i = 0; i < buffers.frames(); ++i) {
                    nonFinite += !std::isfinite(buffers.outL[i]) + !std::isfinite(buffers.outR[i]);
                    out.push_back(buffers.outL[i]);
                }
            }
        };
        render(2.0, true, false);
        for (int32_t a : c.arguments) EXPECT_EQ(*effect->argumentField(a - 1), 1.0e30f) << a; // they arrived
        out.clear();
        render(3.0, false, false);
        for (int32_t a : c.arguments)
            EXPECT_EQ(*effect->argumentField(a - 1), std::stof(room[static_cast<size_t>(a - 1)])) << a;
        const size_t quarter = kRate / 4;
        // Past the first hand-over of the room's values, each quarter second holds less than the one before
        // (6 dB at one second of decay would be 15 dB) and the last is 60 dB below the second.
        for (size_t w = 2; w < out.size() / quarter; ++w) {
            EXPECT_LE(energy(out, w * quarter, (w + 1) * quarter),
                      energy(out, (w - 1) * quarter, w * quarter))
                << "quarter " << w;
        }
        const size_t windows = out.size() / quarter;
        EXPECT_LE(energy(out, (windows - 1) * quarter, windows * quarter),
                  1.0e-6 * energy(out, quarter, 2 * quarter));
        // And it is gone in plain terms too: below -60 dB of full scale.
        EXPECT_LT(energy(out, (windows - 1) * quarter, windows * quarter),
                  1.0e-6 * static_cast<double>(quarter));
        out.clear();
        render(1.5, false, true);
        EXPECT_NEAR(measureRT60(out, kRate), fresh, 0.1 * fresh);
        EXPECT_EQ(nonFinite, 0);
    }
}

TEST(ReverbEffect4Test, AnEngineWhoseLoopTurnsNonFiniteStartsAgainFromSilence) {
    // A value that is not finite in any of the three loops, as an overflow would leave it.
    for (int32_t loop = 0; loop < 3; ++loop) {
        for (float bad : {kNaN, kInf, -kInf}) {
            SCOPED_TRACE(::testing::Message() << "loop " << loop + 1 << " holding " << bad);
            ReverbEffect4 effect;
            const float room[] = {0.001f, 0.7f,   0.0005f, 1.1f,  0.003f, 0.01f, 0.004f,
                                  0.012f, 0.002f, 0.009f,  0.03f, 0.07f,  0.04f, 0.09f,
                                  0.05f,  0.11f,  1.0f,    1.0f,  1.0f,   0.5f,  0.4f};
            std::copy(std::begin(room), std::end(room), effect.params);
            effect.dry = 0.0f;
            effect.setSampleRate(44100.0f);
            float l = 0.0f, r = 0.0f;
            for (int n = 0; n < 4410; ++n) {
                const float impulse = n == 0 ? 1.0f : 0.0f;
                effect.processSample(&l, &r, impulse, impulse);
            }
            float* states[3] = {effect.left.loopState1, effect.left.loopState2, effect.left.loopState3};
            states[loop][1] = bad;
            // What is held in the loop comes round within a line's length; from then on the left engine is
            // silent (not a second of decay would otherwise silence it) and the right one, which never saw
            // it, keeps ringing.
            std::vector<float> left, right;
            for (int n = 0; n < 22050; ++n) {
                effect.processSample(&l, &r, 0.0f, 0.0f);
                ASSERT_TRUE(std::isfinite(l)) << n;
                ASSERT_TRUE(std::isfinite(r)) << n;
                left.push_back(l);
                right.push_back(r);
            }
            EXPECT_EQ(energy(left, 11025, left.size()), 0.0);
            EXPECT_GT(energy(right, 11025, right.size()), 0.0);
            // And it sounds again.
            double sound = 0.0;
            for (int n = 0; n < 4410; ++n) {
                effect.processSample(&l, &r, n == 0 ? 1.0f : 0.0f, 0.0f);
                ASSERT_TRUE(std::isfinite(l)) << n;
                sound += static_cast<double>(l) * l;
            }
            EXPECT_GT(sound, 1.0e-3);
        }
    }
}

TEST(ReverbEffect4Test, NoArgumentRunsAwayAtAnyValue) {
    const float bad[] = {kNaN, kInf, -kInf, 0.0f, -1.0f, 1.0e30f};
    for (int32_t argument = 0; argument < ReverbEffect4::kArgumentCount; ++argument) {
        for (float value : bad) {
            SCOPED_TRACE("argument " + std::to_string(argument + 1) + " = " + std::to_string(value));
            ReverbEffect4 effect;
            const float room[] = {0.001f, 0.7f,   0.0005f, 1.1f,  0.003f, 0.01f, 0.004f,
                                  0.012f, 0.002f, 0.009f,  0.03f, 0.07f,  0.04f, 0.09f,
                                  0.05f,  0.11f,  2.0f,    1.5f,  1.0f,   0.5f,  0.4f};
            std::copy(std::begin(room), std::end(room), effect.params);
            *effect.argumentField(argument) = value;
            const NoiseReport report = runNoise(effect, 44100.0f, 0.1, 1.0f, 3, 0.05);
            EXPECT_TRUE(report.finite) << "noise seed " << report.seed << ", sample " << report.firstBad;
            // dry and the two loop levels scale the output by design; nothing else may lift it far.
            const bool scales = argument == 0 || argument >= 20;
            if (!scales || !(std::abs(value) > 1.0f)) {
                EXPECT_LT(report.peak, 100.0f);
            }
        }
    }
}

} // namespace
} // namespace TESK::test
