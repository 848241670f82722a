#pragma once

#include "engine/script/ExpressionNameResolver.h"
#include "engine/script/ExpressionWorkspace.h"

#include <cstdint>
#include <string_view>

namespace TESK {

// Translates an infix expression text into a postfix program (operator precedence, unary minus,
// functions with comma-separated arguments, numbers and names) in workspace.output, and fills the
// workspace's three reference lists with the indices the names resolved to. Never fails: any text gives
// a program, malformed ones simply evaluate to something (a missing operand counts as 0). Linear in the
// text length and without recursion, so no nesting depth can exhaust a stack.
// GUI thread (it allocates): the engine compiles each binding once when a rebuilt script is installed.
void compileExpression(ExpressionWorkspace& workspace, const TextHolder& text,
                       const ExpressionNameResolver& names);

// Binding strength on the operator stack; a smaller number binds tighter: negation 2, multiplication and
// division 3, addition and subtraction 4, functions and the parenthesis marker 1.
int32_t operatorPrecedence(int32_t code);

// The function code of a name written directly before "(" (case-sensitive), exprUnknownFunction when
// the name is not a function.
int32_t functionCode(std::string_view name);

// The compiler's lexical rules, shared with tools that explain expressions. Blanks are skipped between
// tokens; a name or number ends at a blank, a parenthesis, an operator, "," or "=" ("=" is no operator,
// while "<", ">", "!", ";" and "." continue a name, so "a<b" is one name).
bool isExpressionBlank(char c);
bool endsExpressionToken(char c);

} // namespace TESK
