/*
 * Checks the seven-argument ReverbEffect7 script line and the FDNSuperReverbClass engine behind
 * it. The size argument picks the group count, and the other six arguments bind to the effect's
 * fields. The engine's delay lines come from a seeded generator, which expectedDelays replays on
 * its own so that actualDelays can be compared with it line by line. Further tests drive the
 * effect sample by sample: parameter changes reach the engine only at multiples of 1024 samples,
 * tails decay in the decay time, reset silences, block and per-sample processing agree, rebuilds
 * never allocate, and extreme or non-finite arguments give finite output.
 */
#include "reverb/effects/FDNSuperReverbClass.h"
#include "reverb/effects/ReverbEffect7.h"
#include "tests/dsp/effects/EffectContract.h"
#include "tests/dsp/effects/EffectDriver.h"
#include "tests/reverb/support/ReverbKit.h"
#include "tests/reverb/support/ScriptedReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace TESK::test {
namespace {

// Fed in as argument values so the tests can check what non-finite settings turn into.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
using Set = DecayingDelayLineSet<4>;

// The delay times a network of n groups and `stages` extra stages must get, drawn from the generator as
// written down for the script line: x = x * 214013 + 2531011 from the truncated seed, r from bits 16..30 of
// the state before each step; extra stages shifted down by their creeping minimum.
std::vector<float> expectedDelays(int32_t n, int32_t stages, float seed, float base, float spread) {
    // Truncate, then wrap: seed 12345.9 starts at 12345, seed -7 at 2^32 - 7 = 4294967289, and
    // 4.0e9 fits as 4000000000. Going through int64 keeps the conversion defined for negative and
    // large seeds, which a direct float-to-unsigned cast would not.
    uint32_t x = static_cast<uint32_t>(static_cast<int64_t>(seed)); // modulo 2^32
    auto draw = [&] {
        // r takes the 15 bits 16..30 of the state before it steps, so it lies in 0..1. Seed 0
        // gives r = 0 first, so the first delay equals base exactly.
        const auto r = static_cast<float>(static_cast<double>((x >> 16) & 0x7FFFu) / 32767.0);
        x = x * 214013u + 2531011u;
        return r * spread + base;
    };
    std::vector<float> delays;
    // The fixed stage comes first: four lines for each of the n groups, in the order actualDelays
    // lists them.
    for (int32_t i = 0; i < 4 * n; ++i) delays.push_back(draw());
    for (int32_t s = 0; s < stages; ++s) {
        std::vector<float> stage;
        // m starts far above any draw, so the first draw sets it.
        float m = 100000.0f;
        for (int32_t i = 0; i < 4 * n; ++i) {
            stage.push_back(draw());
            // m follows the smallest draw but creeps up by 0.00001 per draw. Draws 0.05, 0.04,
            // 0.06 leave m at 0.05, 0.04, then 0.04001, so some lines land just under zero and are
            // clamped below.
            m = m + 0.00001f < stage.back() ? m + 0.00001f : stage.back();
        }
        for (int32_t set = 0; set < n; ++set) {
            // A set whose first delay is not positive runs all four lines at no length.
            const bool none = !(stage[4 * set] - m > 0.0f);
            // The check is written as !(x > 0), so a NaN difference also goes to the no-length
            // case.
            for (int32_t k = 0; k < 4; ++k)
                delays.push_back(none ? 0.0f : std::max(stage[4 * set + k] - m, 0.0f));
        }
    }
    return delays;
}

// Lists every line's delay in the order expectedDelays builds it: the N fixed sets first, then the
// N sets of each stage that extraStages holds.
template <int32_t N> std::vector<float> actualDelays(const FDNSuperReverbClass<N>& engine) {
    std::vector<float> delays;
    for (const Set& set : engine.fixedStage)
        for (const auto& line : set.lines) delays.push_back(line.delayTime);
    for (const auto& stage : engine.extraStages)
        for (int32_t i = 0; i < N; ++i)
            for (const auto& line : stage[i].lines) delays.push_back(line.delayTime);
    return delays;
}

// dynamic_cast on a reference throws std::bad_cast unless the engine is the four-group class, so
// callers rely on the effect holding four groups.
FDNSuperReverbClass<4>& engineOf(ReverbEffect7& effect) {
    return dynamic_cast<FDNSuperReverbClass<4>&>(*effect.engine);
}

TEST(ReverbEffect7Test, TheSizeArgumentChoosesOneToSixteenGroupsAndOnlySevenArgumentsBuild) {
    struct Case {
        std::string size;
        int32_t groups;
    };
    std::vector<Case> cases;
    for (int32_t n = 1; n <= 16; ++n) cases.push_back({std::to_string(n), n});
    // Out-of-range or non-numeric sizes fall back to four groups; the build does not fail.
    for (const char* other : {"0", "17", "20", "-3", "abc"}) cases.push_back({other, 4});
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + c.size);
        // Size comes first, then the six values that bind to dry, decay, base delay, spread, extra
        // stages and seed, as checked below.
        ScriptedReverb plugin("ReverbEffect7(" + c.size + ", 1, 2, 0.03, 0.11, 0, 0)", 44100);
        AudioBuild* build = plugin.vm->getAudioEngine().installedBuild();
        ASSERT_NE(build, nullptr);
        ASSERT_EQ(build->effectCount(), 1);
        auto* effect = dynamic_cast<ReverbEffect7*>(build->effects[0]);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->engine->groupCount(), c.groups);
    }
    for (const char* line :
         {"ReverbEffect7(4, 1, 2, 0.03, 0.11, 0)", "ReverbEffect7(4, 1, 2, 0.03, 0.11, 0, 0, 1)"}) {
        ScriptedReverb plugin(line, 44100);
        // Six or eight arguments install no effect at all.
        EXPECT_EQ(plugin.vm->getAudioEngine().installedBuild()->effectCount(), 0) << line;
    }
    ReverbEffect7 effect;
    // The size is not among the effect's argument fields; only the six values after it are.
    ASSERT_EQ(effect.argumentCount(), 6);
    const float* fields[] = {&effect.dry,         &effect.decayTime,       &effect.baseDelay,
                             &effect.delaySpread, &effect.extraStageCount, &effect.seed};
    for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(effect.argumentField(k), fields[k]) << k;
    EXPECT_EQ(effect.argumentField(6), nullptr);
    EXPECT_FALSE(effect.isTransparent());
}

