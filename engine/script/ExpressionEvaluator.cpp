#include "engine/script/ExpressionEvaluator.h"

#include "engine/script/FastMath.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace TESK {
namespace {

// The language's conversion factors, fixed to the bit: a script's sound depends on them.
constexpr float kLn2 = std::bit_cast<float>(0x3F317218u);           // 0.6931472, log2 -> ln
constexpr float kLog10Of2 = std::bit_cast<float>(0x3E9A209Bu);      // 0.30103, log2 -> log10
constexpr float kDbToOctaves = std::bit_cast<float>(0x3E2A152Du);   // 0.1660964, dB -> log2 of gain
constexpr float kOctavesToDb = std::bit_cast<float>(0x40C0A9B3u);   // 6.020715, log2 of gain -> dB
constexpr float kOneOver440 = std::bit_cast<float>(0x3B14F209u);    // 0.0022727272
constexpr float kOneOverTwelve = std::bit_cast<float>(0x3DAAAAABu); // 0.083333336

// Instruction code of a word: the integer part of word + 0.5; -1 (no instruction) for words whose code
// would not fit, NaN included, so no conversion is ever out of range.
int32_t instructionCode(float word) {
    const float t = word + 0.5f;
    return (t > -1.0f && t < 64.0f) ? static_cast<int32_t>(t) : -1;
}

// Index operand of a value read; -1 for one that is negative, NaN or beyond the int range.
int32_t operandIndex(float word) {
    return (word >= 0.0f && word < 2147483648.0f) ? static_cast<int32_t>(word) : -1;
}

// The largest whole number not above x, through a 32-bit truncation as the language defines it. Floats
// outside the int range are whole numbers already (and NaN and infinities stay what they are), so they
// are answered as they are instead of overflowing the conversion.
float floorThroughInt(float x) {
    if (!(x > -2147483648.0f && x < 2147483648.0f)) return x;
    const int32_t t = static_cast<int32_t>(x);
    return static_cast<float>(t) > x ? static_cast<float>(t - 1) : static_cast<float>(t);
}

// fastPow2 for the language's exponential functions. fastPow2 wraps its bit pattern for exponents from
// about 128 up (fromdb(800) would give a tiny negative number or NaN); the value there is beyond the
// float range, so it is infinity, as it is for the library power.
float saturatingPow2(float p) {
    if (p >= 128.0f) return std::numeric_limits<float>::infinity();
    const float r = fastPow2(p);
    if (p > 127.0f && !(r <= std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::infinity();
    return r;
}

float power(float base, float exponent) {
    if (base < 0.0f) return std::pow(base, exponent);
    if (base > 0.0f) return saturatingPow2(exponent * fastLog2(base));
    return 0.0f; // zero, and NaN
}

float truth(bool b) {
    return b ? 1.0f : 0.0f;
}

} // namespace

float evaluateExpression(ExpressionWorkspace& workspace, std::span<const float> program,
                         const ExpressionValueSource& values) {
    workspace.parameterRead = false;
    workspace.audioVariableRead = false;
    workspace.scriptVariableRead = false;
    workspace.stackSize = 0;
    if (program.empty()) return 0.0f;

    float* const stack = workspace.stack;
    int32_t size = 0;
    const auto pop = [&]() { return size > 0 ? stack[--size] : 0.0f; };
    const auto push = [&](float v) {
        if (size < ExpressionWorkspace::kStackCapacity) stack[size++] = v;
    };
    // b is the top, a the value below; a missing one counts as 0. Popping two always leaves room.
    const auto binary = [&](auto operation) {
        const float b = pop();
        const float a = pop();
        stack[size++] = operation(a, b);
    };

    const size_t count = program.size();
    for (size_t i = 0; i < count; ++i) {
        const int32_t code = instructionCode(program[i]);
        switch (code) {
            case exprNumber:
            case exprParameter:
            case exprAudioVariable:
            case exprScriptVariable: {
                if (i + 1 >= count) break; // operand cut off: nothing to push
                const float operand = program[++i];
                if (code == exprNumber) {
                    push(operand);
                    break;
                }
                const int32_t index = operandIndex(operand);
                float v = 0.0f;
                if (code == exprParameter) {
                    workspace.parameterRead = true;
                    if (index >= 0) v = values.parameterValue(index);
                } else if (code == exprAudioVariable) {
                    workspace.audioVariableRead = true;
                    if (index >= 0) v = values.audioVariableValue(index);
                } else {
                    workspace.scriptVariableRead = true;
                    if (index >= 0) v = values.scriptVariableValue(index);
                }
                push(v);
                break;
            }
            case exprNegate:
                push(-pop());
                break;
            case exprAdd:
                binary([](float a, float b) { return a + b; });
                break;
            case exprSubtract:
                binary([](float a, float b) { return a - b; });
                break;
            case exprMultiply:
                binary([](float a, float b) { return a * b; });
                break;
            case exprDivide:
                binary([](float a, float b) { return a / b; });
                break;
            case exprMax:
                binary([](float a, float b) { return b > a ? b : a; });
                break;
            case exprMin:
                binary([](float a, float b) { return b < a ? b : a; });
                break;
            case exprPow:
                binary(power);
                break;
            case exprMod:
                binary([](float a, float b) { return std::fmod(a, b); });
                break;
            case exprEquals:
                binary([](float a, float b) { return truth(a == b); });
                break;
            case exprNotEquals:
                binary([](float a, float b) { return truth(a != b); });
                break;
            case exprSmallerThan:
                binary([](float a, float b) { return truth(a < b); });
                break;
            case exprGreaterThan:
                binary([](float a, float b) { return truth(a > b); });
                break;
            case exprGreaterThanOrEquals:
                binary([](float a, float b) { return truth(a >= b); });
                break;
            case exprSmallerThanOrEquals:
                binary([](float a, float b) { return truth(a <= b); });
                break;
            case exprSin:
                push(std::sin(pop()));
                break;
            case exprCos:
                push(std::cos(pop()));
                break;
            case exprTan:
                push(std::tan(pop()));
                break;
            case exprRound:
                push(floorThroughInt(pop() + 0.5f));
                break;
            case exprFloor:
                push(floorThroughInt(pop()));
                break;
            case exprCeil:
                push(std::ceil(pop()));
                break;
            case exprLog:
                push(fastLog2(pop()) * kLn2);
                break;
            case exprLog2:
                push(fastLog2(pop()));
                break;
            case exprLog10:
                push(fastLog2(pop()) * kLog10Of2);
                break;
            case exprAbs:
                push(std::fabs(pop()));
                break;
            case exprSign:
                push(pop() >= 0.0f ? 1.0f : -1.0f);
                break;
            case exprFromDb:
                push(saturatingPow2(pop() * kDbToOctaves));
                break;
            case exprToDb:
                push(fastLog2(pop()) * kOctavesToDb);
                break;
            case exprToMidiKey:
                push(12.0f * fastLog2(pop() * kOneOver440) + 69.0f);
                break;
            case exprFromMidiKey:
                push(440.0f * saturatingPow2((pop() - 69.0f) * kOneOverTwelve));
                break;
            case exprParameterMapper: {
                // Takes the whole stack: pairs from the top down, the value left at the bottom is the input.
                int32_t points = 0;
                while (size > 1) {
                    const float y = stack[--size];
                    const float x = stack[--size];
                    if (points < ExpressionWorkspace::kMaxCurvePoints) {
                        workspace.curveX[points] = x;
                        workspace.curveY[points] = y;
                        ++points;
                    }
                }
                workspace.curvePointCount = points;
                if (size == 1) {
                    const float input = stack[--size];
                    push(workspace.mapParameterCurve(input));
                } else {
                    push(0.0f);
                }
                break;
            }
            default:
                break; // unknown functions and unused codes leave the stack as it is
        }
    }

    workspace.stackSize = size;
    if (size == 0) return 0.0f;
    workspace.stackSize = size - 1;
    return stack[size - 1];
}

} // namespace TESK
