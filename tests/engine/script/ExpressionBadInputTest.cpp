// Expressions come from a script a person edits while the plug-in runs: whatever the text or program,
// compiling and evaluating must end, stay inside the workspace and give some number.
#include "engine/script/ExpressionCompiler.h"
#include "engine/script/ExpressionEvaluator.h"

#include "ExpressionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace TESK {
namespace {

using testing::TableNames;

// Names for every list, and a source that fails the test when asked for an index it never gave out.
class CheckingNames : public TableNames {
public:
    CheckingNames() {
        scriptVariables = {{"a", 1.0f}, {"nanvar", std::numeric_limits<float>::quiet_NaN()}};
        audioVariables = {{"BPM", 120.0f}, {"huge", 3e38f}};
        parameters = {{"Gain", -1.0f}};
    }
    float parameterValue(int32_t index) const override { return checked(index, parameters, "parameter"); }
    float audioVariableValue(int32_t index) const override { return checked(index, audioVariables, "audio"); }
    float scriptVariableValue(int32_t index) const override {
        return checked(index, scriptVariables, "script");
    }
    // Hand-made programs may name any index; the source then answers 0.
    bool allowForeignIndices = false;

private:
    float checked(int32_t index, const std::vector<Entry>& list, const char* what) const {
        EXPECT_GE(index, 0) << what;
        const bool inside = index >= 0 && static_cast<size_t>(index) < list.size();
        EXPECT_TRUE(inside || allowForeignIndices) << what << " index " << index;
        return inside ? list[static_cast<size_t>(index)].value : 0.0f;
    }
};

// What must hold for every text: a program without markers or stray codes, no longer than two words per
// byte of text, and an evaluation that leaves the stack inside its bounds.
void compileAndCheck(const std::string& text, ExpressionWorkspace& workspace, const CheckingNames& names) {
    compileExpression(workspace, TextHolder(text.c_str(), static_cast<int>(text.size())), names);
    const ExpressionProgram& program = workspace.output;
    ASSERT_LE(program.size(), 2 * text.size()) << text;
    for (size_t i = 0; i < program.size(); ++i) {
        const int code = static_cast<int>(program[i] + 0.5f);
        if (code == exprNumber || code >= exprParameter) {
            ++i; // operand
            ASSERT_LT(i, program.size()) << text;
            continue;
        }
        ASSERT_TRUE(code == exprNegate || (code >= exprAdd && code <= exprDivide) ||
                    (code >= kFirstFunctionCode && code <= kLastFunctionCode))
            << text << " has code " << code;
    }
    evaluateExpression(workspace, program, names);
    ASSERT_GE(workspace.stackSize, 0);
    ASSERT_LT(workspace.stackSize, ExpressionWorkspace::kStackCapacity);
}

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(ExpressionBadInput, DeepNestingAndUnbalancedParentheses) {
    CheckingNames names;
    ExpressionWorkspace workspace;
    struct Case {
        std::string text;
        float expected;
    } cases[] = {
        {repeated("(", 49999), 0.0f},
        {repeated(")", 49999), 0.0f},
        {repeated("(", 20000) + "1+2" + repeated(")", 20000), 3.0f},
        {repeated("(", 20000) + "1+2" + repeated(")", 29000), 3.0f},
        {repeated("-", 49998) + "5", -5.0f}, // all negations but the last act on an empty stack
        {repeated("1+", 20000) + "1", 20001.0f},
        {repeated("a*", 20000) + "a", 1.0f},
        {repeated(",", 49999), 0.0f},
        {repeated("foo(", 9000) + "4" + repeated(")", 9000), 4.0f},
        {repeated("abs(", 10000) + "-4", -4.0f}, // never closed: the functions are lost
    };
    for (const auto& c : cases) {
        compileAndCheck(c.text, workspace, names);
        EXPECT_EQ(evaluateExpression(workspace, workspace.output, names), c.expected) << c.text.substr(0, 40);
    }
}

TEST(ExpressionBadInput, StackOverflowDropsFurtherPushes) {
    CheckingNames names;
    ExpressionWorkspace workspace;
    std::string text;
    for (int k = 1; k <= 600; ++k) text += std::to_string(k) + " ";
    compileAndCheck(text, workspace, names);
    // The 513th and later values have nowhere to go; the last one kept is 512.
    EXPECT_EQ(evaluateExpression(workspace, workspace.output, names), 512.0f);
    EXPECT_EQ(workspace.stackSize, 511);

    // A curve with more points than the stack holds gives some number and keeps the table in bounds.
    std::string curve = "ParameterMapper(0.5";
    for (int k = 0; k < 400; ++k) curve += ", " + std::to_string(k) + ", 1";
    compileAndCheck(curve + ")", workspace, names);
    EXPECT_LE(workspace.curvePointCount, ExpressionWorkspace::kStackCapacity / 2);
}

TEST(ExpressionBadInput, HandMadeProgramsAreReadSafely) {
    CheckingNames names;
    names.allowForeignIndices = true;
    ExpressionWorkspace workspace;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        ExpressionProgram program;
        float expected;
    } cases[] = {
        {"number without its operand", {0.0f}, 0.0f},
        {"read without its operand", {38.0f}, 0.0f},
        {"NaN word", {nan, 0.0f, 2.0f, nan}, 2.0f},
        {"infinite and huge words", {inf, -inf, 1e30f, -1e30f, 0.0f, 3.0f}, 3.0f},
        {"unused codes", {1.0f, 7.0f, 35.0f, 36.0f, 37.0f, 41.0f, 63.0f, 0.0f, 4.0f, 26.0f}, 4.0f},
        {"codes read as word + 0.5", {0.4f, 6.0f, 39.6f}, 6.0f}, // push 6, then code 40 without operand
        {"negative index", {38.0f, -1.0f}, 0.0f},
        {"NaN index", {39.0f, nan}, 0.0f},
        {"index beyond the int range", {40.0f, 1e20f}, 0.0f},
        {"index beyond the list", {40.0f, 100.0f}, 0.0f},
        {"valid index", {39.0f, 1.0f}, 3e38f},
        {"binary operators on an empty stack", {3.0f, 4.0f, 5.0f, 17.0f}, nan}, // fmod(0, 0)
        {"curve on an empty stack", {25.0f}, 0.0f},
    };
    for (const auto& c : cases) {
        const float v = evaluateExpression(workspace, c.program, names);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(v)) << c.what;
        else
            EXPECT_EQ(v, c.expected) << c.what;
    }
}