TEST(ReverbEffect7Test, SeededDrawsGiveTheDelaysAndTheSameParametersTheSameNetwork) {
    // Seed 0: the first line is exactly the base, the second base + spread * 38 / 32767.
    {
        FDNSuperReverbClass<4> engine;
        engine.baseDelay = 0.03f;
        engine.delaySpread = 0.11f;
        engine.rebuildNetwork();
        EXPECT_EQ(engine.fixedStage[0].lines[0].delayTime, 0.03f);
        EXPECT_NEAR(engine.fixedStage[0].lines[1].delayTime, 0.03 + 0.11 * 38.0 / 32767.0, 1e-7);
    }
    // count is the raw extraStageCount, and stages is the whole number of extra stages it must
    // give.
    const struct {
        float seed, base, spread, count;
        int32_t stages;
    } cases[] = {
        {0.0f, 0.03f, 0.11f, 0.0f, 0}, {1.0f, 0.03f, 0.11f, 2.5f, 3},   {12345.9f, 0.02f, 0.05f, 1.0f, 1},
        {-7.0f, 0.05f, 0.2f, 8.0f, 8}, {4.0e9f, 0.01f, 0.02f, 0.3f, 1},
    };
    // The seeds cover zero, a fraction that truncates, a negative seed and one above 2^31. The
    // stage counts include ones that round up: 2.5 gives 3 and 0.3 gives 1.
    for (const auto& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + ", count " + std::to_string(c.count));
        // The twin is built from the same parameters and must draw identical delays, so a rebuild
        // depends on the parameters alone.
        FDNSuperReverbClass<4> engine, twin;
        for (auto* e : {&engine, &twin}) {
            e->seed = c.seed;
            e->baseDelay = c.base;
            e->delaySpread = c.spread;
            e->extraStageCount = c.count;
            e->rebuildNetwork();
        }
        ASSERT_EQ(engine.extraStagesInUse(), c.stages);
        const std::vector<float> expected = expectedDelays(4, c.stages, c.seed, c.base, c.spread);
        const std::vector<float> actual = actualDelays(engine);
        ASSERT_EQ(actual.size(), expected.size());
        // The 1e-7 tolerance allows float rounding of r * spread + base and is still far finer
        // than the gap between two draws.
        for (size_t i = 0; i < actual.size(); ++i) ASSERT_NEAR(actual[i], expected[i], 1e-7) << "line " << i;
        EXPECT_EQ(actualDelays(twin), actual);
    }
}

