/*
 * Turns expression text into a postfix program in one shunting-yard scan. A Compilation binds to
 * the workspace's output and operator stack, then clears them and the three reference lists before
 * scanning. Operands go straight to the output as two words, code then value. Operators and
 * function codes wait on the float operator stack and leave it as one word each: by precedence, at
 * ',' or ')', or at the end. Parenthesis markers fence off each group, and a function code sits
 * just below its own marker until the matching ')' emits it.
 */
#include "engine/script/ExpressionCompiler.h"

#include "core/text/TextHolder.h"

namespace TESK {
namespace {

struct FunctionName {
    std::string_view name;
    int32_t code;
};

// Names are matched exactly, so the mixed-case names must be written as they stand; comparisons
// exist only as these functions, since '<' and '>' continue a name.
constexpr FunctionName kFunctions[] = {
    {"sin", exprSin},
    {"cos", exprCos},
    {"tan", exprTan},
    {"round", exprRound},
    {"floor", exprFloor},
    {"ceil", exprCeil},
    {"max", exprMax},
    {"min", exprMin},
    {"pow", exprPow},
    {"mod", exprMod},
    {"log", exprLog},
    {"log2", exprLog2},
    {"log10", exprLog10},
    {"abs", exprAbs},
    {"sign", exprSign},
    {"fromdb", exprFromDb},
    {"todb", exprToDb},
    {"ParameterMapper", exprParameterMapper},
    {"equals", exprEquals},
    {"notequals", exprNotEquals},
    {"smallerthan", exprSmallerThan},
    {"greaterthan", exprGreaterThan},
    {"greaterthanorequals", exprGreaterThanOrEquals},
    {"smallerthanorequals", exprSmallerThanOrEquals},
    {"toMIDIkey", exprToMidiKey},
    {"fromMIDIkey", exprFromMidiKey},
};

std::string_view trimmedView(std::string_view s) {
    while (!s.empty() && isExpressionBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isExpressionBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The operator stack holds only codes the compiler pushed, all small whole numbers.
int32_t codeOf(float word) {
    return static_cast<int32_t>(word + 0.5f);
}

class Compilation {
public:
    Compilation(ExpressionWorkspace& workspace, const ExpressionNameResolver& names)
        : workspace(workspace), operators(workspace.operatorStack), names(names) {}

    // The scan stops at length or at the first NUL. expectOperand is true at the start and after
    // '(', ',' or an operator, and false after an operand or ')'.
    void run(const char* bytes, int32_t length) {
        workspace.output.clear();
        operators.clear();
        workspace.editorReferences.clear();
        workspace.audioVariableReferences.clear();
        workspace.scriptVariableReferences.clear();
        // This bottom marker stops every flush at the top level, so a top-level ',' ends a value
        // as one inside a call does.
        operators.push_back(static_cast<float>(exprMarker));
        bool expectOperand = true;

        int32_t i = 0;
        while (i < length && bytes[i] != '\0') {
            const char c = bytes[i];
            if (isExpressionBlank(c)) {
                ++i;
                continue;
            }
            switch (c) {
                case '(':
                    operators.push_back(static_cast<float>(exprMarker));
                    expectOperand = true;
                    ++i;
                    continue;
                // For max(a,b), a and b are already in the output; the marker is dropped and the
                // max code under it is emitted, giving a b max.
                case ')':
                    emitToMarker();
                    if (!operators.empty()) operators.pop_back();
                    if (!operators.empty()) {
                        const int32_t top = codeOf(operators.back());
                        if (top >= kFirstFunctionCode && top <= kLastFunctionCode) emitTop();
                    }
                    expectOperand = false;
                    ++i;
                    continue;
                case ',':
                    emitToMarker();
                    expectOperand = true;
                    ++i;
                    continue;
                case '+':
                case '-':
                case '*':
                case '/':
                    // A '+' where an operand is expected is dropped, and a '-' there becomes
                    // negation: in 2*-3 the negation (2) cannot pop '*' (3), so the output is 2 3
                    // neg *.
                    if (expectOperand && c == '+') {
                        ++i;
                        continue;
                    }
                    pushOperator(operatorCode(c, expectOperand));
                    expectOperand = true;
                    ++i;
                    continue;
                default:
                    break;
            }

            // The token takes c even when c is '=', which ends tokens but begins none, so a=b
            // reads as the operands a and =b.
            int32_t end = i + 1;
            while (end < length && !endsExpressionToken(bytes[end])) ++end;
            const std::string_view token =
                trimmedView(std::string_view(bytes + i, static_cast<size_t>(end - i)));
            // Only a '(' directly after the name makes a call; sin (x) is the operand sin followed
            // by the group (x).
            if (end < length && bytes[end] == '(') {
                const int32_t function = functionCode(token);
                // On this stack, codes of precedence 1 other than the marker are function codes;
                // they leave before the new one goes on.
                while (!operators.empty() && codeOf(operators.back()) != exprMarker &&
                       operatorPrecedence(codeOf(operators.back())) <= 1)
                    emitTop();
                operators.push_back(static_cast<float>(function));
            } else {
                emitOperand(token);
                expectOperand = false;
            }
            i = end;
        }
        emitToMarker();
    }

private:
    // A '+' reaches here only when no operand is expected, so it is always addition; the default
    // case is '/'.
    static int32_t operatorCode(char c, bool expectOperand) {
        switch (c) {
            case '+':
                return exprAdd;
            case '-':
                return expectOperand ? exprNegate : exprSubtract;
            case '*':
                return exprMultiply;
            default:
                return exprDivide;
        }
    }

    void emitTop() {
        workspace.output.push_back(operators.back());
        operators.pop_back();
    }

    // Pops every operator above the innermost open parenthesis; the marker itself stays.
    void emitToMarker() {
        while (!operators.empty() && codeOf(operators.back()) != exprMarker) emitTop();
    }

    // Left-associative: pending operators that bind at least as tightly go first.
    void pushOperator(int32_t code) {
        // In 1-2-3 the second '-' pops the first (4 <= 4), giving 1 2 - 3 -. In 1+2*3 the '*' (3)
        // leaves '+' (4) waiting, giving 1 2 3 * +.
        const int32_t precedence = operatorPrecedence(code);
        while (!operators.empty() && codeOf(operators.back()) != exprMarker &&
               operatorPrecedence(codeOf(operators.back())) <= precedence)
            emitTop();
        operators.push_back(static_cast<float>(code));
    }

    void emit(int32_t code, float operand) {
        workspace.output.push_back(static_cast<float>(code));
        workspace.output.push_back(operand);
    }

    // The lookup order lets a script variable hide an audio variable or parameter of that name; an
    // unresolved name is read by toFloat. Each resolved use appends its index, so the lists can
    // hold repeats.
    void emitOperand(std::string_view token) {
        const TextHolder name(token.data(), static_cast<int>(token.size()));
        int32_t index = names.findScriptVariable(name);
        if (index >= 0) {
            emit(exprScriptVariable, static_cast<float>(index));
            workspace.scriptVariableReferences.push_back(index);
            return;
        }
        index = names.findAudioVariable(name);
        if (index >= 0) {
            emit(exprAudioVariable, static_cast<float>(index));
            workspace.audioVariableReferences.push_back(index);
            return;
        }
        index = names.findParameter(name);
        if (index >= 0) {
            emit(exprParameter, static_cast<float>(index));
            workspace.editorReferences.push_back(index);
            return;
        }
        emit(exprNumber, name.toFloat());
    }

    ExpressionWorkspace& workspace;
    std::vector<float>& operators;
    const ExpressionNameResolver& names;
};

} // namespace

int32_t operatorPrecedence(int32_t code) {
    switch (code) {
        case exprNegate:
            return 2;
        case exprAdd:
        case exprSubtract:
            return 4;
        case exprMultiply:
        case exprDivide:
            return 3;
        default:
            return 1;
    }
}

int32_t functionCode(std::string_view name) {
    for (const FunctionName& f : kFunctions)
        if (f.name == name) return f.code;
    return exprUnknownFunction;
}

void compileExpression(ExpressionWorkspace& workspace, const TextHolder& text,
                       const ExpressionNameResolver& names) {
    Compilation(workspace, names).run(text.getText(), text.getLength());
}

// Only these four are blanks; other control characters belong to a name.
bool isExpressionBlank(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool endsExpressionToken(char c) {
    switch (c) {
        case '\0':
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case '-':
        case '/':
        case '=':
            return true;
        default:
            return false;
    }
}

} // namespace TESK
