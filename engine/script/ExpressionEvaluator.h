#pragma once

#include "engine/script/ExpressionValueSource.h"
#include "engine/script/ExpressionWorkspace.h"

#include <span>

namespace TESK {

// Runs a compiled program on the workspace's stack and answers the value left on top (0 when none).
// A missing operand counts as 0, so any program gives a number; a push beyond the 512-value stack is
// dropped, and any word (NaN, huge, a truncated operand at the end) is read without undefined behaviour.
// Sets the workspace's three read flags for what the program read.
// Runs on the thread that owns the workspace, the audio thread included: it allocates, locks and logs
// nothing, and costs one pass over the program plus one source call per value read.
float evaluateExpression(ExpressionWorkspace& workspace, std::span<const float> program,
                         const ExpressionValueSource& values);

} // namespace TESK
