#pragma once

#include "core/text/TextHolder.h"
#include "engine/script/ExpressionNameResolver.h"

#include <string>
#include <vector>

namespace TESK {

// What is wrong with an expression text, read by the rules the engine's compiler uses: the compiler takes
// any text and makes something of it (a missing operand counts as 0, an unknown name is read as a number),
// so a typo gives a plug-in that quietly computes the wrong thing. Each entry is one sentence; none for a
// sound expression. Names are looked up as the engine does: script variables, audio variables, then
// parameters; a name none of them knows must read as a whole number to be accepted.
std::vector<std::string> lintExpression(const TextHolder& text, const ExpressionNameResolver& names);

} // namespace TESK