// Counts round up to the next whole stage and stop at eight. NaN, zero and negative values give no
// extra stage, and +inf gives eight.
TEST(ReverbEffect7Test, TheExtraStageCountRoundsUpAndIsCapped) {
    const struct {
        float count;
        int32_t stages;
    } cases[] = {{0.0f, 0}, {-1.0f, 0}, {kNaN, 0}, {-kInf, 0},   {0.2f, 1}, {2.5f, 3},
                 {3.0f, 3}, {8.0f, 8},  {9.0f, 8}, {1.0e30f, 8}, {kInf, 8}};
    for (const auto& c : cases) {
        FDNSuperReverbClass<2> engine;
        engine.extraStageCount = c.count;
        engine.rebuildNetwork();
        EXPECT_EQ(engine.extraStagesInUse(), c.stages) << c.count;
    }
}

TEST(ReverbEffect7Test, TheFirstExtraStageOnlyDiffusesAndLaterOnesAddTheirTaps) {
    // The fixed stage answers no earlier than its base delay of 0.05 s (2205 samples); two extra stages of
    // at most 0.01 s each come well before it. Only the second of them has a tap.
    for (float count : {1.0f, 2.0f}) {
        ReverbEffect7 effect(3);
        effect.dry = 0.0f;
        effect.baseDelay = 0.05f;
        effect.delaySpread = 0.01f;
        effect.extraStageCount = count;
        // At 44100 Hz, 0.1 s covers the fixed stage's first answer at 2205 samples.
        const StereoResponse ir = captureImpulseResponse(effect, 44100.0f, 0.1);
        const double early = energy(ir.left, 0, 2205) + energy(ir.right, 0, 2205);
        // With a single extra stage, the output before the fixed stage answers must be exactly
        // zero, not merely small.
        if (count == 1.0f)
            EXPECT_EQ(early, 0.0);
        else
            EXPECT_GT(early, 1e-4);
        // With either count, the fixed stage must ring after its base delay.
        EXPECT_GT(energy(ir.left, 2205, ir.left.size()), 1e-4) << count;
    }
}

// Every line sets dry to 0, so the response is the wet network alone. The lines cover one, four
// and sixteen groups, with and without extra stages.
TEST(ReverbEffect7Test, TheTailDecaysInTheDecayTimeWithDecorrelatedChannelsAtEveryHostRate) {
    for (int32_t rate : {44100, 96000}) {
        for (const char* line :
             {"ReverbEffect7(4, 0, 1.0, 0.03, 0.11, 0, 0)", "ReverbEffect7(16, 0, 1.0, 0.03, 0.11, 2, 5)",
              "ReverbEffect7(1, 0, 1.0, 0.03, 0.11, 0, 3)"}) {
            SCOPED_TRACE(std::string(line) + " at " + std::to_string(rate));
            ScriptedReverb plugin(line, rate);
            const StereoResponse ir = plugin.impulse(1.3);
            // Each channel's RT60 must land within 0.2 s of the 1 s decay, at both host rates.
            EXPECT_NEAR(measureRT60(ir.left, rate), 1.0, 0.2);
            EXPECT_NEAR(measureRT60(ir.right, rate), 1.0, 0.2);
            // Correlation is taken only from rate / 5 samples (0.2 s) on, once the tail has built
            // up, and its magnitude must stay under 0.5.
            EXPECT_LT(std::abs(tailCorrelation(ir.left, ir.right, rate / 5, ir.left.size())), 0.5);
        }
    }
}

