#include "engine/script/ExpressionCompiler.h"

#include "ExpressionTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace TESK {
namespace {

using testing::compiled;
using testing::describe;
using testing::TableNames;

class ExpressionCompilerTest : public ::testing::Test {
protected:
    ExpressionCompilerTest() {
        names.scriptVariables = {{"a", 1}, {"b", 2}, {"c", 3}, {"x", 4}, {"min", 5}};
        names.audioVariables = {{"BPM", 120}, {"sample_rate", 44100}};
        names.parameters = {{"Gain", 0.5f}, {"Mix", 0.25f}};
    }
    TableNames names;
};

TEST_F(ExpressionCompilerTest, TranslatesInfixToPostfix) {
    struct Case {
        const char* text;
        const char* postfix;
    } cases[] = {
        // precedence and left associativity
        {"2+3*4", "2 3 4 * +"},
        {"2*3+4", "2 3 * 4 +"},
        {"a-b-c", "v0 v1 - v2 -"},
        {"8/2/2", "8 2 / 2 /"},
        {"1-2*3/4", "1 2 3 * 4 / -"},
        {"(2+3)*4", "2 3 + 4 *"},
        // unary minus binds tighter than * and /; unary plus vanishes
        {"2*-3", "2 3 neg *"},
        {"-2*3", "2 neg 3 *"},
        {"-a+b", "v0 neg v1 +"},
        {"+5", "5"},
        {"2*+3", "2 3 *"},
        // a second negation in a row is left-associative: the first one is emitted before its operand
        {"--3", "neg 3 neg"},
        {"-sin(1)", "1 sin neg"},
        // functions and argument lists
        {"max(a, min(b, 1))", "v0 v1 1 min max"},
        {"2*sin(1)+3", "2 1 sin * 3 +"},
        {"pow(2,10)", "2 10 pow"},
        {"ParameterMapper(x,0,0,1,10)", "v3 0 0 1 10 map"},
        {"foo(3)", "3 unknown"},
        {"f(g(1), 2)", "1 unknown 2 unknown"},
        {"Sin(1)", "1 unknown"}, // names are case-sensitive
        {"1,2", "1 2"},
        // a blank before "(" makes the name an operand (0 when nothing resolves it)
        {"sin (x)", "0 v3"},
        {"sin\t(2)", "0 2"},
        // lexing of numbers and tokens
        {"1e-3", "1 3 -"},
        {"1e3", "1000"},
        {"1.5.2", "1.5"},
        {"3;4", "3"},
        {"a<b", "0"},    // "<" continues a token: one unknown name
        {"x=3", "v3 0"}, // "=" ends a token and starts the next one ("=3" reads as 0)
        {"2 3", "2 3"},
        {" \t\r\n 7 \n", "7"},
        {"", ""},
        {"   ", ""},
        // unbalanced parentheses
        {"2*(3+4", "2 3 4 +"},
        {"(2+3))*4", "2 3 + 4 *"},
        {")", ""},
        {"(", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(compiled(c.text, names)), c.postfix) << c.text;
}

TEST_F(ExpressionCompilerTest, EveryFunctionNameHasItsCode) {
    struct Case {
        const char* name;
        int32_t code;
    } cases[] = {{"sin", 8},
                 {"cos", 9},
                 {"tan", 10},
                 {"round", 11},
                 {"floor", 12},
                 {"ceil", 13},
                 {"max", 14},
                 {"min", 15},
                 {"pow", 16},
                 {"mod", 17},
                 {"log", 18},
                 {"log2", 19},
                 {"log10", 20},
                 {"abs", 21},
                 {"sign", 22},
                 {"fromdb", 23},
                 {"todb", 24},
                 {"ParameterMapper", 25},
                 {"equals", 27},
                 {"notequals", 28},
                 {"smallerthan", 29},
                 {"greaterthan", 30},
                 {"greaterthanorequals", 31},
                 {"smallerthanorequals", 32},
                 {"toMIDIkey", 33},
                 {"fromMIDIkey", 34},
                 {"parametermapper", 26},
                 {"Log", 26},
                 {"", 26}};
    for (const auto& c : cases) {
        EXPECT_EQ(functionCode(c.name), c.code) << c.name;
        if (*c.name == '\0') continue; // "(1)" is only a parenthesis
        // the code lands in the program after the arguments
        const ExpressionProgram program = compiled(std::string(c.name) + "(1)", TableNames());
        ASSERT_EQ(program.size(), 3u) << c.name;
        EXPECT_EQ(program[2], static_cast<float>(c.code)) << c.name;
    }
}

TEST_F(ExpressionCompilerTest, OperatorPrecedenceNumbers) {
    struct Case {
        int32_t code;
        int32_t precedence;
    } cases[] = {{exprNegate, 2},     {exprAdd, 4}, {exprSubtract, 4}, {exprMultiply, 3},
                 {exprDivide, 3},     {exprSin, 1}, {exprMarker, 1},   {exprUnknownFunction, 1},
                 {exprFromMidiKey, 1}};
    for (const auto& c : cases) EXPECT_EQ(operatorPrecedence(c.code), c.precedence) << c.code;
}

TEST_F(ExpressionCompilerTest, NamesResolveInOrderScriptAudioParameterNumber) {
    // "both" is a script variable and an audio variable, "shared" an audio variable and a parameter.
    names.scriptVariables.push_back({"both", 0});
    names.audioVariables.push_back({"both", 0});
    names.audioVariables.push_back({"shared", 0});
    names.parameters.push_back({"shared", 0});
    names.parameters.push_back({"Gain", 0}); // a later duplicate never wins
    struct Case {
        const char* text;
        const char* postfix;
    } cases[] = {
        {"both", "v5"},
        {"shared", "a3"},
        {"Gain", "p0"},
        {"Mix", "p1"},
        {"BPM", "a0"},
        {"gain", "0"},
        {"2.5", "2.5"},
        {"-.5", "0.5 neg"},
        {"min", "v4"}, // a variable named like
                       // a function, without
                       // "(" after it
        {"min(1,2)", "1 2 min"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(compiled(c.text, names)), c.postfix) << c.text;
}

TEST_F(ExpressionCompilerTest, ReferenceListsHoldEveryOccurrenceInTextOrder) {
    ExpressionWorkspace workspace;
    compileExpression(workspace, TextHolder("b + Mix*a + b + BPM - Gain + sample_rate + Mix"), names);
    EXPECT_EQ(workspace.scriptVariableReferences, (std::vector<int32_t>{1, 0, 1}));
    EXPECT_EQ(workspace.audioVariableReferences, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(workspace.editorReferences, (std::vector<int32_t>{1, 0, 1}));

    // The next compilation starts from empty lists and an empty program.
    compileExpression(workspace, TextHolder("2"), names);
    EXPECT_TRUE(workspace.scriptVariableReferences.empty());
    EXPECT_TRUE(workspace.audioVariableReferences.empty());
    EXPECT_TRUE(workspace.editorReferences.empty());
    EXPECT_EQ(describe(workspace.output), "2");
}

} // namespace
} // namespace TESK
