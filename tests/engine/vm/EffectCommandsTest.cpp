/*
 * Checks that each script effect line is a command of the language and that running one builds its
 * effect and binds its arguments. The fixture's run() drops the effects of the previous run, loads
 * the text as an embedded script and clears scriptLoaded so the same interpreter runs again; the
 * tests then read script.pending. There, effects and effectPaths list the built effects in order,
 * and bindings holds parallel lists (texts, targets, rates, smoothing, owningEffects) that share
 * one index per binding.
 */
#include "engine/vm/EffectCommands.h"

#include "dsp/effects/EffectBase.h"
#include "dsp/effects/FilterEffect.h"
#include "dsp/effects/Gain1.h"
#include "dsp/effects/dynamics/Compressor1.h"
#include "dsp/effects/dynamics/Ducker1.h"
#include "engine/script/ScriptCommandTable.h"
#include "engine/script/ScriptInterpreter.h"
#include "tests/engine/script/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

namespace TESK::testing {
namespace {

// An interpreter with the effect lines, run on embedded scripts; deletes the effects its runs built (no
// engine takes them over here).
class EffectCommandsTest : public ::testing::Test {
protected:
    EffectCommandsTest() {
        // The lambda reads the fixture's rate each time a line runs, not once here, so a test that
        // sets rate before run() sees that value in the built effects' sampleRate.
        registerEffectCommands(script, [this] { return rate; });
    }
    ~EffectCommandsTest() override { dropEffects(); }

    void run(const std::string& text) {
        // Without this, effects built by an earlier run would stay in pending and throw off each
        // size check that follows.
        dropEffects();
        // Kept in a member rather than a local, so the buffer whose pointer is handed to the
        // interpreter stays alive for as long as the fixture does.
        bytes = scrambled(text);
        script.setEmbeddedScript(bytes.data(), static_cast<int32_t>(bytes.size()), nullptr, 0);
        script.scriptLoaded = false; // embedded scripts run once; these tests run several
        ASSERT_TRUE(script.runScript());
    }
    void dropEffects() {
        // The effects are deleted here because no engine takes them over; clearing afterwards
        // keeps the destructor's second call from deleting them again.
        for (EffectBase* effect : script.pending.effects) delete effect;
        script.pending.effects.clear();
    }