TEST(ReverbEffect7Test, ParametersReachTheEngineAtTheNextMultipleOf1024) {
    // Which field, its new value, and whether the network is drawn anew for it.
    const struct {
        float ReverbEffect7::*field;
        float value;
        bool rebuilds;
    } cases[] = {
        {&ReverbEffect7::decayTime, 3.0f, true},   {&ReverbEffect7::baseDelay, 0.05f, true},
        {&ReverbEffect7::delaySpread, 0.2f, true}, {&ReverbEffect7::extraStageCount, 2.0f, true},
        {&ReverbEffect7::seed, 9.0f, false},
    };
    // The fingerprint adds the fixed stage's gains to the delays, so changes that act through
    // gains rather than delays are seen too.
    auto fingerprint = [](FDNSuperReverbClass<4>& engine) {
        std::vector<float> values = actualDelays(engine);
        for (const Set& set : engine.fixedStage)
            values.insert(values.end(), std::begin(set.gain), std::end(set.gain));
        return values;
    };
    for (const auto& c : cases) {
        ReverbEffect7 effect;
        effect.setSampleRate(44100.0f);
        FDNSuperReverbClass<4>& engine = engineOf(effect);
        float l = 0.0f, r = 0.0f;
        // After 1000 samples the effect is 24 samples short of the first multiple of 1024.
        for (int n = 0; n < 1000; ++n) effect.processSample(&l, &r, 0.1f, 0.1f);
        const std::vector<float> before = fingerprint(engine);
        effect.*c.field = c.value;
        // Samples 1000 to 1023 must still run on the old network.
        for (int n = 1000; n < 1024; ++n) {
            effect.processSample(&l, &r, 0.1f, 0.1f);
            ASSERT_EQ(fingerprint(engine), before) << n;
        }
        effect.processSample(&l, &r, 0.1f, 0.1f); // sample 1024
        // The seed is the one field that is not watched: changing it alone leaves the network as
        // it was.
        EXPECT_EQ(fingerprint(engine) != before, c.rebuilds) << c.value;
    }
    // A new seed waits for the next change of a watched field, and then draws from itself.
    ReverbEffect7 effect;
    effect.setSampleRate(44100.0f);
    float l = 0.0f, r = 0.0f;
    effect.seed = 9.0f;
    // 2048 samples pass two multiples of 1024 with no rebuild.
    for (int n = 0; n < 2048; ++n) effect.processSample(&l, &r, 0.0f, 0.0f);
    EXPECT_EQ(engineOf(effect).fixedStage[0].lines[0].delayTime, 0.03f); // still seed 0's first draw
    effect.decayTime = 2.5f;
    for (int n = 0; n < 1024; ++n) effect.processSample(&l, &r, 0.0f, 0.0f);
    // After the decay-time change, the rebuild draws from seed 9 with the default base of 0.03,
    // spread of 0.11 and no extra stages.
    EXPECT_EQ(actualDelays(engineOf(effect)), expectedDelays(4, 0, 9.0f, 0.03f, 0.11f));
}

// After noise at a long decay with three extra stages, the helper resets the effect; no sound is
// expected in the next 20000 samples.
TEST(ReverbEffect7Test, ResetGivesExactSilence) {
    ReverbEffect7 effect(5);
    effect.dry = 0.0f;
    effect.extraStageCount = 3.0f;
    effect.decayTime = 4.0f;
    runNoise(effect, 44100.0f, 0.2, 1.0f, 7, 0.0);
    EXPECT_EQ(firstSoundAfterReset(effect, 20000), -1);
}

