#pragma once

#include <cstdint>
#include <vector>

namespace TESK {

// A compiled expression: postfix instructions, one float word each, run front to back without jumps.
// Number pushes and the three value reads carry their operand (the number, or an index written as a
// float) in the word that follows. Programs are built on the GUI thread and copied to the audio side.
using ExpressionProgram = std::vector<float>;

// Instruction codes as stored in a program; a word is read back as the integer part of word + 0.5. The
// numbers are the program format: compiled programs are copied between threads and builds unchanged.
enum ExpressionCode : int32_t {
    exprNumber = 0, // operand: the number
    exprNegate = 2,
    exprAdd = 3,
    exprSubtract = 4,
    exprMultiply = 5,
    exprDivide = 6,
    exprSin = 8, // functions 8 to 34
    exprCos = 9,
    exprTan = 10,
    exprRound = 11,
    exprFloor = 12,
    exprCeil = 13,
    exprMax = 14,
    exprMin = 15,
    exprPow = 16,
    exprMod = 17,
    exprLog = 18,
    exprLog2 = 19,
    exprLog10 = 20,
    exprAbs = 21,
    exprSign = 22,
    exprFromDb = 23,
    exprToDb = 24,
    exprParameterMapper = 25,
    exprUnknownFunction = 26, // a name followed by "(" that is not a function: leaves its arguments
    exprEquals = 27,
    exprNotEquals = 28,
    exprSmallerThan = 29,
    exprGreaterThan = 30,
    exprGreaterThanOrEquals = 31,
    exprSmallerThanOrEquals = 32,
    exprToMidiKey = 33,
    exprFromMidiKey = 34,
    exprMarker = 36,         // an open parenthesis on the compiler's operator stack; never in a program
    exprParameter = 38,      // operand: index of the parameter editor
    exprAudioVariable = 39,  // operand: index of the audio variable
    exprScriptVariable = 40, // operand: index of the script variable
};

constexpr int32_t kFirstFunctionCode = exprSin;
constexpr int32_t kLastFunctionCode = exprFromMidiKey;

} // namespace TESK
