/*
 * Tests how Variable, GraphicsVariable and AudioVariable declarations fill the interpreter's
 * pending build: a list of names, one expression binding per declaration pointing into
 * variableValues, and for each declaration the index of its binding. Each binding records its
 * text, its rate (1 for GraphicsVariable, 0 otherwise), the smoothing set earlier in the script,
 * and the position of the effect being built, if any. The limits of 2048 variables and 2048
 * bindings are checked, and so is what survives a rebuild. Some tests install their own handlers
 * through commands().setHandler to call bindExpression directly.
 */
#include "tests/engine/script/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace TESK {
namespace {

using testing::EmbeddedRun;
using testing::ScriptFixture;

class VariableCommands : public ScriptFixture {};

TEST_F(VariableCommands, DeclaringANameTwiceAddsABindingToTheSameVariable) {
    // AudioVariable(x, ...) reuses slot 0 for x instead of adding a name, yet still adds a third
    // binding.
    ASSERT_TRUE(runEmbedded("Variable(x, 1)\nGraphicsVariable(y, x * 2)\nAudioVariable(x, y + 1)\n"));
    const PendingBuild& p = script.pending;
    ASSERT_EQ(p.variableNames.size(), 2u);
    EXPECT_EQ(p.variableNames[0], "x");
    EXPECT_EQ(p.variableNames[1], "y");
    // Holds one binding index per declaration line, including the repeated x.
    EXPECT_EQ(p.declarationBindings, (std::vector<int32_t>{0, 1, 2}));

    const ExpressionBindingList& b = p.bindings;
    ASSERT_EQ(b.size(), 3);
    EXPECT_EQ(b.texts[0], "1");
    EXPECT_EQ(b.texts[1], "x * 2");
    EXPECT_EQ(b.targets[0], &script.variableValues[0]);
    EXPECT_EQ(b.targets[1], &script.variableValues[1]);
    EXPECT_EQ(b.targets[2], &script.variableValues[0]);
    EXPECT_EQ(b.rates, (std::vector<float>{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(b.lastValues, (std::vector<float>{0.0f, 0.0f, 0.0f}));
    // No effect line ran, so no binding belongs to an effect.
    EXPECT_EQ(b.owningEffects, (std::vector<int32_t>{-1, -1, -1}));
    EXPECT_EQ(p.findVariable(TextHolder("y")), 1);
    // Name lookup is case-sensitive.
    EXPECT_EQ(p.findVariable(TextHolder("X")), -1);
}

TEST_F(VariableCommands, WrongCountsDeclareNothing) {
    // Lowercase "variable" is not a command, and the line without a closing parenthesis gets no
    // arguments.
    ASSERT_TRUE(runEmbedded("Variable(x)\nVariable(x, 1, 2)\nGraphicsVariable\nAudioVariable(x, 1\n"
                            "variable(x, 1)\n"));
    EXPECT_TRUE(script.pending.variableNames.empty());
    EXPECT_EQ(script.pending.bindings.size(), 0);
}

TEST_F(VariableCommands, BindingsTakeTheSmoothingSetBeforeThem) {
    ASSERT_TRUE(runEmbedded("Variable(a, 1)\nSetParameterSmoothingTime(1)\nVariable(b, {max(a, 2)})\n"
                            "SetParameterSmoothingTime(-3)\nGraphicsVariable(c, 0)\n"));
    const ExpressionBindingList& b = script.pending.bindings;
    ASSERT_EQ(b.size(), 3);
    // No smoothing had been set before the first declaration, so it gets 0; the later -3 is stored
    // as given.
    EXPECT_EQ(b.smoothing[0], 0.0f);
    EXPECT_NEAR(b.smoothing[1], std::exp(-1.0 / 44100.0), 1e-6);
    EXPECT_EQ(b.smoothing[2], -3.0f);
    EXPECT_EQ(b.texts[1], "max(a, 2)");
}

// An effect line registers its parameter bindings while its effect is under construction; they carry
// the position the effect takes. Bindings outside an effect line carry -1.
TEST_F(VariableCommands, BindingsInsideAnEffectLineCarryItsPosition) {
    float parameter = 0.0f;
    // Mimics an effect command: it sets effectUnderConstruction while binding, then appends the
    // effect and its path to the pending lists and clears it again.
    script.commands().setHandler(
        "Gain1", [&](ScriptInterpreter& s, const std::vector<TextHolder>& arguments, const TextHolder&) {
            if (arguments.size() != 1) return;
            s.effectUnderConstruction = reinterpret_cast<EffectBase*>(&parameter);
            s.bindExpression(&parameter, arguments[0], false);
            s.pending.effects.push_back(s.effectUnderConstruction);
            s.pending.effectPaths.push_back(s.run.currentEffectPath);
            s.effectUnderConstruction = nullptr;
        });
    ASSERT_TRUE(runEmbedded("Gain1(-6)\nVariable(v, 1)\nGain1(v)\n"));
    // The position is the count of effects already pending: the first Gain1 is 0 and the second is
    // 1, while the Variable line between them is -1.
    EXPECT_EQ(script.pending.bindings.owningEffects, (std::vector<int32_t>{0, -1, 1}));
    EXPECT_EQ(script.pending.bindings.targets[0], &parameter);
}

TEST_F(VariableCommands, ExpressionTextIsStoredTrimmed) {
    // Called outside any script run; the trailing true gives rate 1, as GraphicsVariable does.
    script.bindExpression(&script.variableValues[5], TextHolder(" \t a + 1 \r\n"), true);
    EXPECT_EQ(script.pending.bindings.texts[0], "a + 1");
    EXPECT_EQ(script.pending.bindings.rates[0], 1.0f);
}

TEST_F(VariableCommands, AtMost2048VariablesAfterWhichDeclarationsStop) {
    std::string text;
    // 2050 distinct names, then two redeclarations of existing names. Once the limit is hit,
    // declarations stop entirely, even for names already declared, so no binding is added past
    // 2048.
    for (int i = 0; i < 2050; ++i)
        text += "Variable(v" + std::to_string(i) + ", " + std::to_string(i) + ")\n";
    text += "Variable(v0, 5)\nGraphicsVariable(v1, 6)\n";
    ASSERT_TRUE(runEmbedded(text));
    EXPECT_EQ(script.pending.variableNames.size(), 2048u);
    EXPECT_EQ(script.pending.variableNames.back(), "v2047");
    EXPECT_EQ(script.pending.declarationBindings.size(), 2048u);
    EXPECT_EQ(script.pending.bindings.size(), 2048);
}

// The engine's fixed tables hold 2048 bindings: more are refused, with one log line per run, and a
// declaration that could not bind is not made at all.
TEST_F(VariableCommands, BindingsBeyondTheTablesAreRefused) {
    LogCapture log;
    std::vector<float> targets(2100);
    script.commands().setHandler(
        "Drive1", [&](ScriptInterpreter& s, const std::vector<TextHolder>&, const TextHolder&) {
            // 2100 bindings overflow the 2048-entry tables, so the last 52 are refused.
            for (float& target : targets) s.bindExpression(&target, TextHolder("1"), false);
        });
    // Variable(late, 2) finds the tables full and leaves no name and no declaration entry. The log
    // line still appears once, despite 53 refusals.
    ASSERT_TRUE(runEmbedded("Drive1(1)\nVariable(late, 2)\n"));
    EXPECT_EQ(script.pending.bindings.size(), 2048);
    EXPECT_TRUE(script.pending.variableNames.empty());
    EXPECT_TRUE(script.pending.declarationBindings.empty());
    EXPECT_EQ(log.count("more than 2048 expression bindings"), 1u);
}

TEST_F(VariableCommands, ValuesSurviveARebuildNamesDoNot) {
    const std::string path = writeScript("plugin.cfg", "Variable(a, 1)\nVariable(b, 2)\n");
    ASSERT_TRUE(script.runScript());
    // Marks slot 1, which held b, so the test can see whether the rebuild clears values.
    script.variableValues[1] = 42.0f;
    writeWholeFile(path, "Variable(b, 3)\n");
    testing::shiftFileDate(path, 3);
    ASSERT_TRUE(script.runScript());
    ASSERT_EQ(script.pending.variableNames.size(), 1u);
    EXPECT_EQ(script.pending.variableNames[0], "b");
    // Names start over in the rebuild, so b now takes slot 0.
    EXPECT_EQ(script.pending.bindings.targets[0], &script.variableValues[0]);
    EXPECT_EQ(script.variableValues[1], 42.0f);
}

} // namespace
} // namespace TESK