// The splits include a single sample, uneven runs and a run longer than 1024. All three ways must
// match bit for bit, not approximately.
TEST(ReverbEffect7Test, TheBlockFormGivesThePerSampleOutputForAnySplit) {
    const Stereo input = noise(5000, 31);
    auto make = [] {
        auto effect = std::make_unique<ReverbEffect7>(3);
        effect->dry = 0.6f;
        effect->extraStageCount = 2.0f;
        return effect;
    };
    for (const auto& splits : std::vector<std::vector<size_t>>{{1}, {7, 64, 1, 200}, {63, 1025}}) {
        const SplitRuns runs = processThreeWays(make, input, splits, 48000.0f);
        EXPECT_EQ(runs.whole.left, runs.bySample.left);
        EXPECT_EQ(runs.whole.right, runs.bySample.right);
        EXPECT_EQ(runs.split.left, runs.bySample.left);
        EXPECT_EQ(runs.split.right, runs.bySample.right);
    }
}

// The first sample after setting the caps grows the network to its largest size; the counter
// starts only after that sample.
TEST(ReverbEffect7Test, OnceGrownTheNetworkRebuildsWithoutAllocating) {
    ReverbEffect7 effect(8);
    effect.setSampleRate(48000.0f);
    float l = 0.0f, r = 0.0f;
    // The largest network the caps allow: every extra stage, lines at their longest.
    effect.extraStageCount = kInf;
    effect.delaySpread = 1.0e30f;
    effect.processSample(&l, &r, 0.5f, 0.5f);
    AllocationCounter counter;
    counter.start();
    for (int i = 1; i < 16384; ++i) {
        // Every 1024 samples, exactly on an update point, the parameters change. Decay cycles
        // through 1.024, 2.048 and 0 s; stages run 1 to 8, then 0; spread alternates between 0.01
        // and 5; base delay is -1 except at every third change.
        if (i % 1024 == 0) {
            effect.decayTime = static_cast<float>(i % 3072) * 0.001f;
            effect.extraStageCount = static_cast<float>((i / 1024) % 9);
            effect.delaySpread = (i / 1024) % 2 != 0 ? 0.01f : 5.0f;
            effect.baseDelay = (i / 1024) % 3 != 0 ? -1.0f : 0.02f;
            effect.seed = static_cast<float>(i);
        }
        effect.processSample(&l, &r, 0.5f, -0.5f);
    }
    // None of the 15 parameter changes (at i = 1024 up to 15360) may allocate.
    EXPECT_EQ(counter.stop(), 0);
}

TEST(ReverbEffect7Test, StaysFiniteAndBoundedThroughThirtySecondsOfNoiseAtTheExtremes) {
    ReverbEffect7 effect(16);
    effect.decayTime = 1.0e30f;
    effect.baseDelay = -1.0f; // every fixed line of no length: a loop of one sample at the capped gain
    effect.delaySpread = 0.0f;
    effect.extraStageCount = 1.0e30f;
    const NoiseReport report = runNoise(effect, 44100.0f, 30.0);
    EXPECT_TRUE(report.finite) << "noise seed " << report.seed << ", sample " << report.firstBad;
    EXPECT_LT(report.peak, 1.0e4f) << "noise seed " << report.seed;
}

// Each of the six argument fields gets each bad value in turn, with two extra stages so the staged
// path runs too. The trace numbers arguments from 2 because size comes first in the script line.
TEST(ReverbEffect7Test, NoArgumentRunsAwayAtAnyValue) {
    const float bad[] = {kNaN, kInf, -kInf, 0.0f, -1.0f, 1.0e30f};
    for (int32_t field = 0; field < 6; ++field) {
        for (float value : bad) {
            SCOPED_TRACE("argument " + std::to_string(field + 2) + " = " + std::to_string(value));
            ReverbEffect7 effect;
            effect.extraStageCount = 2.0f;
            *effect.argumentField(field) = value;
            const NoiseReport report = runNoise(effect, 44100.0f, 0.1, 1.0f, 3, 0.05);
            EXPECT_TRUE(report.finite) << "noise seed " << report.seed << ", sample " << report.firstBad;
            // dry scales the output by design; nothing else may lift it far.
            if (field != 0 || !(std::abs(value) > 1.0f)) {
                EXPECT_LT(report.peak, 100.0f);
            }
        }
    }
}

} // namespace
} // namespace TESK::test