    ScopedMacOS os;
    InstanceCoreRecord instance;
    ScriptInterpreter script{instance};
    std::vector<uint8_t> bytes;
    float rate = 44100.0f;
};

TEST_F(EffectCommandsTest, EveryEffectLineIsAKeywordOfTheLanguage) {
    // The language lists its effect keywords last, from "Saturator0" on. The reverbs not built yet build
    // nothing here.
    const std::set<std::string_view> reverbsToCome = {
        "Reverb3",        "FDNReverbEffect16", "FDNReverbEffectMultiChannel16",
        "AllpassReverb1", "AllpassLoopReverb", "MonoAllpassLoopReverb"};
    const auto& keywords = ScriptCommandTable::keywords();
    // Effect keywords are every entry from "Saturator0" to the end of the list; the set lets the
    // checks below use contains().
    const auto firstEffect = std::find(keywords.begin(), keywords.end(), "Saturator0");
    ASSERT_NE(firstEffect, keywords.end());
    const std::set<std::string_view> effectKeywords(firstEffect, keywords.end());
    for (std::string_view keyword : effectKeywords)
        EXPECT_TRUE(reverbsToCome.contains(keyword) || script.commands().hasHandler(keyword)) << keyword;
    for (const EffectLine& line : effectLines()) {
        EXPECT_TRUE(effectKeywords.contains(line.keyword)) << line.keyword;
        EXPECT_TRUE(script.commands().hasHandler(line.keyword)) << line.keyword;
        // A line whose minimum exceeds its maximum could never accept any argument count.
        EXPECT_LE(line.minimumArguments, line.maximumArguments) << line.keyword;
    }
}

TEST_F(EffectCommandsTest, ALineWithTheRightCountBuildsItsEffectAndBindsItsArguments) {
    struct Case {
        const char* line;
        size_t effects;
        int32_t bindings;
    };
    // A wrong count builds nothing and binds nothing. "Gain1" with no parentheses builds nothing
    // either, while "Gain1()" passes as a single empty argument.
    const Case cases[] = {
        {"Gain1(-3)", 1, 1},
        {"Gain1(1, 2)", 0, 0},
        {"Gain1", 0, 0},
        {"Gain1()", 1, 1}, // one empty argument
        {"FilterPeakingBand2(1000, 6, 0.7)", 1, 3},
        {"FilterPeakingBand2(1000, 6)", 0, 0},
        {"LinkwitzRiley4(500, 1)", 1, 2},
        {"Bitcrusher2(8, 0.5, 1)", 1, 3},
        {"StereoExpander1(1)\nDrive1(2)", 2, 2},
        {"PitchShifter1(1.5, 0.05, 1)", 1, 3},
        {"Choir1(4, 0.5, 0.01, 0.3, 0.5, 1, 0.2)", 1, 7},
        {"Delay1(0.25, 0.5, 0.3, 0, 0, 1, 0.5)", 1, 7},
        {"RandomPhaseEffect8(1, 1, 1, 1, 1, 1)", 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        run(c.line);
        EXPECT_EQ(script.pending.effects.size(), c.effects);
        EXPECT_EQ(script.pending.bindings.size(), c.bindings);
        // Whether or not the line builds, no effect may be left half built after the run.
        EXPECT_EQ(script.effectUnderConstruction, nullptr);
    }
}

TEST_F(EffectCommandsTest, BindingsPointAtTheEffectsFieldsAndRecordTheirOwner) {
    rate = 48000.0f;
    // Variable adds one binding, which owns no effect (-1). Gain1 follows on path 0, and after
    // SetCurrentEffectPath(-1) the band lands on path 6, as effectPaths shows. That gives 1 + 1 +
    // 3 = 5 bindings.
    run("Variable(v, 2)\nSetParameterSmoothingTime(-5)\nGain1(v * 2)\nSetCurrentEffectPath(-1)\n"
        "FilterPeakingBand2(1000, v, 0.7)");
    ASSERT_EQ(script.pending.effects.size(), 2u);
    EffectBase* gain = script.pending.effects[0];
    EffectBase* band = script.pending.effects[1];
    EXPECT_EQ(script.pending.effectPaths, (std::vector<int32_t>{0, 6}));
    EXPECT_EQ(gain->sampleRate, 48000);
    EXPECT_EQ(band->sampleRate, 48000);

    const ExpressionBindingList& bindings = script.pending.bindings;
    ASSERT_EQ(bindings.size(), 5);
    EXPECT_EQ(bindings.owningEffects, (std::vector<int32_t>{-1, 0, 1, 1, 1}));
    EXPECT_EQ(bindings.texts[1], TextHolder("v * 2"));
    EXPECT_EQ(bindings.targets[1], gain->argumentField(0));
    EXPECT_EQ(bindings.rates[1], ExpressionBindingList::kAudioRate);
    // The smoothing time set earlier in the script is stored on the binding as written, even
    // though it is negative.
    EXPECT_EQ(bindings.smoothing[1], -5.0f);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(bindings.targets[static_cast<size_t>(2 + k)], band->argumentField(k));
}

// A line of `count` arguments, each a plain number.
std::string lineWith(const std::string& keyword, int count) {
    std::string line = keyword + "(";
    // For example, lineWith("X", 3) gives "X(0.1, 0.2, 0.3)": the first argument has no leading
    // comma.
    for (int k = 0; k < count; ++k) line += (k == 0 ? "0." : ", 0.") + std::to_string(k + 1);
    return line + ")";
}

// Each line that is not the common one, at and around the ends of its count rule: how many effects it
// builds and how many arguments it binds.
TEST_F(EffectCommandsTest, LinesThatDifferFromTheCommonOne) {
    struct Case {
        const char* keyword;
        int count;
        size_t effects;
        int32_t bindings;
    };
    const Case cases[] = {
        // Five or more; the sixth is bound when present, the rest are not read.
        {"Compressor1", 4, 0, 0},
        {"Compressor1", 5, 1, 5},
        {"Compressor1", 6, 1, 6},
        {"Compressor1", 7, 1, 6},
        {"Compressor1", 9, 1, 6},
        // Exactly two.
        {"AllpassEffect1", 1, 0, 0},
        {"AllpassEffect1", 2, 1, 2},
        {"AllpassEffect1", 3, 0, 0},
        // Four or more; only the first four are bound, the rest set the modulators.
        {"NestedAPEffect1", 3, 0, 0},
        {"NestedAPEffect1", 4, 1, 4},
        {"NestedAPEffect1", 5, 1, 4},
        {"NestedAPEffect1", 6, 1, 4},
        {"NestedAPEffect1", 8, 1, 4},
        {"NestedAPEffect1", 9, 1, 4},
        // Seven or more; up to 24 bound, the rest not read.
        {"MultibandClass16", 6, 0, 0},
        {"MultibandClass16", 7, 1, 7},
        {"MultibandClass16", 8, 1, 8},
        {"MultibandClass16", 24, 1, 24},
        {"MultibandClass16", 26, 1, 24},
        // Exactly seven.
        {"MultibandClass31", 6, 0, 0},
        {"MultibandClass31", 7, 1, 7},
        {"MultibandClass31", 8, 0, 0},
        // Exactly three, and the song position bound as a fourth.
        {"Ducker1", 2, 0, 0},
        {"Ducker1", 3, 1, 4},
        {"Ducker1", 4, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string line = lineWith(c.keyword, c.count);
        SCOPED_TRACE(line);
        run(line);
        EXPECT_EQ(script.pending.effects.size(), c.effects);
        EXPECT_EQ(script.pending.bindings.size(), c.bindings);
    }
    // With seven arguments, only the first six are bound, each one to the argument field of the
    // same index.
    run(lineWith("Compressor1", 7));
    ASSERT_EQ(script.pending.effects.size(), 1u);
    for (int32_t k = 0; k < 6; ++k)
        EXPECT_EQ(script.pending.bindings.targets[static_cast<size_t>(k)],
                  script.pending.effects[0]->argumentField(k));
    run("Ducker1(12, 0.01, 0.2)");
    // The fourth binding is added by the line itself: its text is "ppqPos", its target is the
    // ducker's songPosition, and its owner is the ducker at index 0.
    EXPECT_EQ(script.pending.bindings.texts[3], TextHolder("ppqPos"));
    EXPECT_EQ(script.pending.bindings.targets[3],
              &static_cast<Ducker1*>(script.pending.effects[0])->songPosition);
    EXPECT_EQ(script.pending.bindings.owningEffects[3], 0);
}

TEST_F(EffectCommandsTest, ALineMayKeepLeadingArgumentsForTheConstructor) {
    // As a reverb whose first argument is its network size: read by `create`, not bound.
    EffectLine line = effectLine<Gain1>("Gain1", 2, 2);
    // Argument 0 goes only to create, so the single binding made is for "x + 1", pointing at
    // gainDb; the -12 comes from the constructor.
    line.firstBoundArgument = 1;
    line.create = [](const EffectLine::Arguments& arguments) -> EffectBase* {
        return new Gain1(arguments[0].toFloat());
    };
    runEffectLine(script, line, {TextHolder("-12"), TextHolder("x + 1")}, 44100.0f);
    ASSERT_EQ(script.pending.effects.size(), 1u);
    auto* gain = static_cast<Gain1*>(script.pending.effects[0]);
    EXPECT_EQ(gain->gainDb, -12.0f);
    ASSERT_EQ(script.pending.bindings.size(), 1);
    EXPECT_EQ(script.pending.bindings.texts[0], TextHolder("x + 1"));
    EXPECT_EQ(script.pending.bindings.targets[0], &gain->gainDb);
}

TEST_F(EffectCommandsTest, TheEffectTableStopsAt512) {
    std::string text;
    // Three lines more than the cap: the last three build nothing. Each Drive1 binds one argument,
    // so the effect and binding counts match.
    for (int i = 0; i < 515; ++i) text += "Drive1(1)\n";
    run(text);
    EXPECT_EQ(script.pending.effects.size(), 512u);
    EXPECT_EQ(script.pending.bindings.size(), 512);
}

TEST_F(EffectCommandsTest, ALineNeedingMoreBindingsThanAreLeftBuildsNothing) {
    std::string text;
    // 2046 Variable bindings leave two slots below the 2048 the test expects. Bitcrusher2 needs
    // three, so it builds and binds nothing. LinkwitzRiley4 then takes the last two, and Gain1
    // finds none left.
    for (int i = 0; i < 2046; ++i) text += "Variable(v" + std::to_string(i) + ", 1)\n";
    text += "Bitcrusher2(8, 0.5, 1)\nLinkwitzRiley4(500, 1)\nGain1(0)\n";
    run(text);
    ASSERT_EQ(script.pending.effects.size(), 1u);
    // The built effect's display name differs from its keyword, and this is how the test tells
    // that LinkwitzRiley4 was the line that fit.
    EXPECT_EQ(script.pending.effects[0]->displayName, TextHolder("LinkwitzRileyEffect4"));
    EXPECT_EQ(script.pending.bindings.size(), 2048);
}

} // namespace
} // namespace TESK::testing
