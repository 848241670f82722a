/*
 * Scans an expression once from left to right with a small state machine. The state is whether an
 * operand or an operator is expected next, the parenthesis depth, and whether any non-blank
 * character was seen. Parentheses, commas and the four arithmetic signs are handled one character
 * at a time. Any other run of characters up to a token end is a name, a number, a function name or
 * "=". Each departure from the expected shape appends one sentence. Names are checked against the
 * resolver, and a name the resolver does not know must read as a whole number.
 */
#include "tools/convert/check/ExpressionLint.h"

#include "engine/script/ExpressionCompiler.h"
#include "engine/script/ExpressionProgram.h"

#include <cstdlib>
#include <string_view>

namespace TESK {

namespace {

std::string quoted(std::string_view s) {
    return "'" + std::string(s) + "'";
}

// Whether the whole token reads as a number (the compiler's reading of names it does not know).
bool isWholeNumber(std::string_view token) {
    // strtod needs a NUL-terminated text, and a string_view does not end in one, so the token is
    // copied first.
    const std::string text(token);
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    // The parse must consume at least one character and stop exactly at the end. "1.5" passes,
    // "1.5x" stops at 'x' and fails, and "" leaves end at the start and fails.
    return end != nullptr && end != text.c_str() && *end == '\0';
}

} // namespace

std::vector<std::string> lintExpression(const TextHolder& text, const ExpressionNameResolver& names) {
    std::vector<std::string> problems;
    const std::string_view s = text.view();
    // Starts true, so a leading '*' or '/' is reported while a leading '(', sign or name is
    // accepted.
    bool expectOperand = true;
    bool sawSomething = false;
    int depth = 0;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (isExpressionBlank(c)) {
            ++i;
            continue;
        }
        sawSomething = true;
        switch (c) {
            case '(':
                // An operand directly before '(' with no function name, as in "a (b)", means two
                // operands sit side by side.
                if (!expectOperand) problems.push_back("an operator is missing before '('");
                ++depth;
                expectOperand = true;
                ++i;
                continue;
            case ')':
                // An unmatched ')' is reported but never drives depth below zero. This keeps later
                // '(' and ',' checks from being thrown off.
                if (depth == 0)
                    problems.push_back("')' has no matching '('");
                else
                    --depth;
                // "()" with nothing inside also lands here, because '(' left expectOperand true.
                if (expectOperand) problems.push_back("an operand is missing before ')'");
                expectOperand = false;
                ++i;
                continue;
            case ',':
                // At depth 0 there is no function call whose arguments a comma could separate.
                if (depth == 0) problems.push_back("',' stands outside the parentheses of a function");
                if (expectOperand) problems.push_back("an operand is missing before ','");
                expectOperand = true;
                ++i;
                continue;
            case '+':
            case '-':
            case '*':
            case '/':
                // '*' and '/' always need a left operand. '+' and '-' in operand position are
                // unary and leave expectOperand true. So "-x" passes, "*x" is reported, and "a -
                // b" switches to expecting b.
                if (expectOperand && (c == '*' || c == '/'))
                    problems.push_back("operator " + quoted(std::string_view(&s[i], 1)) +
                                       " has no left operand");
                // A leading '+' is dropped and a leading '-' negates.
                if (!expectOperand || c == '*' || c == '/') expectOperand = true;
                ++i;
                continue;
            default:
                break;
        }
        // The token starts one past i, so at least one character is always consumed and the loop
        // cannot stall on a character that itself ends tokens.
        size_t end = i + 1;
        while (end < s.size() && !endsExpressionToken(s[end])) ++end;
        std::string_view token = s.substr(i, end - i);
        while (!token.empty() && isExpressionBlank(token.back())) token.remove_suffix(1);
        // A lone "=" would otherwise be looked up as a name.
        if (token == "=") {
            problems.push_back("'=' is not an operator (compare with equals(a, b))");
        } else if (end < s.size() && s[end] == '(') {
            if (functionCode(token) == exprUnknownFunction)
                problems.push_back(quoted(token) + " is not a function of the expression language");
            if (!expectOperand) problems.push_back("an operator is missing before " + quoted(token));
            // The following '(' then sees expectOperand true and does not report a missing
            // operator.
            expectOperand = true; // the parenthesis that follows opens its arguments
        } else {
            if (!expectOperand) problems.push_back("an operator is missing before " + quoted(token));
            // The lookup order matches the engine: script variables, then audio variables, then
            // parameters. Any index of 0 or more counts as known.
            const TextHolder name(std::string(token).c_str());
            const bool known = names.findScriptVariable(name) >= 0 || names.findAudioVariable(name) >= 0 ||
                               names.findParameter(name) >= 0;
            // A name no list knows is accepted only if the whole token is a number, e.g. "0.5"
            // passes but "gian" does not.
            if (!known && !isWholeNumber(token))
                problems.push_back(quoted(token) +
                                   " names no variable, audio variable or parameter and is not a number");
            expectOperand = false;
        }
        // Resumes at the token end, which is the character that ended the token, so '(' or ',' is
        // handled next.
        i = end;
    }
    // The empty case takes priority. Otherwise a trailing state of expecting an operand, as in "a
    // +" or "f(a,", means the text stopped mid-expression.
    if (!sawSomething) {
        problems.push_back("the expression is empty");
    } else if (expectOperand) {
        problems.push_back("the expression ends with an operator or a separator");
    }
    // Depth is checked apart from the ending state, so "f(a" reports only the unclosed '('.
    if (depth > 0) problems.push_back("'(' is never closed");
    return problems;
}

} // namespace TESK
