#include "engine/script/ExpressionEvaluator.h"

#include "ExpressionTestSupport.h"
#include "engine/script/FastMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace TESK {
namespace {

using testing::bitsOf;
using testing::compiled;
using testing::TableNames;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class ExpressionEvaluatorTest : public ::testing::Test {
protected:
    ExpressionEvaluatorTest() {
        names.scriptVariables = {{"v", 3.0f}};
        names.audioVariables = {{"BPM", 120.0f}};
        names.parameters = {{"Gain", 0.0f}};
    }

    float evaluate(const std::string& text) {
        return evaluateExpression(workspace, compiled(text, names), names);
    }

    TableNames names;
    ExpressionWorkspace workspace;
};

// Expected values: NaN matches NaN; a tolerance of 0 means the same float (signed zeros apart).
struct ValueCase {
    const char* text;
    float expected;
    float tolerance;
};

void expectValue(float got, const ValueCase& c) {
    if (std::isnan(c.expected)) {
        EXPECT_TRUE(std::isnan(got)) << c.text << " gave " << got;
    } else if (c.tolerance == 0.0f || std::isinf(c.expected)) {
        EXPECT_EQ(got, c.expected) << c.text;
    } else {
        EXPECT_NEAR(got, c.expected, c.tolerance) << c.text;
    }
}

TEST_F(ExpressionEvaluatorTest, ArithmeticAndMissingOperands) {
    const ValueCase cases[] = {
        {"", 0, 0},
        {"1 2", 2, 0}, // the top of the stack is the value
        {"7-2", 5, 0},
        {"8/2", 4, 0},
        {"2+3*4", 14, 0},
        {"(2+3)*4", 20, 0},
        {"10-4-3", 3, 0},
        {"64/4/2", 8, 0},
        {"2*-3", -6, 0},
        {"-2*3", -6, 0},
        {"--3", -3, 0}, // the first negation
                        // runs on an empty stack
        {"5-", -5, 0},  // a minus with one value negates it
        {"5+", 5, 0},
        {"/", kNaN, 0}, // 0 / 0
        {"1/0", kInf, 0},
        {"v*BPM", 360, 0},
        {"2*(3+4", 7, 0}, // the multiplication is lost with the
                          // missing parenthesis
        {"(2+3))*4", 20, 0},
        {"foo(3)", 3, 0}, // an unknown function leaves its arguments
        {"foo(1, 2)", 2, 0},
        {"max(1,2,3)", 3, 0}, // an extra argument stays below the result
        {"sin (5)", 5, 0},
    };
    for (const auto& c : cases) expectValue(evaluate(c.text), c);
}

TEST_F(ExpressionEvaluatorTest, FunctionsWithEdgeValues) {
    const float tiny = fastPow2(-126.0f);
    const ValueCase cases[] = {
        {"sin(0)", 0, 0},
        {"sin(1.5707964)", 1, 1e-6f},
        {"cos(0)", 1, 0},
        {"cos(3.1415927)", -1, 1e-6f},
        {"tan(0.7853982)", 1, 1e-6f},
        {"sin(1/0)", kNaN, 0},
        // round: half up through a 32-bit truncation
        {"round(2.5)", 3, 0},
        {"round(-2.5)", -2, 0},
        {"round(2.4999)", 2, 0},
        {"round(-0.7)", -1, 0},
        {"round(1e10)", 1e10f, 0}, // beyond the int range: already whole
        {"round(-3e9)", -3e9f, 0},
        {"round(0/0)", kNaN, 0},
        {"round(1/0)", kInf, 0},
        {"round(-1/0)", -kInf, 0},
        {"floor(-1.5)", -2, 0},
        {"floor(1.5)", 1, 0},
        {"floor(-3)", -3, 0},
        {"floor(2147483647)", 2147483648.0f, 0},
        {"floor(-2147483648)", -2147483648.0f, 0},
        {"floor(0/0)", kNaN, 0},
        {"floor(-1/0)", -kInf, 0},
        {"ceil(1.2)", 2, 0},
        {"ceil(-1.2)", -1, 0},
        {"max(1,2)", 2, 0},
        {"max(2,1)", 2, 0},
        {"max(0/0,1)", kNaN, 0}, // b > a is false with NaN: a stays
        {"max(1,0/0)", 1, 0},
        {"min(1,2)", 1, 0},
        {"min(2,1)", 1, 0},
        {"min(1,0/0)", 1, 0},
        {"pow(-2,3)", -8, 0}, // negative base: the library power
        {"pow(-2,0.5)", kNaN, 0},
        {"pow(0,5)", 0, 0},
        {"pow(0,-5)", 0, 0},
        {"pow(0/0,2)", 0, 0},
        {"pow(2,10)", 1024, 0.2f},
        {"pow(10,40)", kInf, 0},  // beyond the float range
        {"pow(10,-40)", tiny, 0}, // the approximation's floor
        {"pow(2)", 0, 0},         // one value: 0
        {"pow()", 0, 0},
        {"mod(7,3)", 1, 0},
        {"mod(-7,3)", -1, 0},
        {"mod(1,0)", kNaN, 0},
        {"log(2.7182817)", 1, 2e-4f},
        {"log2(8)", 3, 2e-4f},
        {"log10(1000)", 3, 2e-4f},
        {"abs(-3)", 3, 0},
        {"abs(3)", 3, 0},
        {"sign(0)", 1, 0},
        {"sign(-0)", 1, 0},
        {"sign(-2)", -1, 0},
        {"sign(0/0)", -1, 0},
        {"sign()", 1, 0},
        {"fromdb(0)", 1, 1e-4f},
        {"fromdb(-6.0206)", 0.5f, 1e-4f},
        {"fromdb(20)", 10, 2e-3f},
        {"fromdb(800)", kInf, 0},
        {"fromdb(-800)", tiny, 0},
        {"fromdb(0/0)", kNaN, 0},
        {"fromdb(1/0)", kInf, 0},
        {"fromdb(-1/0)", tiny, 0},
        {"todb(1)", 0, 1e-3f},
        {"todb(0.5)", -6.0206f, 2e-3f},
        {"todb(10)", 20, 2e-3f},
        {"toMIDIkey(440)", 69, 3e-3f},
        {"toMIDIkey(880)", 81, 3e-3f},
        {"fromMIDIkey(69)", 440, 0.05f},
        {"fromMIDIkey(81)", 880, 0.1f},
        {"fromMIDIkey(2000)", kInf, 0},
        {"equals(1,1)", 1, 0},
        {"equals(1,2)", 0, 0},
        {"equals(0/0,0/0)", 0, 0},
        {"notequals(1,2)", 1, 0},
        {"notequals(0/0,0/0)", 1, 0},
        {"smallerthan(1,2)", 1, 0},
        {"smallerthan(2,1)", 0, 0},
        {"greaterthan(2,1)", 1, 0},
        {"greaterthan(1,1)", 0, 0},
        {"greaterthanorequals(1,1)", 1, 0},
        {"greaterthanorequals(0,1)", 0, 0},
        {"smallerthanorequals(1,1)", 1, 0},
        {"smallerthanorequals(2,1)", 0, 0},
    };
    for (const auto& c : cases) expectValue(evaluate(c.text), c);
}

// The conversions are part of how a script sounds: they must be these formulas over the fast
// approximations with exactly these constants, not merely close to the true function.
TEST_F(ExpressionEvaluatorTest, ConversionsAreBitExactOverTheApproximations) {
    const auto f = [](uint32_t bits) { return std::bit_cast<float>(bits); };
    struct Case {
        const char* format;
        std::function<float(float)> reference;
    } cases[] = {
        {"log(%.9g)", [&](float x) { return fastLog2(x) * f(0x3F317218u); }},
        {"log2(%.9g)", [&](float x) { return fastLog2(x); }},
        {"log10(%.9g)", [&](float x) { return fastLog2(x) * f(0x3E9A209Bu); }},
        {"fromdb(%.9g)", [&](float x) { return fastPow2(x * f(0x3E2A152Du)); }},
        {"fromdb(-%.9g)", [&](float x) { return fastPow2(-x * f(0x3E2A152Du)); }},
        {"todb(%.9g)", [&](float x) { return fastLog2(x) * f(0x40C0A9B3u); }},
        {"toMIDIkey(%.9g)", [&](float x) { return 12.0f * fastLog2(x * f(0x3B14F209u)) + 69.0f; }},
        {"fromMIDIkey(%.9g)", [&](float x) { return 440.0f * fastPow2((x - 69.0f) * f(0x3DAAAAABu)); }},
        {"pow(1.5, -%.9g)", [&](float x) { return fastPow2(-x * fastLog2(1.5f)); }},
        {"pow(%.9g, 0.75)", [&](float x) { return fastPow2(0.75f * fastLog2(x)); }},
    };
    // Positive: below the range where fromdb saturates (about 770 dB).
    const float inputs[] = {0.001f, 0.37f, 1.0f, 2.5f, 13.0f, 69.0f, 123.25f, 440.0f, 765.5f};
    for (const auto& c : cases) {
        for (float x : inputs) {
            char text[64];
            std::snprintf(text, sizeof text, c.format, static_cast<double>(x));
            EXPECT_EQ(bitsOf(evaluate(text)), bitsOf(c.reference(x))) << text;
        }
    }
}

// Near the top of the float range the fast power wraps its bits into tiny, negative or NaN values; the
// language's exponentials must rise into infinity instead.
TEST_F(ExpressionEvaluatorTest, ExponentialsSaturateAtTheTopOfTheFloatRange) {
    const char* const formats[] = {"fromdb(%.9g)", "pow(2, %.9g / 6.0206)", "fromMIDIkey(%.9g * 3.6 - 1203)"};
    for (const char* format : formats) {
        for (float dB = 760.0f; dB < 790.0f; dB += 0.01f) {
            char text[64];
            std::snprintf(text, sizeof text, format, static_cast<double>(dB));
            const float v = evaluate(text);
            EXPECT_TRUE(v > 1e37f) << text << " gave " << v;
        }
    }
}

TEST_F(ExpressionEvaluatorTest, ParameterMapperFollowsThePoints) {
    const ValueCase cases[] = {
        {"ParameterMapper(0.5, 0, 0, 1, 10)", 5, 0},
        {"ParameterMapper(-1, 0, 0, 1, 10)", 0, 0},
        {"ParameterMapper(2, 0, 0, 1, 10)", 10, 0},
        {"ParameterMapper(0, 0, 0, 1, 10)", 0, 0},
        {"ParameterMapper(0/0, 0, 7, 1, 10)", 7, 0}, // NaN takes the first point
        {"ParameterMapper(0.5)", 0.5f, 0},           // no points: the input itself
        {"ParameterMapper(1, 2)", 0, 0},             // no input left over
        {"ParameterMapper()", 0, 0},
        // three points, up and down again
        {"ParameterMapper(0.25, 0, 0, 1, 10, 2, 0)", 2.5f, 0},
        {"ParameterMapper(1, 0, 0, 1, 10, 2, 0)", 10, 0},
        {"ParameterMapper(1.5, 0, 0, 1, 10, 2, 0)", 5, 0},
        // a step: two points on the same x; the later one wins at the step itself
        {"ParameterMapper(1, 0, 0, 1, 0, 1, 5, 2, 5)", 5, 0},
        {"ParameterMapper(0.5, 0, 0, 1, 0, 1, 5, 2, 5)", 0, 0},
        {"ParameterMapper(1.5, 0, 0, 1, 0, 1, 5, 2, 5)", 5, 0},
        // it must come first: after it further operations work as usual
        {"ParameterMapper(0.5, 0, 0, 1, 10) + 2", 7, 0},
        // before it, the 2 is taken as a point and no input is left
        {"2 + ParameterMapper(0.5, 0, 0, 1, 10)", 0, 0},
        {"v + 1", 4, 0},
    };
    for (const auto& c : cases) expectValue(evaluate(c.text), c);
}

TEST_F(ExpressionEvaluatorTest, ParameterMapperTakesTheLargestCurveTheStackHolds) {
    // 255 points and the input fill 511 of the 512 stack values.
    std::string text = "ParameterMapper(100.5";
    for (int k = 0; k < 255; ++k) text += ", " + std::to_string(k) + ", " + std::to_string(2 * k);
    text += ")";
    EXPECT_EQ(evaluate(text), 201.0f);
    EXPECT_EQ(workspace.curvePointCount, 255);
    // Stored last written first.
    EXPECT_EQ(workspace.curveX[0], 254.0f);
    EXPECT_EQ(workspace.curveY[254], 0.0f);
}

TEST_F(ExpressionEvaluatorTest, ReadFlagsTellWhatWasRead) {
    struct Case {
        const char* text;
        bool parameter, audio, script;
    } cases[] = {
        {"Gain", true, false, false}, // its value is 0, yet it was read
        {"BPM * 2", false, true, false},     {"v", false, false, true}, {"v + Gain - BPM", true, true, true},
        {"1 + sin(2)", false, false, false}, {"", false, false, false},
    };
    for (const auto& c : cases) {
        evaluate(c.text);
        EXPECT_EQ(workspace.parameterRead, c.parameter) << c.text;
        EXPECT_EQ(workspace.audioVariableRead, c.audio) << c.text;
        EXPECT_EQ(workspace.scriptVariableRead, c.script) << c.text;
        EXPECT_EQ(workspace.readAnyValue(), c.parameter || c.audio || c.script) << c.text;
    }
}

TEST_F(ExpressionEvaluatorTest, ValuesAreReadAtEvaluationTime) {
    const ExpressionProgram program = compiled("Gain * 2 + v", names);
    EXPECT_EQ(evaluateExpression(workspace, program, names), 3.0f);
    names.parameters[0].value = 4.0f;
    names.scriptVariables[0].value = -1.0f;
    EXPECT_EQ(evaluateExpression(workspace, program, names), 7.0f);
}

} // namespace
} // namespace TESK
