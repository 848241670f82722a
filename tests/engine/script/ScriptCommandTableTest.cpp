/*
 * Tests the interpreter's command table: a fixed keyword list in which no keyword is a prefix of
 * another, case-sensitive matching at the very start of a line, and handlers that can be set only
 * on exact keywords. The fixture-based tests then run embedded scripts to show the interpreter
 * trimming a line, splitting its arguments for the registered handler, and calling the run-start
 * and run-end hooks around the lines of each run.
 */
#include "engine/script/ScriptCommandTable.h"
#include "tests/engine/script/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TESK {
namespace {

using testing::ScriptFixture;

TEST(ScriptCommandTable, KeywordsAreInTestOrderAndNoneIsAPrefixOfAnother) {
    const auto& keywords = ScriptCommandTable::keywords();
    EXPECT_EQ(keywords.front(), "SetExportVersion");
    EXPECT_EQ(keywords[27], "Variable");
    EXPECT_EQ(keywords[49], "SetAllowHighResolution");
    EXPECT_EQ(keywords[50], "Saturator0");
    EXPECT_EQ(keywords.back(), "NoiseModulator1");
    // Because matching is by prefix, checking every pair guarantees that at most one keyword can
    // start any given line.
    for (const auto& a : keywords)
        for (const auto& b : keywords)
            if (a != b) {
                EXPECT_FALSE(b.starts_with(a)) << a << " is a prefix of " << b;
            }
}

TEST(ScriptCommandTable, MatchesAKeywordAtTheStartOfTheLineOnly) {
    ScriptCommandTable table;
    const auto& keywords = ScriptCommandTable::keywords();
    auto keywordOf = [&](const char* line) {
        const int32_t index = table.match(TextHolder(line));
        return index < 0 ? std::string("-") : std::string(keywords[static_cast<size_t>(index)]);
    };
    EXPECT_EQ(keywordOf("Gain1(1)"), "Gain1");
    // Only the keyword's prefix is compared, so text running on after it still matches.
    EXPECT_EQ(keywordOf("Gain1xyz(0)"), "Gain1");
    EXPECT_EQ(keywordOf("gain1(1)"), "-");
    EXPECT_EQ(keywordOf(" Gain1(1)"), "-");
    EXPECT_EQ(keywordOf("MyGain1(1)"), "-");
    EXPECT_EQ(keywordOf("Variable"), "Variable");
    EXPECT_EQ(keywordOf(""), "-");
}

TEST(ScriptCommandTable, HandlersAttachOnlyToKeywords) {
    ScriptCommandTable table;
    EXPECT_FALSE(table.hasHandler("Gain1"));
    // A handler needs the exact keyword: neither another name nor a prefix of a keyword is
    // accepted.
    EXPECT_FALSE(table.setHandler(
        "Gain2", [](ScriptInterpreter&, const std::vector<TextHolder>&, const TextHolder&) {}));
    EXPECT_FALSE(table.setHandler(
        "Gain", [](ScriptInterpreter&, const std::vector<TextHolder>&, const TextHolder&) {}));
    EXPECT_TRUE(table.setHandler(
        "Gain1", [](ScriptInterpreter&, const std::vector<TextHolder>&, const TextHolder&) {}));
    EXPECT_TRUE(table.hasHandler("Gain1"));
    // Setting a null handler succeeds and removes the existing one.
    EXPECT_TRUE(table.setHandler("Gain1", nullptr));
    EXPECT_FALSE(table.hasHandler("Gain1"));
}

class ScriptCommandDispatch : public ScriptFixture {};

// A later part of the engine registers its keyword on the interpreter's table; until it does, its lines
// have no effect.
TEST_F(ScriptCommandDispatch, RegisteredHandlerGetsTheSplitArguments) {
    std::vector<std::vector<std::string>> calls;
    std::vector<std::string> lines;
    ASSERT_TRUE(script.commands().setHandler(
        "Gain1", [&](ScriptInterpreter& s, const std::vector<TextHolder>& arguments, const TextHolder& line) {
            EXPECT_EQ(&s, &script);
            std::vector<std::string> texts;
            for (const TextHolder& argument : arguments) texts.emplace_back(argument.getText());
            calls.push_back(texts);
            lines.emplace_back(line.getText());
        }));
    // Only two lines reach the handler: Drive1 has none registered, the line starting with % is
    // not dispatched, and Gain1xyz matches Gain1 with no arguments; the handled line arrives with
    // its surrounding spaces trimmed.
    ASSERT_TRUE(runEmbedded("Drive1(0.5)\n  Gain1( -6 , {a, b})  \nGain1xyz\n% Gain1(3)\n"));
    ASSERT_EQ(calls.size(), 2u);
    // Arguments are trimmed, and the braces keep "a, b" together as one argument with the braces
    // removed.
    EXPECT_EQ(calls[0], (std::vector<std::string>{"-6", "a, b"}));
    EXPECT_EQ(lines[0], "Gain1( -6 , {a, b})");
    EXPECT_TRUE(calls[1].empty());
    EXPECT_EQ(lines[1], "Gain1xyz");
}

TEST_F(ScriptCommandDispatch, RunHooksFrameEveryRun) {
    std::vector<std::string> order;
    script.commands().setHandler("Gain1", [&](ScriptInterpreter&, const std::vector<TextHolder>&,
                                              const TextHolder&) { order.push_back("line"); });
    script.addRunStartHook([&](ScriptInterpreter& s) {
        order.push_back("start");
        // The start hook runs before any line, so nothing is bound yet.
        EXPECT_TRUE(s.pending.bindings.texts.empty());
    });
    script.addRunEndHook([&](ScriptInterpreter& s) {
        order.push_back("end");
        // The end hook runs after the last line, so the SetNormalizeOnSave line has already taken
        // effect.
        EXPECT_TRUE(s.run.normalizeOnSave);
    });
    ASSERT_TRUE(runEmbedded("SetNormalizeOnSave(1)\nGain1(1)\nGain1(2)\n"));
    EXPECT_EQ(order, (std::vector<std::string>{"start", "line", "line", "end"}));
    // One run clears the instance's registrations exactly once.
    EXPECT_EQ(instance.registrationClears, 1);
}

} // namespace
} // namespace TESK