// Every text of up to four pieces from a set of awkward pieces.
TEST(ExpressionBadInput, EveryShortTextOfAwkwardPieces) {
    const char* const pieces[] = {"(",    ")",  "+",  "-",  "*",    "/",    ",",
                                  "=",    " ",  "1",  "a",  "Gain", "min(", "ParameterMapper(",
                                  "foo(", "1e", "\t", "BPM"};
    constexpr int kPieces = static_cast<int>(std::size(pieces));
    CheckingNames names;
    ExpressionWorkspace workspace;
    for (int n = 0; n < kPieces * kPieces * kPieces * kPieces; ++n) {
        std::string text;
        for (int k = n, i = 0; i < 4; ++i, k /= kPieces) text += pieces[k % kPieces];
        compileAndCheck(text, workspace, names);
        if (HasFatalFailure()) return;
    }
}

TEST(ExpressionBadInput, RandomBytesAndRandomPrograms) {
    const unsigned seed = 20240611u;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    CheckingNames names;
    ExpressionWorkspace workspace;
    const std::string biased = "()+-*/,=  ..1e9aGBPMminsinfoo(ParameterMapper(";
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % 300, ' ');
        for (char& c : text)
            c = (random() % 2) ? biased[random() % biased.size()] : static_cast<char>(random() % 256);
        compileAndCheck(text, workspace, names);
        if (HasFatalFailure()) return;
    }

    names.allowForeignIndices = true;
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              3e38f,
                              -3e38f,
                              1e-40f,
                              -0.0f};
    for (int round = 0; round < 3000; ++round) {
        ExpressionProgram program(random() % 1200);
        for (float& word : program) {
            const unsigned kind = random() % 8;
            word = kind == 0  ? specials[random() % std::size(specials)]
                   : kind < 6 ? static_cast<float>(random() % 44)
                              : static_cast<float>(static_cast<int>(random() % 2001) - 1000) * 0.37f;
        }
        evaluateExpression(workspace, program, names);
        ASSERT_GE(workspace.stackSize, 0);
        ASSERT_LT(workspace.stackSize, ExpressionWorkspace::kStackCapacity);
        ASSERT_LE(workspace.curvePointCount, ExpressionWorkspace::kMaxCurvePoints);
    }
}

} // namespace
} // namespace TESK
