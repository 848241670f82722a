#pragma once

#include "core/text/TextHolder.h"
#include "engine/script/ExpressionCompiler.h"
#include "engine/script/ExpressionEvaluator.h"
#include "engine/script/ExpressionNameResolver.h"
#include "engine/script/ExpressionValueSource.h"
#include "engine/script/ExpressionWorkspace.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace TESK::testing {

// Three name lists like the engine's, with a value per entry. Lookups are exact and take the first match,
// so a list may hold a name twice to show which one wins.
class TableNames : public ExpressionNameResolver, public ExpressionValueSource {
public:
    struct Entry {
        std::string name;
        float value;
    };
    std::vector<Entry> scriptVariables, audioVariables, parameters;

    int32_t findScriptVariable(const TextHolder& name) const override { return find(scriptVariables, name); }
    int32_t findAudioVariable(const TextHolder& name) const override { return find(audioVariables, name); }
    int32_t findParameter(const TextHolder& name) const override { return find(parameters, name); }

    float parameterValue(int32_t index) const override { return value(parameters, index); }
    float audioVariableValue(int32_t index) const override { return value(audioVariables, index); }
    float scriptVariableValue(int32_t index) const override { return value(scriptVariables, index); }

private:
    static int32_t find(const std::vector<Entry>& list, const TextHolder& name) {
        for (size_t i = 0; i < list.size(); ++i)
            if (name == list[i].name.c_str()) return static_cast<int32_t>(i);
        return -1;
    }
    static float value(const std::vector<Entry>& list, int32_t index) {
        return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)].value
                                                                      : 0.0f;
    }
};

// A program written out as postfix words: numbers as they are, operators as symbols, functions by name,
// reads as p<k> (parameter), a<k> (audio variable) and v<k> (script variable).
inline std::string describe(const ExpressionProgram& program) {
    static const char* const names[] = {"?",   "?",    "neg",    "+",    "-",     "*",         "/",
                                        "?",   "sin",  "cos",    "tan",  "round", "floor",     "ceil",
                                        "max", "min",  "pow",    "mod",  "log",   "log2",      "log10",
                                        "abs", "sign", "fromdb", "todb", "map",   "unknown",   "eq",
                                        "ne",  "lt",   "gt",     "ge",   "le",    "toMIDIkey", "fromMIDIkey"};
    std::string out;
    for (size_t i = 0; i < program.size(); ++i) {
        if (!out.empty()) out += ' ';
        const int code = static_cast<int>(program[i] + 0.5f);
        if ((code == exprNumber || (code >= exprParameter && code <= exprScriptVariable)) &&
            i + 1 < program.size()) {
            const float operand = program[++i];
            char text[64];
            if (code == exprNumber)
                std::snprintf(text, sizeof text, "%g", static_cast<double>(operand));
            else
                std::snprintf(text, sizeof text, "%c%d", "pav"[code - exprParameter],
                              static_cast<int>(operand));
            out += text;
        } else if (code >= 0 && code <= exprFromMidiKey) {
            out += names[code];
        } else {
            out += "#" + std::to_string(code);
        }
    }
    return out;
}

inline ExpressionProgram compiled(const std::string& text, const ExpressionNameResolver& names) {
    ExpressionWorkspace workspace;
    compileExpression(workspace, TextHolder(text.c_str()), names);
    return workspace.output;
}

// Bits of a float, for exact comparisons that also tell NaN payloads and signed zeros apart.
inline uint32_t bitsOf(float f) {
    return std::bit_cast<uint32_t>(f);
}

} // namespace TESK::testing
